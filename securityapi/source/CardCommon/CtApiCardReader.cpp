/*
 * Runs a card terminal through CtApi: opens it, finds out its manufacturer, keypad and display,
 * checks for and resets the card, and has PINs typed on the terminal's own keypad. Terminal and
 * card commands open the terminal on demand through initializeOnce, whose own queries use the same
 * sending path. The manufacturer found there later steers an error code and the PIN insertion
 * position. The medium that uses a terminal sits in a process-wide table, so separate reader
 * objects for the same library, port and terminal number see the same one.
 */
#include "CardCommon/CtApiCardReader.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWordText.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TimeoutException.h"

#include <map>
#include <mutex>
#include <tuple>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/CtApiCardReader"};

using namespace StatusWords;

constexpr uint16_t kOkWithWarning = 0x9001;
constexpr uint16_t kCardAlreadyActive = 0x6201;
constexpr uint16_t kNoCard = 0x6200;
constexpr uint16_t kTowitokoNoCard = 0x62B0;
constexpr unsigned char kSw1TerminalFailure = 0x64;
constexpr unsigned char kUnitKeypad = 0x50;
constexpr unsigned char kUnitDisplay = 0x40;
constexpr unsigned char kTagCardStatus = 0x80;
constexpr unsigned char kTagDisplayText = 0x50;
constexpr unsigned char kTagCommandToPerform = 0x52;
constexpr unsigned char kMaxPinParameter = 15;
// Added to a PIN position to get the insertion byte of the keypad commands: position 0 gives 6,
// position 15 gives 21.
constexpr int32_t kInsertionOffset = 6;
constexpr int32_t kPinFormatBinary = 0;
constexpr int32_t kPinFormatBcd = 1;
constexpr int32_t kPinFormatAscii = 2;
constexpr int32_t kPinFormatBlock = 3;
constexpr uint32_t kMaxShortLength = 255;
constexpr int32_t kErrorCodeNoCardTowitoko = 2;
constexpr uint32_t kManufacturerBytes = 9;
// The five-byte patterns are looked for at offset 2, which takes 2 + 5 = 7 bytes.
constexpr uint32_t kManufacturerMinimum = 7;

bool isOk(const CardResponse& response)
{
    return response.getStatusWord() == kOk || response.getStatusWord() == kOkWithWarning;
}

// The media that currently use each terminal. Process-wide because the
// reader objects of one terminal come and go independently of each other.
class TerminalMediaSlots {
public:
    using Key = std::tuple<std::string, int32_t, int32_t>;

    void set(const Key& key, CardMedia* media)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (media == nullptr) {
            // Null takes the entry out, so the map holds no null pointers and get returns null
            // only for a terminal without a medium.
            slots_.erase(key);
        } else {
            slots_[key] = media;
        }
    }

    CardMedia* get(const Key& key) const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = slots_.find(key);
        return found == slots_.end() ? nullptr : found->second;
    }

private:
    // Mutable so that the const get can lock it.
    mutable std::mutex mutex_;
    // The media are not owned. One that is destroyed must be taken out first with a null set, or
    // get would hand out a dangling pointer.
    std::map<Key, CardMedia*> slots_;
};

TerminalMediaSlots& terminalMediaSlots()
{
    // Built on first use; the language makes sure that two threads arriving together build it only
    // once.
    static TerminalMediaSlots slots;
    return slots;
}

bool startsWith(const ByteArray& data, std::initializer_list<unsigned char> prefix)
{
    if (data.size() < prefix.size()) {
        return false;
    }
    uint32_t i = 0;
    for (const unsigned char byte : prefix) {
        if (data.at(i++) != byte) {
            return false;
        }
    }
    return true;
}

bool bytesAt(const ByteArray& data, uint32_t offset, std::initializer_list<unsigned char> bytes)
{
    // The size is tested before subArray cuts, so an answer too short for the pattern gives false
    // instead of a read past its end.
    return data.size() >= offset + bytes.size() &&
           startsWith(data.subArray(offset, static_cast<uint32_t>(bytes.size())), bytes);
}

// Builds tag 50, a length byte and the text: "PIN" gives 50 03 50 49 4E. An empty text gives no
// object at all. The length byte would be cut for texts above 255 bytes, but both callers count
// the whole object in Lc and run checkFits before they send, which refuses such a text.
ByteArray displayObject(const std::string& displayText)
{
    ByteArray object;
    if (displayText.empty()) {
        return object;
    }
    object.append(kTagDisplayText);
    object.append(static_cast<unsigned char>(displayText.size()));
    object.append(ByteArray(std::string_view(displayText)));
    return object;
}

void checkLengths(unsigned char minLength, unsigned char maxLength)
{
    if (minLength > kMaxPinParameter) {
        raise<ParameterException>(kSource, MessageId::InvalidMinimumPinLength);
    }
    if (maxLength > kMaxPinParameter) {
        raise<ParameterException>(kSource, MessageId::InvalidMaximumPinLength);
    }
}

// Lc and L of the keypad commands are one byte each: a template and display
// text that do not fit would be sent with cut lengths, which the terminal
// reads as a different command.
void checkFits(uint32_t lc)
{
    // 255 still passes, 256 raises.
    if (lc > kMaxShortLength) {
        raise<ParameterException>(kSource, MessageId::InvalidValuePinPositionInvalidCommandUsing);
    }
}

} // namespace

// Loads the driver library through CtApi, so its exceptions leave this constructor. The terminal
// is not opened yet; that waits for initializeOnce or the first command.
CtApiCardReader::CtApiCardReader(const std::string& dllName, int32_t port, int32_t terminal,
                                 int16_t pinEntryMode, const CallBackContainer& callbacks,
                                 const std::string& name)
    : AbstractCardReader(name, callbacks), dllName_(dllName), port_(port), terminal_(terminal),
      ctApi_(std::make_unique<CtApi>(callbacks, dllName, port, terminal))
{
    setPinEntryMode(pinEntryMode);
}

CtApiCardReader::~CtApiCardReader() = default;

void CtApiCardReader::setCallBackContainer(const CallBackContainer& callbacks)
{
    AbstractCardReader::setCallBackContainer(callbacks);
    // CtApi traces with a container of its own, so it has to be given the new one too.
    ctApi_->setCallBackContainer(callbacks);
}

void CtApiCardReader::setCardMedia(CardMedia* media)
{
    terminalMediaSlots().set({dllName_, port_, terminal_}, media);
}

CardMedia* CtApiCardReader::getCardMedia() const
{
    return terminalMediaSlots().get({dllName_, port_, terminal_});
}

// Opens and resets the terminal, and falls back to a second form of the reset command when the
// first fails. The reader counts as initialised only if one of the two was accepted.
void CtApiCardReader::ctInit()
{
    static const char* const caller = "CtApiCardReader::ctInit";
    CardResponse response;
    // Tells an exception from an answer with a bad status. Either one leads to the alternative
    // reset, and the flag keeps it from being sent twice: after an exception it has already gone
    // out in the catch block.
    bool answered = false;
    try {
        response = ctApi_->CtInit(CardBaseFunctions::resetCtApdu());
        answered = true;
    } catch (const CardReaderCommunicationException&) {
        // An exception from this second attempt is not caught and leaves the method.
        response = ctApi_->CtData(CtApi::kDestinationTerminal,
                                  CardBaseFunctions::resetCtAlternativeApdu(), caller);
    }
    if (answered && !isOk(response)) {
        response = ctApi_->CtData(CtApi::kDestinationTerminal,
                                  CardBaseFunctions::resetCtAlternativeApdu(), caller);
    }
    if (!isOk(response)) {
        throw CardReaderCommunicationException(
            formatMessageWithStatusText(MessageId::InitialisationTerminalFailed,
                                        response.getStatusWord()),
            __LINE__, kSource.text(), 0);
    }
    // Last step, so after a failure above the reader stays uninitialised and the next command
    // tries again.
    setInitialised(true);
}

void CtApiCardReader::ctExit()
{
    setInitialised(false);
    try {
        // CtClose is virtual; a communication error from an override must not stop the shutdown or
        // the reopening that follows in initializeOnce.
        ctApi_->CtClose();
    } catch (const CardReaderCommunicationException&) {
    }
}

bool CtApiCardReader::initializeOnce()
{
    if (!isInitialised()) {
        // An earlier ctInit may have got through CT_init and then failed on the reset, which
        // leaves the driver open while this reader is not initialised. Closing first gives CT_init
        // a fresh start.
        ctExit();
        ctInit();
        // Must follow ctInit: its queries go through sendRawTerminalCommand, which calls
        // initializeOnce while the flag is clear and would recurse here.
        evaluateCardReader();
    }
    return isInitialised();
}

CardResponse CtApiCardReader::sendRawTerminalCommand(unsigned char destination,
                                                     const ByteArray& command,
                                                     const std::string& caller)
{
    if (!isInitialised()) {
        initializeOnce();
    }
    return ctApi_->CtData(destination, command, caller);
}

CardResponse CtApiCardReader::sendTerminalCommand(const ByteArray& command,
                                                  const std::string& caller)
{
    CardResponse response = sendRawTerminalCommand(CtApi::kDestinationTerminal, command, caller);
    // The methods that send through here decide by the status word, so an answer without one is
    // refused before they see it.
    if (!response.hasStatusWord()) {
        raise<ParameterException>(kSource, MessageId::ReturnCodeResponseMessageMissing);
    }
    return response;
}

CardResponse CtApiCardReader::sendCardCommand(const ByteArray& command, const std::string& caller)
{
    if (!isInitialised()) {
        initializeOnce();
    }
    return ctApi_->CtData2Card(command, caller);
}

// Only switches keypad and display on. A unit that is not listed, or a query the terminal refuses,
// leaves the former setting as it is.
void CtApiCardReader::readFunctionalUnits(const std::string& caller)
{
    const CardResponse response =
        sendTerminalCommand(CardBaseFunctions::getStatusFunctionalUnitsApdu(), caller);
    if (response.getStatusWord() != kOk) {
        return;
    }
    const ByteArray data = response.getData();
    // Each data byte is taken as one unit code: 40 50 sets both display and keypad.
    for (uint32_t i = 0; i < data.size(); ++i) {
        if (data.at(i) == kUnitKeypad) {
            setKeypad(true);
        } else if (data.at(i) == kUnitDisplay) {
            setDisplay(true);
        }
    }
}

void CtApiCardReader::evaluateCardReader()
{
    detectCardReaderManufacturer();
    readFunctionalUnits("CtApiCardReader::evaluateCardReader");
}

void CtApiCardReader::detectFunctionalUnits()
{
    readFunctionalUnits("CtApiCardReader::detectFunctionalUnits");
}

void CtApiCardReader::detectCardReaderManufacturer()
{
    const CardResponse response =
        sendTerminalCommand(CardBaseFunctions::getStatusManufacturerApdu(),
                            "CtApiCardReader::detectCardReaderManufacturer");
    if (response.getStatusWord() != kOk) {
        // A refused query is no error; the terminal just counts as unknown.
        setManufacturer(kManufacturerUnknown);
        return;
    }
    const ByteArray all = response.getData();
    // The minimum keeps the cut inside a shorter answer; bytes after the ninth are ignored.
    const ByteArray data = all.subArray(0, std::min(kManufacturerBytes, all.size()));
    int16_t code = kManufacturerUnknown;
    // Equality needs all nine bytes, so these two comparisons can stand before the length test.
    if (data == ByteArray::fromHex("460F44457878784354") ||
        data == ByteArray::fromHex("460F44454B4F424354")) {
        code = kManufacturerKobil;
    } else if (data.size() < kManufacturerMinimum) {
        code = kManufacturerUnknown;
    } else if (bytesAt(data, 2, {0x44, 0x45, 0x53, 0x43, 0x4D}) ||
               bytesAt(data, 2, {0x44, 0x45, 0x54, 0x57, 0x4B}) ||
               bytesAt(data, 0, {0x44, 0x45, 0x54, 0x57, 0x4B})) {
        code = kManufacturerTowitoko;
    } else if (bytesAt(data, 2, {0x44, 0x45, 0x53, 0x43, 0x54})) {
        code = kManufacturerReinerSct;
    }
    setManufacturer(code);
}

bool CtApiCardReader::isCardPresent()
{
    const CardResponse response = sendTerminalCommand(CardBaseFunctions::getStatusIcc1Apdu(),
                                                      "CtApiCardReader::isCardPresent");
    const ByteArray data = response.getData();
    // Only a data object with tag 80 is taken as a status, with the card state in bit 0 of its
    // third byte: 80 01 01 means present, 80 01 00 absent. The size test covers the access to byte
    // 2.
    if (response.getStatusWord() == kOk && data.size() >= 3 && data.at(0) == kTagCardStatus) {
        return (data.at(2) & 0x01) != 0;
    }
    // Without a usable status the terminal is asked to request the card instead. That call throws
    // on a status it does not know, so this method can throw as well.
    return requestICC1();
}

bool CtApiCardReader::requestICC1()
{
    const CardResponse response =
        sendTerminalCommand(CardBaseFunctions::requestIcc1Apdu(), "CtApiCardReader::requestICC1");
    const uint16_t statusWord = response.getStatusWord();
    // A card that is already active is present too, although its status is not 9000.
    if (statusWord == kOk || statusWord == kOkWithWarning || statusWord == kCardAlreadyActive) {
        return true;
    }
    if (statusWord == kNoCard) {
        return false;
    }
    // Status 62B0 gets its own error code only with the one manufacturer tested here; from any
    // other terminal the same status raises with code 0. This relies on the detection done during
    // initialisation.
    const int32_t code =
        statusWord == kTowitokoNoCard && getCardReaderManufacturer() == kManufacturerTowitoko
            ? kErrorCodeNoCardTowitoko
            : 0;
    throw CardReaderCommunicationException(
        formatMessageWithStatusText(MessageId::CardReaderCommunicationError, statusWord), __LINE__,
        kSource.text(), code);
}

void CtApiCardReader::resetCard()
{
    static const char* const caller = "CtApiCardReader::resetCard";
    CardResponse response;
    // Stays false both after a communication error and after a bad status, so either one leads to
    // the alternative reset.
    bool done = false;
    try {
        response = sendTerminalCommand(CardBaseFunctions::resetIcc1Apdu(), caller);
        done = isOk(response);
    } catch (const CardReaderCommunicationException&) {
    }
    if (!done) {
        response = sendTerminalCommand(CardBaseFunctions::resetIcc1AlternativeApdu(), caller);
    }
    if (!isOk(response)) {
        raise<InitMediaException>(kSource, "Fehler beim Initialisieren der Chipkarte: " +
                                               getStatusWordText(response.getStatusWord()));
    }
    // Stored only after a successful reset; a failed one leaves the former ATR in place.
    atr_ = response.getData();
}

// Returns what the last successful resetCard stored and does not reset the card itself. Without a
// card the result is empty, even if an ATR is still stored. The presence check talks to the
// terminal, so this can throw.
ByteArray CtApiCardReader::getAtr()
{
    return isCardPresent() ? atr_ : ByteArray();
}

unsigned char CtApiCardReader::controlByte(int32_t pinFormat) const
{
    switch (pinFormat) {
    case kPinFormatBinary:
        // raise ends this case by throwing, so control does not fall through to the BCD value.
        raise<NotSupportedException>(kSource, MessageId::BinaryModeNotSupportedCtApi);
    case kPinFormatBcd:
        return 0x00;
    case kPinFormatAscii:
        return 0x01;
    case kPinFormatBlock:
        return 0x02;
    default:
        // An unknown format is sent with the same control byte as BCD.
        return 0x00;
    }
}

// Sends a finished keypad command and turns the known keypad outcomes into exceptions. A status
// not handled here is returned as it is, so the caller still has to check the status word.
CardResponse CtApiCardReader::sendKeypadCommand(const ByteArray& command, const std::string& caller,
                                                bool change)
{
    const CardResponse response = sendTerminalCommand(command, caller);
    const uint16_t statusWord = response.getStatusWord();
    switch (statusWord) {
    case kKeypadTimeout:
        raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
    case kKeypadCancelled:
        raise<PasswordAbortException>(kSource, MessageId::UserCancelledTransaction);
    case kWrongLength:
        raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
    case kAuthenticationBlocked:
        throw AuthenticationBlockedException(formatMessage(MessageId::RetryCounter0), __LINE__,
                                             kSource.text(), 0);
    default:
        break;
    }
    // Only a PIN change has two entries to compare, hence the extra condition.
    if (change && statusWord == kNewPinsDiffer) {
        raise<NewPinNotWellDefinedException>(kSource, MessageId::NewPinNotUnique);
    }
    // Looks at SW1 alone and therefore has to stay behind the exact codes: one that begins with 64
    // would otherwise be reported as a missing card.
    if (response.getSW1() == kSw1TerminalFailure) {
        raise<InitMediaException>(kSource, MessageId::NoChipcardInserted);
    }
    return response;
}

CardResponse CtApiCardReader::verifyPinClass2AndUp(const ByteArray& commandTemplate,
                                                   unsigned char minLength, unsigned char maxLength,
                                                   unsigned char pinPosition, int32_t pinFormat,
                                                   const std::string& displayText,
                                                   int32_t /*messageIndex*/)
{
    // readFunctionalUnits sets the keypad flag during initialisation, so the terminal should be
    // initialised before a PIN is asked for.
    if (!hasKeypad()) {
        raise<NotSupportedException>(kSource, MessageId::CardReaderDoesNotSupportPinVerification);
    }
    checkLengths(minLength, maxLength);
    if (pinPosition > kMaxPinParameter) {
        raise<ParameterException>(kSource, MessageId::InvalidPinPosition);
    }
    // Worked out before the command is built, so the unsupported binary format raises without
    // anything being sent.
    const unsigned char control = controlByte(pinFormat);
    int32_t insertion = pinPosition + kInsertionOffset;
    // Block format on this manufacturer's terminals counts one further: position 0 gives 7 instead
    // of 6.
    if (pinFormat == kPinFormatBlock && getCardReaderManufacturer() == kManufacturerKobil) {
        ++insertion;
    }
    const ByteArray display = displayObject(displayText);
    // The 4 are tag 52, its length byte, the control byte and the insertion byte. A template of 5
    // bytes with the text "PIN" (5 bytes as an object) gives 5 + 5 + 4 = 14, and the length behind
    // tag 52 is 5 + 2 = 7.
    const uint32_t lc = commandTemplate.size() + display.size() + 4;
    checkFits(lc);
    ByteArray command = ByteArray::fromHex("20180100");
    command.append(static_cast<unsigned char>(lc));
    command.append(kTagCommandToPerform);
    command.append(static_cast<unsigned char>(commandTemplate.size() + 2));
    command.append(control);
    command.append(static_cast<unsigned char>(insertion));
    command.append(commandTemplate);
    // Follows as an object of its own, outside the length of tag 52 but counted in Lc.
    command.append(display);
    return sendKeypadCommand(command, "CtApiCardReader::verifyPinClass2AndUp", false);
}

// Builds the PIN change command in the same layout as verifyPinClass2AndUp, with two insertion
// bytes, one for the old and one for the new PIN.
CardResponse
CtApiCardReader::modifyPinClass2AndUp(const ByteArray& commandTemplate, unsigned char minLength,
                                      unsigned char maxLength, unsigned char oldPinPosition,
                                      unsigned char newPinPosition, int32_t pinFormat,
                                      const std::string& displayText, int32_t /*messageIndex1*/,
                                      int32_t /*messageIndex2*/, int32_t /*messageIndex3*/)
{
    if (!hasKeypad()) {
        raise<NotSupportedException>(kSource, MessageId::CardReaderDoesNotSupportPinModification);
    }
    checkLengths(minLength, maxLength);
    const unsigned char control = controlByte(pinFormat);
    const bool kobilBlock =
        pinFormat == kPinFormatBlock && getCardReaderManufacturer() == kManufacturerKobil;
    // Positions are signed bytes on the wire: a negative one means "none".
    const auto insertion = [kobilBlock](unsigned char position) {
        // 0xFF is -1 as a signed byte and gives 0. The offset is left out here, since adding it
        // would turn "none" into a real position.
        if (static_cast<signed char>(position) < 0) {
            return 0;
        }
        // Position 5 gives 11, or 12 for the block format case above.
        const int32_t value = position + kInsertionOffset;
        return kobilBlock ? value + 1 : value;
    };
    const ByteArray display = displayObject(displayText);
    // One more than for verification, because of the second insertion byte: a 5-byte template with
    // the text "PIN" gives 5 + 5 + 5 = 15, and the length behind tag 52 is 5 + 3 = 8.
    const uint32_t lc = commandTemplate.size() + display.size() + 5;
    checkFits(lc);
    ByteArray command = ByteArray::fromHex("20190100");
    command.append(static_cast<unsigned char>(lc));
    command.append(kTagCommandToPerform);
    command.append(static_cast<unsigned char>(commandTemplate.size() + 3));
    command.append(control);
    command.append(static_cast<unsigned char>(insertion(oldPinPosition)));
    command.append(static_cast<unsigned char>(insertion(newPinPosition)));
    command.append(commandTemplate);
    command.append(display);
    // The true makes two new PINs that differ raise an exception instead of coming back as a
    // status.
    return sendKeypadCommand(command, "CtApiCardReader::modifyPinClass2AndUp", true);
}

} // namespace SecurityApi
