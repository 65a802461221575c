/*
 * Builds message keys from the card's random numbers by joining the answers to several challenge
 * commands. Each challenge goes through CardMedia::sendCommand, so a PIN request or a lost card is
 * dealt with there before the answer is used here.
 */
#include "CardCommon/CardHybridEncrypter.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardMedia.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/CardHybridEncrypter"};
constexpr const char* kOperation = "CardHybridEncrypter::generateMessageKey";
constexpr int32_t kLongKeyKind = 0;
// At 8 bytes an answer, four challenges make 32 bytes and two make 16.
constexpr int32_t kLongKeyChallenges = 4;
constexpr int32_t kShortKeyChallenges = 2;
constexpr int32_t kStandardKind = 1;

} // namespace

CardHybridEncrypter::CardHybridEncrypter(CardMedia* card) : card_(card) {}

CardHybridEncrypter::~CardHybridEncrypter() = default;

ByteArray CardHybridEncrypter::generateMessageKey(int32_t kind)
{
    const int32_t challenges = kind == kLongKeyKind ? kLongKeyChallenges : kShortKeyChallenges;
    ByteArray key;
    // Marked while still empty, so the key counts as sensitive before the first part is appended.
    key.setSensitive();
    for (int32_t i = 0; i < challenges; ++i) {
        const CardResponse response =
            card_->sendCommand(CardBaseFunctions::getChallengeApdu(), kOperation);
        // One refused challenge abandons the whole key, so no key made of fewer parts is returned.
        if (response.getStatusWord() != StatusWords::kOk) {
            throw CardCommandException(
                formatMessageWithStatusText(MessageId::GeneratingMessageKeyFailed,
                                            response.getStatusWord()),
                response, __LINE__, kSource.text());
        }
        ByteArray part = response.getData();
        part.setSensitive();
        key.append(part);
    }
    return key;
}

ByteArray CardHybridEncrypter::makeMessageKey()
{
    return generateMessageKey(kStandardKind);
}

} // namespace SecurityApi
