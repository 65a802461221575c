#pragma once

#include "Common/Exceptions/Raise.h"
#include "Common/Media/Logger.h"
#include "Core/InputParameters.h"
#include "Core/OutputParameters.h"
#include "SecurityBox/BaseSecurityBox.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ZeroradaRudazazUdozar {

// Replaces the bank keys stored on a medium (key file or chip card) with the
// new ones a bank's page hands over, once a signature made with the bank
// signing key still on the medium proves them. Nothing is replaced before
// that signature verifies.
class BankKeyUpdate {
public:
    // The significant modulus bytes a bank key of the medium may have.
    struct ModulusBounds {
        uint32_t minBytes;
        uint32_t maxBytes;
    };

    // How the page's key numbers and versions are read.
    enum class NumberReading {
        // As the C library's atol reads them (leading blanks and a sign
        // allowed), cut to 16 bits.
        CLibrary,
        // Their leading digits only (none reads 0); a number beyond 16 bits
        // is refused before anything is looked at.
        LeadingDigits,
    };

    // What differs between the media that keep bank keys.
    struct Road {
        // The source of the exceptions raised here.
        SecurityApi::ErrorSource source;
        // The text of an unknown signing key, up to the medium key's number.
        std::string noMatchingSigningKeyText;
        NumberReading reading = NumberReading::CLibrary;
        ModulusBounds bounds{1, UINT32_MAX};
        // A medium that never takes a new cipher key skips it with a trace
        // line of its own.
        bool cipherKeyNeverReplaced = false;
        // A medium that may hold no cipher key at all skips it when the box
        // finds none.
        bool cipherKeyMayBeMissing = false;
        // Traces "No update of bank keys required/possible." when nothing is
        // due.
        bool tracesNoUpdate = false;
        // Handed to verifySignature: the medium's signing key need not be
        // validated, because proveGroupKey has proved it.
        bool signingKeyProvedByMedium = false;
        // Runs on the group whose signature is checked, before the check;
        // may store and prove the group's key on the medium.
        std::function<void(const NewBankKeys&)> proveGroupKey;
        // Shows that the keys are being replaced.
        std::function<void()> showUpdatingStatus;
    };

    // The road of a key file whose bank keys have these modulus bounds.
    static Road keyFileRoad(ModulusBounds bounds, std::function<void()> showUpdatingStatus);
    // The road of a chip card that keeps bank keys (not a DES card): a
    // SECCOS card never takes a new cipher key and has `proveGroupKey` prove
    // the signing key of the group against its hash value; a BDB card keeps
    // bank moduli of at most 96 bytes.
    static Road chipCardRoad(bool seccos, bool bdb,
                             std::function<void(const NewBankKeys&)> proveGroupKey,
                             std::function<void()> showUpdatingStatus);

    // The road of a key file.
    BankKeyUpdate(BaseSecurityBox& box, const InputParameters& input, OutputParameters& output,
                  SecurityApi::Logger& logger, ModulusBounds bounds,
                  std::function<void()> showUpdatingStatus);
    BankKeyUpdate(BaseSecurityBox& box, const InputParameters& input, OutputParameters& output,
                  SecurityApi::Logger& logger, Road road);

    void run();

private:
    // A key number or version of the page as this road reads it; `name`
    // names the parameter in a refusal.
    uint16_t keyNumberOf(const std::string& text, const std::string& name) const;

    BaseSecurityBox& box_;
    const InputParameters& input_;
    OutputParameters& output_;
    SecurityApi::Logger& logger_;
    Road road_;
};

// A key number or version of a page as the C library's atol reads it: a
// decimal integer (leading white space and a sign allowed, digits up to the
// first other character, 0 without any) cut to 16 bits.
int32_t bankKeyNumberOf(const std::string& text);

// A key number or version of a page as a chip card reads it: its leading
// decimal digits only (none reads 0), so a blank or a sign never makes it
// another number. A number beyond 16 bits, which cut down would name
// another key, is refused: InvalidInputParameterFormatException
// "Invalid plugin parameter: " with `name`, "=" and the text, raised at
// `site`.
uint16_t bankKeyNumberOfDigits(const std::string& text, const std::string& name,
                               SecurityApi::RaiseSite site);

// The signed text of the new bank keys has no separators, so the same bytes
// can be split into other keys: a new key (Base64 modulus and exponent)
// that cannot be a sound RSA key of a medium with these modulus bounds is
// refused (InvalidInputParameterFormatException) before any signature is
// looked at. `which` names the key in the message: "signing" or "cipher".
void refuseUnsoundBankKey(const std::string& modulus, const std::string& exponent,
                          BankKeyUpdate::ModulusBounds bounds, const char* which);
// Whether a key (Base64 modulus and exponent) can be an RSA key of a medium
// with these modulus bounds: an odd modulus whose significant bytes (zero
// bytes in front do not count) lie within the bounds, and an odd exponent
// of at least 3, shorter than the modulus.
bool isSoundBankKey(const std::string& modulus, const std::string& exponent,
                    BankKeyUpdate::ModulusBounds bounds);

// What the bank signs over its new keys: each key's certificate, or its
// modulus and exponent, then its number and version text, signing key
// first, without separators.
std::string newBankKeysSignedText(const InputParameters& input);

} // namespace ZeroradaRudazazUdozar
