/*
 * Picks a private key from the medium by key type and hands it, with padding and hash, to
 * Pkcs12RsaSigner. All three signing methods go through keyOf, so its checks hold for each of
 * them. The medium is not owned and must outlive the signer.
 */
#include "Pkcs12File2/Pkcs12File2Signer.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File/Pkcs12RsaSigner.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2Signer"};

} // namespace

Pkcs12File2Signer::Pkcs12File2Signer(Pkcs12File2* medium, int32_t /*unused*/) : medium_(medium) {}

Pkcs12File2Signer::~Pkcs12File2Signer() = default;

// Returns a reference to the medium's own key, so it must not be kept beyond the medium's life.
// The key type is checked first: a bank key type raises ParameterException even when no key is
// loaded.
const Pkcs12RsaPrivateKey& Pkcs12File2Signer::keyOf(const KeyIdentifier& key) const
{
    const Pkcs12RsaPrivateKey* chosen = nullptr;
    switch (key.getKeyType()) {
    case KeyType::UserSigning:
        chosen = &medium_->userKey;
        break;
    case KeyType::UserDigitalSigning:
        chosen = &medium_->digKey;
        break;
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    if (chosen->isNull()) {
        // Signing before the file is opened: no key to use.
        raise<SequenceException>(kSource, MessageId::MediumIdNotReadYet);
    }
    return *chosen;
}

ByteArray Pkcs12File2Signer::signData(const KeyIdentifier& key, const ByteArray& data,
                                      int32_t padding, int32_t hash)
{
    return Pkcs12RsaSigner::signData(keyOf(key), data, padding, hash);
}

ByteArray Pkcs12File2Signer::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                           int32_t padding, int32_t hash)
{
    return Pkcs12RsaSigner::signHashValue(keyOf(key), hashValue, padding, hash);
}

ByteArray Pkcs12File2Signer::signHashValueDefault(const KeyIdentifier& key,
                                                  const ByteArray& hashValue)
{
    // Fixes the padding to 3 and the hash to 2, then takes the same route as signHashValue.
    return signHashValue(key, hashValue, kIso9796v1, kRipemd160);
}

} // namespace SecurityApi
