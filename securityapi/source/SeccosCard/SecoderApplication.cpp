/*
 * Drives a Secoder card reader: it selects one of the reader's applications and has the user
 * confirm text on the reader's display. Selecting stores the handle the reader returns and notes
 * which application is active; dataConfirmation needs both, so an application other than the
 * default one must be selected first. Commands are framed by secoderCommand and pass through
 * sendSecoderCommand, which uses the base class when there is no card and otherwise goes through
 * the card with bounded repeats. Certain error status words there reset the noted application,
 * after which it has to be selected again.
 */
#include "SeccosCard/SecoderApplication.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Values/MediaCodes.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SecoderApplicationSupport.h"
#include "SeccosCard/SecoderDisplayText.h"

#include <algorithm>
#include <utility>

namespace SecurityApi {

namespace {

using namespace SecoderApplicationSupport;

constexpr unsigned char kModeDefault = 0x00;
constexpr unsigned char kModeSignature = 0x10;
constexpr unsigned char kInsSelect = 0x71;
constexpr unsigned char kInsConfirm = 0x73;
constexpr size_t kHandleLength = 4;
// The caller's idMode bits and the bits of the control byte differ: 2 becomes 0x10, 1 becomes
// 0x01, and 3 gives 0x11.
constexpr unsigned char kControlReaderId = 0x10;
constexpr unsigned char kControlCardId = 0x01;
constexpr int32_t kIdModeReaderId = 2;
constexpr int32_t kIdModeCardId = 1;

constexpr const char* kConfirmation = "SecoderApplication::dataConfirmation";

// One element of a TLV data object with a one-byte length.
void appendElement(ByteArray& data, unsigned char tag, const ByteArray& value)
{
    // The length is a single byte, so a longer value would be cut to a wrong length. The name
    // "def" under tag 0x85 becomes 85 03 64 65 66.
    if (value.size() > 0xFF) {
        raise<ParameterException>(kSource, MessageId::DataDoesNotFitIntoActualByteArray);
    }
    data.append(tag);
    data.append(static_cast<unsigned char>(value.size()));
    data.append(value);
}

// One display line with the texts used to trace it, so that both lines run through the same loops.
// It refers to the caller's data and must not outlive it.
struct DisplayLine {
    const SecoderDisplayData& data;
    const char* label;
    const char* failure;
    const char* iso646Label;
};

} // namespace

HeapObjectPtr<SecoderApplication>
SecoderApplication::create(HeapObjectPtr<AbstractCardReader> reader, SeccosCard* card,
                           const CallBackContainer& callbacks)
{
    // The card owner stays empty here, so the caller has to keep the card alive as long as this
    // object uses it.
    return HeapObjectPtr<SecoderApplication>(
        new SecoderApplication(std::move(reader), HeapObjectPtr<HeapObject>(), card, callbacks));
}

SecoderApplication::SecoderApplication(HeapObjectPtr<AbstractCardReader> reader,
                                       HeapObjectPtr<HeapObject> cardOwner, SeccosCard* card,
                                       const CallBackContainer& callbacks)
    : SecoderBaseApplication(std::move(reader), callbacks), cardOwner_(std::move(cardOwner)),
      card_(card)
{
}

SecoderApplication::~SecoderApplication() = default;

bool SecoderApplication::isSecoderReader(HeapObjectPtr<AbstractCardReader> reader,
                                         const CallBackContainer& callbacks)
{
    // Without a card the query travels through the base class's own way of sending, so no card
    // medium is needed to test a reader.
    return create(std::move(reader), nullptr, callbacks)->isSecoderSupported();
}

SeccosCard& SecoderApplication::card() const
{
    // Objects made without a card can still select applications; steps that need the card end
    // here.
    if (card_ == nullptr) {
        raise<ParameterException>(kSource, MessageId::InternalError);
    }
    return *card_;
}

void SecoderApplication::requireInitialised()
{
    // Every query initialises first; the number of lines is the cheapest.
    getNumberOfDisplayLines();
}

CardResponse SecoderApplication::sendSecoderCommand(const ByteArray& command,
                                                    const std::string& caller)
{
    if (card_ == nullptr) {
        return SecoderBaseApplication::sendSecoderCommand(command, caller);
    }
    // The card medium reports 3800002 before each try. A host may answer the
    // request for the card at once, so the repeats are bounded like the
    // card's own.
    const CardRetryPolicy& policy = card_->getRetryPolicy();
    CardResponse response;
    bool lost = false;
    // Leaves by break on an answer, or by the rethrow once the policy allows no further try. Other
    // exceptions pass straight through.
    for (int32_t tried = 1;; ++tried) {
        try {
            // Stands inside the try, so a failure to get the card back counts as a failed try as
            // well.
            if (lost) {
                card_->reestablishCard(PinRequest::MediumStillMissing);
            }
            response = card_->sendTerminalCommand(command, caller);
            break;
        } catch (const InitMediaException&) {
            if (!policy.allowsAnother(tried)) {
                throw;
            }
            // The first repeat follows at once; a pause is made from the second failure on.
            if (tried > 1) {
                policy.pause();
            }
            lost = true;
        }
    }
    const uint16_t statusWord = response.getStatusWord();
    // These two and 6F0D below are singled out before the general test for 6F. They throw, so the
    // noted application stays as it was.
    if (statusWord == 0x6F0A || statusWord == 0x6F0B) {
        throw CardCommandException(formatMessage(MessageId::TransmissionCommandChipcardFailed) +
                                       " " + getStatusWordText(statusWord),
                                   response, __LINE__, kSource.text());
    }
    if (statusWord == 0x6F0D) {
        raise<ActionNotAllowedException>(kSource, MessageId::PinVerificationRequired);
    }
    // The selection is taken as lost, so a later dataConfirmation asks for a new one. The response
    // is still returned, and the caller judges its status word.
    if (response.getSW1() == 0x6E || response.getSW1() == 0x6F) {
        selectedApplication_ = Default;
    }
    return response;
}

ByteArray SecoderApplication::secoderCommand(unsigned char ins, const ByteArray& data, bool le,
                                             MessageId tooLong)
{
    // Every length field of these commands is a single byte.
    if (data.size() > 0xFF) {
        raise<ParameterException>(kSource, tooLong);
    }
    // An extended-length command: class 20, instruction, two zero parameters, a zero byte, then
    // two length bytes, the upper of them always 0. Twelve data bytes under instruction 71 begin
    // 20 71 00 00 00 00 0C.
    ByteArray command = ByteArray::fromHex("2000000000");
    command.at(1) = ins;
    command.append(0x00);
    command.append(static_cast<unsigned char>(data.size()));
    command.append(data);
    // The two zero bytes are the extended form of the expected length and ask for as much as the
    // reader has to send.
    if (le) {
        command.append(0x00);
        command.append(0x00);
    }
    return command;
}

void SecoderApplication::selectApplication(const std::string& name, unsigned char mode,
                                           const char* caller)
{
    // The Secoder gets back the bytes it sent in its description.
    const ByteArray specification = getSpecificationBytes();
    if (name.size() != 3) {
        raise<ParameterException>(kSource, MessageId::ApplicationIdInvalid);
    }
    ByteArray data(mode);
    appendElement(data, 0x80, specification);
    appendElement(data, 0x84, getDefaultLanguageBytes());
    // Already a whole element: tag 90, length 1, value 1.
    data.append(ByteArray::fromHex("900101"));
    appendElement(data, 0x85, ByteArray(name));
    const CardResponse response = sendSecoderCommand(
        secoderCommand(kInsSelect, data, true, MessageId::DataDoesNotFitIntoActualByteArray),
        caller);
    const uint16_t statusWord = response.getStatusWord();
    // Both status words count as success here, while dataConfirmation accepts 9000 alone.
    if (statusWord != 0x9000 && statusWord != 0x9100) {
        raiseTransmissionFailed(statusWord);
    }
    const ByteArray answer = response.getData();
    // The handle is the first four bytes of the answer. A shorter answer is an error of its own,
    // reported without a status word since that was good.
    if (answer.size() < kHandleLength) {
        raiseTransmissionFailed(std::nullopt);
    }
    setApplicationHandle(answer.subArray(0, kHandleLength));
}

void SecoderApplication::selectDefaultApplication()
{
    selectApplication("def", kModeDefault, "SecoderApplication::selectDefaultApplication");
    // Set only after the selection has succeeded, as in the three methods below; a failure never
    // notes the new application.
    selectedApplication_ = Default;
}

void SecoderApplication::selectAutApplication()
{
    // Asked before anything is selected, so a reader without Secoder 2 keeps its present
    // application.
    if (!isSecoder2Supported()) {
        raiseCommand(MessageId::Secoder2NotSupported);
    }
    selectApplication("aut", kModeSignature, "SecoderApplication::selectAutApplication");
    selectedApplication_ = Aut;
}

void SecoderApplication::selectSigApplication()
{
    if (!isSecoder2Supported()) {
        raiseCommand(MessageId::Secoder2NotSupported);
    }
    selectApplication("sig", kModeSignature, "SecoderApplication::selectSigApplication");
    selectedApplication_ = Sig;
}

void SecoderApplication::selectTanApplication()
{
    selectApplication("tan", kModeDefault, "SecoderApplication::selectTanApplication");
    selectedApplication_ = Tan;
}

void SecoderApplication::dataConfirmation(const std::string& displayText1,
                                          const std::string& displayText2, int32_t idMode,
                                          const ByteArray& boundData)
{
    const ByteArray text1(displayText1);
    const ByteArray text2(displayText2);
    trace(__LINE__, kConfirmation, kInfo, "displayText1", &text1);
    trace(__LINE__, kConfirmation, kInfo, "displayText2", &text2);
    // Wraps each text with ofText and leaves all checks to the other overload.
    dataConfirmation(SecoderDisplayData::ofText(displayText1),
                     SecoderDisplayData::ofText(displayText2), idMode, boundData);
}

void SecoderApplication::dataConfirmation(const SecoderDisplayData& displayData1,
                                          const SecoderDisplayData& displayData2, int32_t idMode,
                                          const ByteArray& boundData)
{
    requireInitialised();
    if (selectedApplication_ == Default) {
        raiseCommand(MessageId::RequiredApplicationNotSelected);
    }
    const DisplayLine lines[] = {
        {displayData1, "displayData1.displayText", "Fehler bei displayData1.displayText",
         "displayText1Iso646"},
        {displayData2, "displayData2.displayText", "Fehler bei displayData2.displayText",
         "displayText2Iso646"},
    };
    // An indent is allowed in the TAN application only. Both lines are checked before any text is
    // traced or sent.
    for (const DisplayLine& line : lines) {
        if (line.data.indent > 0 && selectedApplication_ != Tan) {
            raise<ParameterException>(kSource, MessageId::DisplayTextInvalid);
        }
    }
    for (const DisplayLine& line : lines) {
        const ByteArray text(line.data.displayText);
        trace(__LINE__, kConfirmation, kInfo, line.label, &text);
    }
    // One line may be empty, but not both, even if an indent is given.
    if (displayData1.displayText.empty() && displayData2.displayText.empty()) {
        raise<ParameterException>(kSource, MessageId::DisplayTextInvalid);
    }
    const int64_t charsPerLine = getNumberOfCharsPerLine();
    for (const DisplayLine& line : lines) {
        const std::string& text = line.data.displayText;
        // Text and indent share the line: with 16 characters per line, an indent of 4 leaves room
        // for 12. A negative indent counts as 0.
        if (!isSecoderDisplayText(text) ||
            static_cast<int64_t>(text.size()) + std::max(line.data.indent, 0) > charsPerLine) {
            const ByteArray bytes(text);
            trace(__LINE__, kConfirmation, kDebug, line.failure, &bytes);
            raiseCommand(MessageId::DisplayTextInvalid);
        }
    }
    // The data starts with the handle from the last selection, which ties the confirmation to that
    // application, followed by the control byte and a fixed 01.
    ByteArray data = applicationHandle();
    data.append(
        static_cast<unsigned char>(((idMode & kIdModeReaderId) != 0 ? kControlReaderId : 0) |
                                   ((idMode & kIdModeCardId) != 0 ? kControlCardId : 0)));
    data.append(0x01);
    // Bound data is optional and left out when empty. Its length is written twice after A1 00, so
    // 20 bytes begin A1 00 14 14.
    if (!boundData.empty()) {
        if (boundData.size() > 0xFF) {
            raise<ParameterException>(kSource, MessageId::DisplayTextInvalid);
        }
        data.append(ByteArray::fromHex("A100"));
        data.append(static_cast<unsigned char>(boundData.size()));
        data.append(static_cast<unsigned char>(boundData.size()));
        data.append(boundData);
    }
    for (const DisplayLine& line : lines) {
        const ByteArray text(line.data.displayText);
        ByteArray converted(toIso646(line.data.displayText));
        trace(__LINE__, kConfirmation, kDebug, line.label, &text);
        trace(__LINE__, kConfirmation, kDebug, line.iso646Label, &converted);
        const int32_t indent = std::max(line.data.indent, 0);
        // An empty line is skipped unless it has an indent, in which case it is still sent.
        if (converted.empty() && indent == 0) {
            continue;
        }
        // Left-aligned text is filled with spaces up to the end of the line. With 16 characters
        // per line and an indent of 2, a text of 5 characters grows to 14.
        if (line.data.alignment == 'L') {
            const int64_t width = charsPerLine - indent;
            while (static_cast<int64_t>(converted.size()) < width) {
                converted.append(0x20);
            }
        }
        if (converted.size() + static_cast<uint64_t>(indent) > 0xFF) {
            raise<ParameterException>(kSource, MessageId::DisplayTextInvalid);
        }
        data.append(line.data.kind);
        data.append(line.data.attribute);
        // The first length includes the indent and the second does not: 16 and 14 for 14
        // characters indented by 2. The check above keeps both within a byte.
        data.append(static_cast<unsigned char>(converted.size() + static_cast<uint32_t>(indent)));
        data.append(static_cast<unsigned char>(converted.size()));
        data.append(converted);
    }
    const ByteArray command =
        secoderCommand(kInsConfirm, data, false, MessageId::DisplayTextInvalid);
    // Done only when the card's identifier is asked for, and before the begin status, so a failure
    // here leaves no status open.
    if ((idMode & kIdModeCardId) != 0) {
        card().selectMF();
    }
    trace(__LINE__, kConfirmation, kError,
          "Kartenkommando für Visualisierung vor Signaturbildung: ", &command);
    // Begin and end are reported as a pair: the catch below sends the end on any exception and
    // then passes it on. As card() raises without a card, a confirmation always needs one.
    card().setStatus(MediaStatus::ReaderConfirmationBegin);
    CardResponse response;
    try {
        response = sendSecoderCommand(command, kConfirmation);
    } catch (...) {
        card().setStatus(MediaStatus::ReaderConfirmationEnd);
        throw;
    }
    card().setStatus(MediaStatus::ReaderConfirmationEnd);
    // Checked after the end has been reported, so a refusal in the reader does not leave the
    // confirmation open either.
    if (response.getStatusWord() != 0x9000) {
        raiseTransmissionFailed(response.getStatusWord());
    }
}

} // namespace SecurityApi
