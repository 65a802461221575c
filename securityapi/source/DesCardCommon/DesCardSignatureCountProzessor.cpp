/*
 * Reads and writes the signature counter, held as two bytes in record 1 of a card file. Both
 * functions send one command and check the status word before going on, and both use the same byte
 * order, high byte first. Nothing is kept between calls.
 */
#include "DesCardCommon/DesCardSignatureCountProzessor.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardMedia.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi::DesCardSignatureCountProzessor {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesCardCommon/DesCardSignatureCountProzessor"};
constexpr unsigned char kCounterFile = 0x1C;
constexpr unsigned char kCounterLength = 2;

// The write is refused with the read's message, as the cards' programs
// always reported it.
void checkAnswer(const CardResponse& response, int32_t line)
{
    if (response.getStatusWord() != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::ReadingSignatureCounterFailed,
                                        response.getStatusWord()),
            response, line, kSource.text());
    }
}

} // namespace

uint16_t getCounter(CardMedia& card)
{
    const CardResponse response =
        card.sendCommand(CardBaseFunctions::readRecordApdu(kCounterFile, 1, kCounterLength),
                         "DesCardSignatureCountProzessor::getCounter");
    // Must precede the use of the data, as a refused read need not carry any. The line passed
    // along makes the exception point to this call and not to the helper.
    checkAnswer(response, __LINE__);
    const ByteArray data = response.getData();
    // High byte first: 01 2C hex is 1 * 256 + 44 = 300.
    return static_cast<uint16_t>(data.at(0) << 8 | data.at(1));
}

void setCounter(CardMedia& card, uint16_t counter)
{
    ByteArray value;
    // The reverse of getCounter: 300 is written as 01 2C.
    value.append(static_cast<unsigned char>(counter >> 8));
    value.append(static_cast<unsigned char>(counter & 0xFF));
    const CardResponse response =
        card.sendCommand(CardBaseFunctions::updateRecordApdu(kCounterFile, 1, value),
                         "DesCardSignatureCountProzessor::setCounter");
    checkAnswer(response, __LINE__);
}

} // namespace SecurityApi::DesCardSignatureCountProzessor
