#include "Pkcs12File2/Pkcs12File2KeyGenerator.h"

#include "Common/KeyIdentifier.h"
#include "Common/KeyTypes.h"
#include "Common/ParameterException.h"
#include "Common/Raise.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2KeyGenerator"};

} // namespace

Pkcs12File2KeyGenerator::Pkcs12File2KeyGenerator(Pkcs12File2* medium, uint16_t signKeyLength,
                                                 uint16_t digSignKeyLength)
    : Pkcs12FileKeyGenerator(medium, signKeyLength, digSignKeyLength), medium_(medium)
{
}

Pkcs12File2KeyGenerator::~Pkcs12File2KeyGenerator() = default;

void Pkcs12File2KeyGenerator::generateKeys(const KeyIdentifier& key)
{
    int32_t index = 0;
    switch (key.getKeyType()) {
    case KeyType::UserSigning:
        index = Pkcs12File2::kAuthStore;
        break;
    case KeyType::UserSigningBuffer:
        index = Pkcs12File2::kNewAuthStore;
        break;
    case KeyType::UserDigitalSigning:
        index = Pkcs12File2::kDigStore;
        break;
    case KeyType::UserDigitalSigningBuffer:
        index = Pkcs12File2::kNewDigStore;
        break;
    default:
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    medium_->setUserKey(index, Pkcs12RsaPrivateKey(), -1, -1);
    medium_->save();
}

} // namespace SecurityApi
