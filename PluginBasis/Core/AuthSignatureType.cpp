/*
 * Maps an authentication signature code to its padding kind, hash kind and flags through one
 * table, which the constructor and nameOf share, and turns the hash kind into a hash function.
 */
#include "Core/AuthSignatureType.h"

#include <array>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/AuthSignatureType"};
constexpr std::string_view kPurpose = "auth signature";

// The rows carry no code, so their order must match the constants in the header: RDH7 is 8 and
// finds the ninth row, with padding kind 0 and hash kind 1.
constexpr std::array<SignatureTypeEntry, 12> kTypes = {{{"X001", 1, 0},
                                                        {"X002", 1, 1},
                                                        {"DES1", -1, 2},
                                                        {"RDH1", 3, 2},
                                                        {"RDH2", 2, 2},
                                                        {"RDH3", 1, 0},
                                                        {"RDH5", 1, 0},
                                                        {"RDH6", 1, 1},
                                                        {"RDH7", 0, 1},
                                                        {"RDH8", 1, 1},
                                                        {"RDH9", 0, 1},
                                                        {"RDH10", 0, 1}}};

} // namespace

AuthSignatureType::AuthSignatureType(int32_t code)
    : SignatureTypeValue(code, acceptedSignatureType(kTypes, code, kPurpose, kSource), false,
                         code == RDH7 || code == RDH9, code == RDH1)
{
}

std::string AuthSignatureType::nameOf(int32_t code)
{
    return signatureTypeName(kTypes, code);
}

HashFunction AuthSignatureType::getHashFunction() const
{
    if (const auto hash = plainHashFunction(getHashKind())) {
        return *hash;
    }
    // Reached when plainHashFunction knows no hash for the kind; the call has to throw, as no
    // return follows.
    refuseSignatureType(getName(), kPurpose, kSource);
}

} // namespace ZeroradaRudazazUdozar
