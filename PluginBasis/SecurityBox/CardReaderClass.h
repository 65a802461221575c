#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The class of a card reader, as a run requires it and as a box reports the
// reader in use. The codes rise with what the reader offers, so a reader
// meets a requirement when its class compares greater or equal.
class CardReaderClass {
public:
    static constexpr int32_t Class1 = 0;  // no keypad, written "1"
    static constexpr int32_t Class2 = 1;  // keypad, written "2"
    static constexpr int32_t Class3 = 2;  // keypad and display, written "3"
    static constexpr int32_t Secoder = 3; // written "S"

    constexpr CardReaderClass() noexcept = default;
    constexpr explicit CardReaderClass(int32_t code) noexcept : code_(code) {}

    constexpr int32_t getCode() const noexcept { return code_; }

    // "1", "2", "3" or "S"; a code outside the four is written "1".
    std::string toString() const;

    // The plug-in parameter "MinimalCardReaderClass": exactly "2", "3" or
    // "S" ask for that class; any other text, empty included, asks for none
    // beyond class "1".
    static CardReaderClass fromMinimalCardReaderClass(std::string_view text);

    constexpr auto operator<=>(const CardReaderClass&) const = default;

private:
    int32_t code_ = Class1;
};

} // namespace ZeroradaRudazazUdozar
