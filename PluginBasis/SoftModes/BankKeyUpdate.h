#pragma once

#include "Common/Media/Logger.h"
#include "Core/InputParameters.h"
#include "Core/OutputParameters.h"
#include "SecurityBox/BaseSecurityBox.h"

#include <cstdint>
#include <functional>

namespace ZeroradaRudazazUdozar {

// Replaces the bank keys stored on a key file with the new ones a bank's
// page hands over, once a signature made with the bank signing key still on
// the file proves them. Nothing is replaced before that signature verifies.
class BankKeyUpdate {
public:
    // The significant modulus bytes a bank key of the medium may have.
    struct ModulusBounds {
        uint32_t minBytes;
        uint32_t maxBytes;
    };

    BankKeyUpdate(BaseSecurityBox& box, const InputParameters& input, OutputParameters& output,
                  SecurityApi::Logger& logger, ModulusBounds bounds,
                  std::function<void()> showUpdatingStatus);

    void run();

private:
    BaseSecurityBox& box_;
    const InputParameters& input_;
    OutputParameters& output_;
    SecurityApi::Logger& logger_;
    ModulusBounds bounds_;
    std::function<void()> showUpdatingStatus_;
};

// A key number or version of a page as the medium stores it: a decimal
// integer (leading white space and a sign allowed, digits up to the first
// other character, 0 without any) cut to 16 bits.
int32_t bankKeyNumberOf(const std::string& text);

// The signed text of the new bank keys has no separators, so the same bytes
// can be split into other keys: a new key (Base64 modulus and exponent)
// that cannot be a sound RSA key of a medium with these modulus bounds is
// refused (InvalidInputParameterFormatException) before any signature is
// looked at. `which` names the key in the message: "signing" or "cipher".
void refuseUnsoundBankKey(const std::string& modulus, const std::string& exponent,
                          BankKeyUpdate::ModulusBounds bounds, const char* which);
// Whether a key (Base64 modulus and exponent) can be an RSA key of a medium
// with these modulus bounds: an odd exponent of at least 3, shorter than the
// modulus.
bool isSoundBankKey(const std::string& modulus, const std::string& exponent,
                    BankKeyUpdate::ModulusBounds bounds);

// What the bank signs over its new keys: each key's certificate, or its
// modulus and exponent, then its number and version text, signing key
// first, without separators.
std::string newBankKeysSignedText(const InputParameters& input);

} // namespace ZeroradaRudazazUdozar
