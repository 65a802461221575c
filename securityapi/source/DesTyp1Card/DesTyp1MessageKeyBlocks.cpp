/*
 * Cuts a message key into 8-byte blocks, sends each to the card and joins the answers in order.
 * The blocks are independent; no chaining value passes from one to the next.
 */
#include "DesTyp1Card/DesTyp1MessageKeyBlocks.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "DesTyp1Card/DesTyp1Card.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesTyp1Card/DesTyp1MessageKeyBlocks"};
constexpr uint32_t kBlock = 8;

} // namespace

ByteArray passThroughCipherKey(DesTyp1Card& card, const ByteArray& key, const char* operation,
                               MessageId refused)
{
    // An empty key passes this test, skips the loop and comes back empty without a command.
    if (key.size() % kBlock != 0) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyLengthMustDivisible8);
    }
    ByteArray result;
    result.setSensitive();
    // A 16-byte key takes two rounds, at offsets 0 and 8. Every array that holds key material is
    // marked sensitive, the command included, because the plain or encrypted block is embedded in
    // it.
    for (uint32_t offset = 0; offset < key.size(); offset += kBlock) {
        ByteArray block = key.subArray(offset, kBlock);
        block.setSensitive();
        ByteArray command =
            CardBaseFunctions::internalAuthenticateDesApdu(block, DesTyp1Card::kCipherKey);
        command.setSensitive();
        const CardResponse response = card.sendCommand(command, operation);
        if (response.getStatusWord() != StatusWords::kOk) {
            throw CardCommandException(
                formatMessageWithStatusText(refused, response.getStatusWord()), response, __LINE__,
                kSource.text());
        }
        ByteArray part = response.getData();
        part.setSensitive();
        result.append(part);
    }
    return result;
}

} // namespace SecurityApi
