/*
 * Recovers a message key by having the card run the decipher operation with one of its own keys.
 * The key type is checked first, then the card is asked whether it has a key-exchange key, and
 * that answer picks the key number sent with the command. The result is marked sensitive before it
 * is handed out.
 */
#include "SeccosCard/SeccosHybridDecrypter.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosHybridDecrypter"};

constexpr unsigned char kKeyExchangeKeyNumber = 3;
constexpr unsigned char kAutKeyNumber = 2;
constexpr unsigned char kKeyVersion = 0xFF;

} // namespace

SeccosHybridDecrypter::SeccosHybridDecrypter(SeccosCard* card) : card_(card) {}

SeccosHybridDecrypter::~SeccosHybridDecrypter() = default;

ByteArray SeccosHybridDecrypter::deCryptMessageKey(const KeyIdentifier& key,
                                                   const ByteArray& encryptedMessageKey, int32_t)
{
    if (key.getKeyType() != KeyType::UserDecryption) {
        raise<ParameterException>(kSource, MessageId::InvalidClassDecryption);
    }
    // Asked again at each call, so no choice of key is kept in this object.
    const unsigned char keyNumber =
        card_->hasKeyExchangeKey() ? kKeyExchangeKeyNumber : kAutKeyNumber;
    ByteArray messageKey = card_->decypher(keyNumber, kKeyVersion, encryptedMessageKey);
    messageKey.setSensitive();
    return messageKey;
}

} // namespace SecurityApi
