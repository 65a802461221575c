/*
 * Generates a new user key pair into the waiting slot of an EBICS key file. The EBICS buffer type
 * is checked, translated to the type under which the file keeps that pair, and the slot must be
 * free before the base class generates into it.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyGenerator.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh2DiskEbics/Rdh2DiskEbicsKeyGenerator"};

} // namespace

Rdh2DiskEbicsKeyGenerator::Rdh2DiskEbicsKeyGenerator(Rdh2DiskEbics* medium,
                                                     uint16_t authenticationKeyLength,
                                                     uint16_t signatureKeyLength)
    : Rdh2DiskKeyGenerator(medium), authenticationKeyLength_(authenticationKeyLength),
      signatureKeyLength_(signatureKeyLength)
{
}

Rdh2DiskEbicsKeyGenerator::~Rdh2DiskEbicsKeyGenerator() = default;

void Rdh2DiskEbicsKeyGenerator::generateKeys(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    // Types 4 and 5 name the same new pair, so a request for either one has the same effect.
    if (type != KeyType::UserSigningBuffer && type != KeyType::UserDecryptionBuffer &&
        type != KeyType::UserDigitalSigningBuffer) {
        raise<ParameterException>(kSource, MessageId::UserKeysCanGeneratedBuffersOnly);
    }
    const BankingAccount account = key.getBankingAccount();
    const bool signatureKey = type == KeyType::UserDigitalSigningBuffer;
    // The file's slots are named differently from the EBICS types: 7 goes to the file's signing
    // slot (4), while 4 and 5 both go to its decryption slot (5). A request for 4 thus becomes 5
    // and uses authenticationKeyLength_.
    const int32_t fileType =
        signatureKey ? KeyType::UserSigningBuffer : KeyType::UserDecryptionBuffer;
    // Whether the keys in use are active does not matter here, only whether
    // a new key of the kind waits; the stored flags stay as they are.
    requireFreeBuffer(connectionOf(account).getKeyState(), fileType, false);
    generateInto(account, fileType, signatureKey ? signatureKeyLength_ : authenticationKeyLength_);
}

} // namespace SecurityApi
