/*
 * Signs data or ready-made hash values with the medium's single user key. Each request passes
 * checkKeyType first, which tests the key type and that a user key is loaded, and then goes to
 * Pkcs12RsaSigner. The key type only decides whether the request is allowed; it does not select a
 * different key.
 */
#include "Pkcs12File/Pkcs12FileSigner.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12RsaSigner.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileSigner"};

} // namespace

Pkcs12FileSigner::Pkcs12FileSigner(Pkcs12File* medium, int32_t /*unused*/) : medium_(medium) {}

Pkcs12FileSigner::~Pkcs12FileSigner() = default;

void Pkcs12FileSigner::checkKeyType(const KeyIdentifier& key) const
{
    // The type is tested first, so a wrong type raises ParameterException even when no user key is
    // loaded yet.
    const int32_t type = key.getKeyType();
    if (type != KeyType::UserSigning && type != KeyType::UserDigitalSigning) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    if (medium_->userKey.isNull()) {
        // Signing before the file is opened: no key to use.
        raise<SequenceException>(kSource, MessageId::MediumIdNotReadYet);
    }
}

ByteArray Pkcs12FileSigner::signData(const KeyIdentifier& key, const ByteArray& data,
                                     int32_t padding, int32_t hash)
{
    // This must come before userKey is used, since it is what stops an empty key from reaching the
    // signer.
    checkKeyType(key);
    return Pkcs12RsaSigner::signData(medium_->userKey, data, padding, hash);
}

ByteArray Pkcs12FileSigner::signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                          int32_t padding, int32_t hash)
{
    checkKeyType(key);
    return Pkcs12RsaSigner::signHashValue(medium_->userKey, hashValue, padding, hash);
}

ByteArray Pkcs12FileSigner::signHashValueDefault(const KeyIdentifier& key,
                                                 const ByteArray& hashValue)
{
    // Delegates to signHashValue and so needs no key check of its own. The call passes padding 3
    // and hash 2.
    return signHashValue(key, hashValue, kIso9796v1, kRipemd160);
}

} // namespace SecurityApi
