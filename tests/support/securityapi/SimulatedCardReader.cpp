/*
 * Plays the part of a card reader in-process: it opens, keeps a card session, and turns commands
 * and scripted keypad entries into answers or exceptions. Card commands, including those built
 * from a typed PIN, meet in exchange, which opens the reader, checks the session, and then answers
 * from a script or passes the command to the card, through the Secoder model if one is attached.
 * Terminal commands take a separate path that does not check the session. Scripted answers and
 * keypad outcomes are queued beforehand and used up one at a time. The rig at the end ties one
 * slot, one logger and one reader together.
 */
#include "support/SimulatedCardReader.h"

#include "CardCommon/CardApduTrace.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Messages/Messages.h"

#include <gtest/gtest.h>

#include <utility>

using namespace SecurityApi;

namespace ZsTest {

namespace {

constexpr ErrorSource kSource{"SimulatedCardReader"};
// Class, instruction and two parameter bytes. The PIN methods keep only these from the template
// and build the length byte and data anew.
constexpr uint32_t kHeaderBytes = 4;
constexpr int32_t kFormatAscii = 2;
constexpr int32_t kFormatPinBlock = 3;
using namespace SecurityApi::StatusWords;

CardSim::Bytes toBytes(const ByteArray& bytes)
{
    return CardSim::Bytes(bytes.get(), bytes.get() + bytes.size());
}

// What a reader's driver reports when the slot is empty or the card was
// taken away since it was connected.
[[noreturn]] void throwNoCard(SourceLine where = SourceLine::current())
{
    raise<InitMediaException>({kSource, where}, MessageId::NoChipcardInserted);
}

} // namespace

// The base class is initialised before the members, so options.name is read before options is
// moved from.
SimulatedCardReader::SimulatedCardReader(CardSim::CardSlot& slot, Options options,
                                         const CallBackContainer& callbacks)
    : AbstractCardReader(options.name, callbacks), slot_(slot), options_(std::move(options))
{
}

// The open count rises only on a change from closed to open, so repeated calls are free, while a
// call after ctExit counts as another opening.
bool SimulatedCardReader::initializeOnce()
{
    if (!isInitialised()) {
        ctExit();
        ++opens_;
        setInitialised(true);
        evaluateCardReader();
    }
    return isInitialised();
}

// Dropping the session makes the next card command connect afresh. Queued scripts, recorded
// message indices and the open count survive closing.
void SimulatedCardReader::ctExit()
{
    session_.reset();
    setInitialised(false);
}

void SimulatedCardReader::evaluateCardReader()
{
    setManufacturer(options_.manufacturer);
    detectFunctionalUnits();
}

void SimulatedCardReader::detectFunctionalUnits()
{
    setKeypad(options_.keypad);
    setDisplay(options_.display);
}

void SimulatedCardReader::connect()
{
    if (!slot_.isCardPresent()) {
        // Forgetting the old session lets a later command connect by itself once a card is there,
        // instead of being measured against an outdated count.
        session_.reset();
        throwNoCard();
    }
    session_ = slot_.changes();
}

// Without a session the first command connects implicitly. With one, a differing count raises and
// leaves session_ as it was: connected at count 3, every command fails once the slot reports
// another value, until a reset or a reopening takes the new count.
void SimulatedCardReader::checkSession()
{
    if (!session_) {
        connect();
    } else if (!slot_.isCardPresent() || *session_ != slot_.changes()) {
        throwNoCard();
    }
}

void SimulatedCardReader::resetCard()
{
    // Connecting first raises on an empty slot before card() is dereferenced, and accepts a card
    // exchanged since the last session.
    connect();
    slot_.card()->reset();
}

CardResponse SimulatedCardReader::terminalAnswer(uint16_t statusWord) const
{
    const ByteArray bytes(static_cast<int32_t>(statusWord), 2, false);
    // Origin 1 marks the reader as the source of the answer; exchange uses 0 for answers from the
    // card.
    return CardResponse(bytes, 1);
}

CardResponse SimulatedCardReader::exchange(const ByteArray& command, const std::string& caller)
{
    initializeOnce();
    // This runs before the scripted answers are searched, so even those need a card and a valid
    // session.
    checkSession();
    logDebug(caller + " command: " + CardApduTrace::describeCommand(command));
    for (auto it = readerAnswers_.begin(); it != readerAnswers_.end(); ++it) {
        // The size test keeps subArray within a command shorter than the prefix. The first match
        // in scripting order wins.
        if (command.size() >= it->prefix.size() &&
            command.subArray(0, it->prefix.size()) == it->prefix) {
            const CardResponse response = terminalAnswer(it->statusWord);
            // Each scripted answer serves once. Erasing invalidates the iterator, so the status
            // word is read before it and the loop is left right after.
            readerAnswers_.erase(it);
            logDebug(caller + " reader answer: " + response.getBytes().toHexString());
            return response;
        }
    }
    // A Secoder sees the card commands on their way.
    const CardSim::Bytes answer = secoder_ ? secoder_->toCard(*slot_.card(), toBytes(command))
                                           : slot_.card()->transmit(toBytes(command)).bytes();
    CardResponse response(ByteArray(answer.data(), static_cast<uint32_t>(answer.size())), 0);
    logDebug(caller + " answer: " + CardApduTrace::describeResponse(command, response));
    return response;
}

CardResponse SimulatedCardReader::sendCardCommand(const ByteArray& command,
                                                  const std::string& caller)
{
    return exchange(command, caller);
}

// The order of the branches matters: ICC reset, request and status and the Secoder commands are
// handled first, so they do not use up a queued terminal status. The destination is ignored.
CardResponse SimulatedCardReader::sendRawTerminalCommand(unsigned char /*destination*/,
                                                         const ByteArray& command,
                                                         const std::string& caller)
{
    initializeOnce();
    logDebug(caller + " terminal command: " + CardApduTrace::describeCommand(command));
    if (command == CardBaseFunctions::resetIcc1Apdu() ||
        command == CardBaseFunctions::requestIcc1Apdu()) {
        if (!slot_.isCardPresent()) {
            // An empty slot is reported here as a status word, not as an exception as in
            // resetCard.
            return terminalAnswer(kKeypadTimeout);
        }
        // Taking the current count starts a new session, so card commands work again after an
        // exchange of cards.
        session_ = slot_.changes();
        CardSim::Bytes answer = slot_.card()->reset();
        answer.push_back(0x90);
        answer.push_back(0x00);
        return CardResponse(ByteArray(answer.data(), static_cast<uint32_t>(answer.size())), 1);
    }
    if (command == CardBaseFunctions::getStatusIcc1Apdu()) {
        // Both answers end in 9000; only the third byte differs, 05 with a card and 00 without.
        const ByteArray answer =
            ByteArray::fromHex(slot_.isCardPresent() ? "8001059000" : "8001009000");
        return CardResponse(answer, 1);
    }
    // The mask keeps the high half of the instruction: 73 gives 70 and matches, 80 does not. The
    // size test must come first, as two bytes are read.
    if (secoder_ && command.size() >= 2 && command.at(0) == 0x20 &&
        (command.at(1) & 0xF0) == 0x70) {
        const CardSim::Bytes answer =
            secoder_->answer(CardSim::Bytes(command.get(), command.get() + command.size()),
                             slot_.isCardPresent() ? slot_.card().get() : nullptr);
        const CardResponse response(ByteArray(answer.data(), static_cast<uint32_t>(answer.size()),
                                              CardApduTrace::hidesResponseData(command)),
                                    1);
        logDebug(caller +
                 " terminal answer: " + CardApduTrace::describeResponse(command, response));
        return response;
    }
    if (!terminalAnswers_.empty()) {
        const uint16_t statusWord = terminalAnswers_.front();
        terminalAnswers_.pop_front();
        return terminalAnswer(statusWord);
    }
    return terminalAnswer(kOk);
}

CardResponse SimulatedCardReader::sendTerminalCommand(const ByteArray& command,
                                                      const std::string& caller)
{
    const CardResponse response = sendRawTerminalCommand(0x01, command, caller);
    if (!response.hasStatusWord()) {
        raise<ParameterException>(kSource, MessageId::ReturnCodeResponseMessageMissing);
    }
    return response;
}

// Returns only for terminal status 0; every other outcome ends in an exception.
KeypadOutcome SimulatedCardReader::nextKeypad(bool change)
{
    if (keypad_.empty()) {
        ADD_FAILURE() << "PIN entry on the keypad without a scripted outcome";
        // An unscripted entry fails the test, and the exception then ends the operation, since
        // there is no outcome to return.
        raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
    }
    KeypadOutcome outcome = std::move(keypad_.front());
    // Removed before the status is examined, so an outcome that raises is used up too.
    keypad_.pop_front();
    switch (outcome.terminalStatus) {
    case 0:
        return outcome;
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
    // Only a PIN change can end this way; in a verification the same status falls through to the
    // missing-card exception, like any status not listed above.
    if (change && outcome.terminalStatus == kNewPinsDiffer) {
        raise<NewPinNotWellDefinedException>(kSource, MessageId::NewPinNotUnique);
    }
    throwNoCard();
}

ByteArray SimulatedCardReader::pinField(const std::string& pin, int32_t pinFormat) const
{
    if (pinFormat == kFormatPinBlock) {
        return CardBaseFunctions::format2PinBlock(pin);
    }
    ByteArray field(pin.data(), static_cast<uint32_t>(pin.size()), true);
    if (pinFormat != kFormatAscii) {
        // An unexpected format marks the test as failed, but the ASCII field is still returned and
        // the command goes on.
        ADD_FAILURE() << "PIN format " << pinFormat << " is typed as ASCII here";
    }
    return field;
}

CardResponse
SimulatedCardReader::verifyPinClass2AndUp(const ByteArray& commandTemplate, unsigned char minLength,
                                          unsigned char maxLength, unsigned char /*pinPosition*/,
                                          int32_t pinFormat, const std::string& /*displayText*/,
                                          int32_t messageIndex)
{
    initializeOnce();
    // Recorded before the outcome is known, so cancelled or timed-out entries are listed as well.
    messageIndices_.push_back({messageIndex});
    const KeypadOutcome outcome = nextKeypad(false);
    // Counts the typed characters, not the encoded field, and raises before any command reaches
    // the card.
    if (outcome.pin.size() < minLength || outcome.pin.size() > maxLength) {
        raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
    }
    ByteArray command = commandTemplate.subArray(0, kHeaderBytes);
    // Set before the PIN is appended, so the flag is in place when the secret arrives.
    command.setSensitive();
    const ByteArray field = pinField(outcome.pin, pinFormat);
    // The length follows the encoded field: "13572468" in ASCII gives 08 and then 31 33 35 37 32
    // 34 36 38.
    command.append(static_cast<unsigned char>(field.size()));
    command.append(field);
    return exchange(command, "verifyPinClass2AndUp");
}

CardResponse
SimulatedCardReader::modifyPinClass2AndUp(const ByteArray& commandTemplate, unsigned char minLength,
                                          unsigned char maxLength, unsigned char /*oldPinPosition*/,
                                          unsigned char /*newPinPosition*/, int32_t pinFormat,
                                          const std::string& /*displayText*/, int32_t messageIndex1,
                                          int32_t messageIndex2, int32_t messageIndex3)
{
    initializeOnce();
    messageIndices_.push_back({messageIndex1, messageIndex2, messageIndex3});
    const KeypadOutcome outcome = nextKeypad(true);
    // Old and new PIN must both fit the same limits, or nothing is sent.
    for (const std::string* pin : {&outcome.pin, &outcome.newPin}) {
        if (pin->size() < minLength || pin->size() > maxLength) {
            raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
        }
    }
    ByteArray command = commandTemplate.subArray(0, kHeaderBytes);
    command.setSensitive();
    ByteArray fields = pinField(outcome.pin, pinFormat);
    // The old PIN comes first and one length byte covers both: two eight-digit ASCII PINs give 10
    // hexadecimal, then 16 bytes.
    fields.append(pinField(outcome.newPin, pinFormat));
    command.append(static_cast<unsigned char>(fields.size()));
    command.append(fields);
    return exchange(command, "modifyPinClass2AndUp");
}

// The reader keeps a reference to slot_, so a handle obtained from the rig must not be used after
// the rig is gone.
SimulatedCardRig::SimulatedCardRig(SimulatedCardReader::Options options)
    : logger_(makeHeapObject<RecordingLogger>()),
      reader_(makeHeapObject<SimulatedCardReader>(slot_, std::move(options)))
{
    reader_->setLogger(logger_);
}

void SimulatedCardRig::insert(std::shared_ptr<CardSim::SimulatedCard> card)
{
    slot_.insert(std::move(card));
}

} // namespace ZsTest
