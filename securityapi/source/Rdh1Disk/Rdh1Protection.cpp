/*
 * Derives the protection values of an RDH-1 key file through stateless functions that form a
 * chain. The key name enters the password key and the password key encrypts the MAC key, so a
 * change of name or password reaches both keys. Both are marked sensitive before they are
 * returned.
 */
#include "Rdh1Disk/Rdh1Protection.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1Protection"};
}

ByteArray userIdToKeyName(const ByteArray& userId)
{
    const uint32_t length =
        userId.size() < kRdh1MaxKeyNameLength ? userId.size() : kRdh1MaxKeyNameLength;
    // Prefilled with "V", so the loop writes only letters: "ab1-C" becomes "ABVVC", and an empty
    // user id gives an empty name.
    ByteArray name(length, 'V');
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char c = userId.at(i);
        if (c >= 'a' && c <= 'z') {
            name.at(i) = static_cast<unsigned char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            name.at(i) = c;
        }
    }
    return name;
}

ByteArray derivePasswordKey(const ByteArray& password, const ByteArray& keyName)
{
    ByteArray data(password);
    data.setSensitive();
    // The order is part of the derivation: with the name in front, the digest and so the key would
    // differ.
    data.append(keyName);
    const ByteArray padded = Padding::addFFPadding(data);
    ByteArray key = mdc2(padded);
    key.setSensitive();
    return key;
}

void requireMacKeyConstant(const ByteArray& macKeyConstant)
{
    if (macKeyConstant.size() != kRdh1MacKeyConstantLength) {
        raise<ParameterException>(kSource,
                                  "The MAC-key constant of RDH-1 key files must be 16 bytes long.");
    }
}

ByteArray deriveMacKey(const ByteArray& passwordKey, const ByteArray& macKeyConstant)
{
    requireMacKeyConstant(macKeyConstant);
    ByteArray constant(macKeyConstant);
    constant.setSensitive();
    ByteArray fixedBlock = mdc2(Padding::addFFPadding(constant));
    fixedBlock.setSensitive();
    // The 16-byte digest makes exactly two DES blocks.
    ByteArray key = TripleDes::encrypt(passwordKey, fixedBlock, ByteArray(8, 0));
    key.setSensitive();
    return key;
}

} // namespace SecurityApi
