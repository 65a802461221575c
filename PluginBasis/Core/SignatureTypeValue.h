#pragma once

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The digest a signature type prescribes: SHA-1, SHA-256 or RIPEMD-160,
// for the EBICS types without line breaks. Called on the data, or on data
// handed out in pieces with the same value; a new array with the hash value
// comes out.
class HashFunction {
public:
    constexpr HashFunction(SecurityApi::HashAlgorithmId algorithm, bool withoutLineBreaks) noexcept
        : algorithm_(algorithm), withoutLineBreaks_(withoutLineBreaks)
    {
    }

    SecurityApi::ByteArray operator()(const SecurityApi::ByteArray& data) const;
    SecurityApi::ByteArray operator()(const SecurityApi::PieceSource& data) const;

    bool operator==(const HashFunction&) const = default;

private:
    SecurityApi::HashAlgorithmId algorithm_;
    bool withoutLineBreaks_;
};

// One row of a signature type table, which is indexed by the type's code.
struct SignatureTypeEntry {
    std::string_view name;
    // -1: no RSA signature; the card computes its own MAC over the hash
    // value (DES1), through the signer's forms without kinds.
    int32_t paddingKind;
    int32_t hashKind;
};

// The row's name; "unknown" for a code outside the table.
std::string signatureTypeName(std::span<const SignatureTypeEntry> table, int32_t code);

// Throws NotSupportedException "invalid type '<name>' for <purpose>" with
// the caller's file and line.
[[noreturn]] void refuseSignatureType(const std::string& name, std::string_view purpose,
                                      SecurityApi::RaiseSite site);

// The row of a type. NotSupportedException "invalid type '<name>' for
// <purpose>" for a code outside the table.
const SignatureTypeEntry& acceptedSignatureType(std::span<const SignatureTypeEntry> table,
                                                int32_t code, std::string_view purpose,
                                                SecurityApi::RaiseSite site);

// sha1, sha256 or ripemd160 for hash kind 0, 1 or 2; none for another kind.
std::optional<HashFunction> plainHashFunction(int32_t hashKind);

// The kinds and flags a signature type carries, all fixed by its code. The
// parameter is the type itself, so types of different tables never compare
// equal.
template <class Type> class SignatureTypeValue {
public:
    int32_t getCode() const noexcept { return code_; }
    int32_t getPaddingKind() const noexcept { return paddingKind_; }
    int32_t getHashKind() const noexcept { return hashKind_; }
    bool isEbics() const noexcept { return ebics_; }
    bool getFirstSpecialFlag() const noexcept { return firstSpecial_ != 0; }
    bool getSecondSpecialFlag() const noexcept { return secondSpecial_ != 0; }

    bool operator==(const SignatureTypeValue&) const = default;

protected:
    SignatureTypeValue(int32_t code, const SignatureTypeEntry& entry, bool ebics, bool firstSpecial,
                       bool secondSpecial) noexcept
        : paddingKind_(entry.paddingKind), hashKind_(entry.hashKind), ebics_(ebics),
          firstSpecial_(firstSpecial), secondSpecial_(secondSpecial), code_(code)
    {
    }

private:
    int32_t paddingKind_;
    int32_t hashKind_;
    bool ebics_;
    uint8_t firstSpecial_;
    uint8_t secondSpecial_;
    int32_t code_;
};

} // namespace ZeroradaRudazazUdozar
