/*
 * Drives the card's side of a session: selecting an application, checking the PIN and reading the
 * medium's identity record. Two selection flags in the base class record what the card has open,
 * so a repeated selection costs no command; checkCard drops them and selects afresh. PIN
 * verification takes either the keypad or the host path, and both address the same PIN reference.
 * Card refusals leave as exceptions carrying the status text.
 */
#include "DesTyp1Card/DesTyp1Card.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"

#include <string_view>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesTyp1Card/DesTyp1Card"};
constexpr const char* kCardName = "DES1";
constexpr uint16_t kWrongLength = 0x6A80;
// The keypad builds the format-2 block itself (PIN coding 3).
constexpr int32_t kPinFormatBlock = 3;
constexpr unsigned char kMediumIdLength = 0x18;

// The caller passes its own line, so the exception points to the selection that failed and not to
// this helper.
[[noreturn]] void raiseSelection(MessageId id, uint16_t statusWord, int32_t line)
{
    throw SelectCardApplicationException(formatMessageWithStatusText(id, statusWord), statusWord,
                                         line, kSource.text());
}

} // namespace

DesTyp1Card::DesTyp1Card(HeapObjectPtr<AbstractCardReader> reader,
                         const CallBackContainer& callbacks)
    : CardMedia(std::move(reader), callbacks, std::string(), std::string(), std::string(),
                std::string(), std::string())
{
}

DesTyp1Card::~DesTyp1Card() = default;

ByteArray DesTyp1Card::applicationId()
{
    return ByteArray::fromHex("D27600002548420200");
}

void DesTyp1Card::changePin()
{
    raise<NotSupportedException>(kSource, MessageId::ModificationPinNotSupportedChipcards,
                                 kCardName);
}

// The length is tested first, and since minimum and maximum are both 5 it must match exactly:
// "1234" fails there, while "12a45" fails in the loop at index 2. The digits are compared as ASCII
// codes, so a packed or binary PIN is refused.
bool DesTyp1Card::isPinValid(const ByteArray& pin) const
{
    const int64_t length = pin.size();
    if (length < getMinPinLength() || length > getMaxPinLength()) {
        return false;
    }
    for (uint32_t i = 0; i < pin.size(); ++i) {
        if (pin.at(i) < '0' || pin.at(i) > '9') {
            return false;
        }
    }
    return true;
}

std::string DesTyp1Card::getFileName() const
{
    raise<NotSupportedException>(kSource, MessageId::GetFileNameNotSupportedChipcards);
}

void DesTyp1Card::selectStdApplication()
{
    if (isApplicationSelected()) {
        return;
    }
    // The other flag is dropped before the command goes out and the own flag is set only after a
    // good status. A failed selection therefore leaves both unset, and the next call sends the
    // command again. selectMF mirrors this.
    setMfSelected(false);
    const CardResponse response =
        sendCommand(CardBaseFunctions::selectApplicationApdu(applicationId()),
                    "DesTyp1Card::selectStdApplication");
    if (response.getStatusWord() != StatusWords::kOk) {
        raiseSelection(MessageId::ErrorSelectingFile, response.getStatusWord(), __LINE__);
    }
    setApplicationSelected(true);
}

void DesTyp1Card::selectMF()
{
    if (isMfSelected()) {
        return;
    }
    setApplicationSelected(false);
    const CardResponse response =
        sendCommand(CardBaseFunctions::selectMfApdu(), "DesTyp1Card::selectMF");
    if (response.getStatusWord() != StatusWords::kOk) {
        raiseSelection(MessageId::SelectingMfFailed, response.getStatusWord(), __LINE__);
    }
    setMfSelected(true);
}

void DesTyp1Card::checkCard()
{
    // Without this, a flag left from before the reset would make selectStdApplication return
    // early, and a card lacking the application would pass.
    clearSelection();
    selectStdApplication();
}

ByteArray DesTyp1Card::readMediaId()
{
    // The record lies in the HBCI application, so that must be open before the short file
    // identifier is used.
    selectStdApplication();
    return sendCommandExpectOk(CardBaseFunctions::readRecordApdu(kMediumIdFile, 1, kMediumIdLength),
                               "DesTyp1Card::readMediaId", MessageId::ErrorReadingFile, "EF_ID");
}

void DesTyp1Card::verifyMediaPassword(int32_t request)
{
    if (isPinEntryOnKeypad()) {
        verifyOnKeypad();
    } else {
        verifyOnHost(request);
    }
}

void DesTyp1Card::verifyOnKeypad()
{
    // An empty format-2 block: 2 is the format, 0 the PIN length, F the filler. With the PIN 12345
    // the block becomes 2512345FFFFFFFFF.
    const ByteArray commandTemplate =
        CardBaseFunctions::verifyApdu(kPinReference, ByteArray::fromHex("20FFFFFFFFFFFFFF"));
    const auto length = static_cast<unsigned char>(kPinLength);
    const CardResponse response = verifyPinOnReader(commandTemplate, length, length, 0,
                                                    kPinFormatBlock, getCardPinPrompt(), 0);
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    // This status is singled out before the general failure so that the user hears of a PIN length
    // problem and not merely of a failed verification.
    if (statusWord == kWrongLength) {
        throw PasswordLengthException(
            formatMessageWithStatusText(MessageId::PinLengthMayInvalidClass3Readers, statusWord),
            __LINE__, kSource.text());
    }
    throw CardCommandException(
        formatMessageWithStatusText(MessageId::VerificationPinCardClassReaderFailed, statusWord,
                                    kCardName, "3"),
        response, __LINE__, kSource.text());
}

void DesTyp1Card::verifyOnHost(int32_t request)
{
    // The view handed on below points into this array, so the array must stay alive until the
    // command is built.
    const ByteArray pin = getPin(request);
    const ByteArray command = CardBaseFunctions::verifyFormat2Apdu(
        kPinReference, std::string_view(reinterpret_cast<const char*>(pin.get()), pin.size()));
    sendCommandExpectOk(command, "DesTyp1Card::verifyMediaPassword",
                        formatMessage(MessageId::VerificationPinFailed));
}

} // namespace SecurityApi
