/*
 * Builds default signing from two virtual steps, hashing then signing, so a medium that overrides
 * hashData changes what signDataDefault signs.
 */
#include "Common/Media/Signer.h"

#include "Common/Crypto/HashFunctions.h"

namespace SecurityApi {

Signer::~Signer() = default;

ByteArray Signer::signDataDefault(const KeyIdentifier& key, const ByteArray& data)
{
    return signHashValueDefault(key, hashData(key, data));
}

ByteArray Signer::hashData(const KeyIdentifier&, const ByteArray& data)
{
    return ripemd160(data);
}

} // namespace SecurityApi
