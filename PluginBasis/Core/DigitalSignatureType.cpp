/*
 * Maps a digital signature code to padding kind, hash kind and flags through one table, and offers
 * two views of its hash: getHashFunction carries the EBICS flag into the result, while
 * getUnfilteredHashFunction leaves it out. For A005 both give SHA-256, the first one filtered; for
 * RDH types the two agree.
 */
#include "Core/DigitalSignatureType.h"

#include "Common/Crypto/HashFunctions.h"

#include <array>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/DigitalSignatureType"};
// The hash routines name the purpose shorter than the constructor does.
constexpr std::string_view kHashPurpose = "dig signature";

// Each row holds name, padding kind and hash kind but no code, so a new type must be inserted at
// the place its code stands for.
constexpr std::array<SignatureTypeEntry, 13> kTypes = {{{"A004", 2, 2},
                                                        {"A005", 1, 1},
                                                        {"A006", 0, 1},
                                                        {"DES1", -1, 2},
                                                        {"RDH1", 3, 2},
                                                        {"RDH2", 2, 2},
                                                        {"RDH3", 2, 2},
                                                        {"RDH5", 2, 2},
                                                        {"RDH6", 1, 1},
                                                        {"RDH7", 0, 1},
                                                        {"RDH8", 1, 1},
                                                        {"RDH9", 0, 1},
                                                        {"RDH10", 0, 1}}};

} // namespace

// The three flags passed on are EBICS for the A types, the first special flag for A006 alone and
// the second for RDH1.
DigitalSignatureType::DigitalSignatureType(int32_t code)
    : SignatureTypeValue(code, acceptedSignatureType(kTypes, code, "digital signature", kSource),
                         code == A004 || code == A005 || code == A006, code == A006, code == RDH1)
{
}

std::string DigitalSignatureType::nameOf(int32_t code)
{
    return signatureTypeName(kTypes, code);
}

HashFunction DigitalSignatureType::getHashFunction() const
{
    switch (getHashKind()) {
    case 0:
        // SHA-1 exists only unfiltered, so an EBICS type with this kind would be refused below; no
        // row of the table uses kind 0.
        if (!isEbics()) {
            return HashFunction(SecurityApi::HashAlgorithmSha1, false);
        }
        break;
    case 1:
        return HashFunction(SecurityApi::HashAlgorithmSha256, isEbics());
    case 2:
        return HashFunction(SecurityApi::HashAlgorithmRipemd160, isEbics());
    default:
        break;
    }
    refuseSignatureType(getName(), kHashPurpose, kSource);
}

HashFunction DigitalSignatureType::getUnfilteredHashFunction() const
{
    if (const auto hash = plainHashFunction(getHashKind())) {
        return *hash;
    }
    refuseSignatureType(getName(), kHashPurpose, kSource);
}

} // namespace ZeroradaRudazazUdozar
