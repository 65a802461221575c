/*
 * Answers the requests of a reader driver from a card model, a scripted keypad and, for some
 * profiles, a Secoder model. Requests enter through handle(), which takes the lock and dispatches;
 * control codes go on to control(), card commands to transmit(). A PIN entry runs either in one
 * step or as start, key polls and finish, and both ways end in enter(), which puts the scripted
 * PINs into the command and sends it to the card. The private methods take no lock themselves, so
 * they may run only while the caller holds it.
 */
#include "pcscdriver/EmulatedReader.h"

#include <ifdhandler.h>
#include <reader.h>

#include <algorithm>

namespace PcscDriver {

namespace {

constexpr uint16_t kTimeout = 0x6400;
constexpr uint16_t kCancelled = 0x6401;
constexpr uint8_t kKeyNone = 0x00;
constexpr uint8_t kKeyDigit = 0x2B;
constexpr uint8_t kKeyEnter = 0x0D;
constexpr uint8_t kKeyCancel = 0x1B;
constexpr uint8_t kKeyTimeout = 0x40;
// Counts the six leading bytes and the length byte at index 6; the PIN structure begins at index
// 7.
constexpr size_t kTunnelHeader = 7;

Bytes statusWord(uint16_t sw)
{
    return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw & 0xFF)};
}

// One feature entry: tag, length 4, then the code with its high byte first. Code 0x12345678 gives
// tag 04 12 34 56 78.
void appendCode(Bytes& out, uint8_t tag, uint32_t code)
{
    out.push_back(tag);
    out.push_back(4);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(code >> shift));
    }
}

} // namespace

// The profile is kept by reference, so it must outlive the reader.
EmulatedReader::EmulatedReader(const ReaderProfile& profile) : profile_(profile)
{
    if (profile_.secoder) {
        secoder_.emplace(*profile_.secoder);
    }
}

bool EmulatedReader::withSecoder(const std::function<void(SecoderSim::SecoderModel&)>& use)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!secoder_) {
        return false;
    }
    // The callback runs with the mutex held, and std::mutex is not recursive: it must not call a
    // public method that locks this reader again.
    use(*secoder_);
    return true;
}

Bytes EmulatedReader::secoderCommand(const Bytes& command)
{
    if (!secoder_) {
        return statusWord(0x6D00);
    }
    // The card goes in as a raw pointer that the slot still owns, or null when the slot is empty.
    return secoder_->answer(command, slot_.isCardPresent() ? slot_.card().get() : nullptr);
}

void EmulatedReader::insert(std::shared_ptr<CardSim::SimulatedCard> card)
{
    std::lock_guard<std::mutex> lock(mutex_);
    slot_.insert(std::move(card));
}

std::shared_ptr<CardSim::SimulatedCard> EmulatedReader::remove()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slot_.isCardPresent() ? slot_.remove() : nullptr;
}

void EmulatedReader::scriptKeypad(KeypadEntry entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keypad_.push_back(std::move(entry));
}

void EmulatedReader::keepKeysSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    silentKeys_ = silent;
}

void EmulatedReader::scriptKeys(std::vector<uint8_t> keys)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty list still counts as a script: the next start then queues no keys, and its polls
    // answer with the time-out key.
    scriptedKeys_ = std::move(keys);
}

std::vector<Bytes> EmulatedReader::structures() const
{
    // The log is copied under the lock, so a caller can read its copy while the driver side goes
    // on adding entries.
    std::lock_guard<std::mutex> lock(mutex_);
    return structures_;
}

std::vector<uint32_t> EmulatedReader::controlCodes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return controlCodes_;
}

std::vector<Bytes> EmulatedReader::keypadCommands() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return keypadCommands_;
}

// Needs a card in the slot, as it dereferences it unchecked; the power-up branch of handle() makes
// sure of that first.
Bytes EmulatedReader::atr() const
{
    const Bytes atr = slot_.card()->atr();
    if (!profile_.t0Only) {
        return atr;
    }
    // 3B 80 80 01 <history> offers T=1; without interface bytes only T=0.
    Bytes history(atr.begin() + std::min<size_t>(4, atr.size()), atr.end());
    // The count goes into the low half of the second byte, hence at most 15, and its high half
    // stays 0 to announce no interface bytes. An ATR of 9 bytes leaves 5 after the first four,
    // giving 3B 05 and those 5 bytes.
    history.resize(std::min<size_t>(history.size(), 15));
    Bytes out = {0x3B, static_cast<uint8_t>(history.size())};
    out.insert(out.end(), history.begin(), history.end());
    return out;
}

// The return value is the IFD code, and card or reader data travel apart from it in the answer.
// The answer is emptied first, so a refused request carries no bytes of an earlier one.
int32_t EmulatedReader::handle(Op op, uint32_t arg, const Bytes& payload, Bytes& answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answer.clear();
    switch (op) {
    case Op::Hello:
        return IFD_SUCCESS;
    case Op::Presence:
        return slot_.isCardPresent() ? IFD_ICC_PRESENT : IFD_ICC_NOT_PRESENT;
    case Op::Power:
        // Powering down succeeds with or without a card and leaves the model untouched. Every
        // other action counts as power-up or reset and needs a card.
        if (arg == IFD_POWER_DOWN) {
            return IFD_SUCCESS;
        }
        if (!slot_.isCardPresent()) {
            return IFD_ERROR_POWER_ACTION;
        }
        slot_.card()->reset();
        answer = atr();
        return IFD_SUCCESS;
    case Op::SetProtocol:
        if (arg == SCARD_PROTOCOL_T0 || (arg == SCARD_PROTOCOL_T1 && !profile_.t0Only)) {
            return IFD_SUCCESS;
        }
        return IFD_PROTOCOL_NOT_SUPPORTED;
    case Op::Transmit:
        if (!slot_.isCardPresent()) {
            return IFD_ICC_NOT_PRESENT;
        }
        answer = transmit(payload);
        return IFD_SUCCESS;
    case Op::Control:
        return control(arg, payload, answer);
    }
    return IFD_NOT_SUPPORTED;
}

// Sends the same controlCodeOf() values that control() compares with, so a client that returns a
// code from this list is recognised.
Bytes EmulatedReader::featureList() const
{
    Bytes list;
    for (const uint8_t tag : profile_.features) {
        appendCode(list, tag, controlCodeOf(tag));
    }
    return list;
}

int32_t EmulatedReader::control(uint32_t code, const Bytes& input, Bytes& answer)
{
    // Logged before any check, so refused codes appear in the log too.
    controlCodes_.push_back(code);
    if (code == CM_IOCTL_GET_FEATURE_REQUEST) {
        answer = featureList();
        return IFD_SUCCESS;
    }
    // The low byte alone does not identify a feature. The whole code is rebuilt from it and
    // compared, so a code that shares only that byte is refused, as is a feature the profile does
    // not list.
    const auto tag = static_cast<uint8_t>(code & 0xFF);
    if (code != controlCodeOf(tag) || !profile_.lists(tag)) {
        return IFD_ERROR_NOT_SUPPORTED;
    }
    // Only the properties and the key polls work without a card. A finish refused here leaves the
    // pending entry in place.
    if (!slot_.isCardPresent() && tag != kIfdPinProperties && tag != kGetKeyPressed) {
        return IFD_ICC_NOT_PRESENT;
    }
    switch (tag) {
    case kIfdPinProperties: {
        const uint16_t layout = profile_.lcdLayout.value_or(0);
        // wLcdLayout, bEntryValidationCondition, bTimeOut2.
        answer = {static_cast<uint8_t>(layout & 0xFF), static_cast<uint8_t>(layout >> 8), 0x07,
                  0x00};
        return IFD_SUCCESS;
    }
    case kMctReaderDirect:
        answer = terminalCommand(input);
        return IFD_SUCCESS;
    case kVerifyPinDirect:
    case kModifyPinDirect: {
        // Logged before parsing, so a malformed structure can be inspected as well. A parse
        // failure returns before nextEntry() and uses up no keypad entry.
        structures_.push_back(input);
        const auto structure = tag == kVerifyPinDirect ? PinStructure::parseVerify(input)
                                                       : PinStructure::parseModify(input);
        if (!structure) {
            return IFD_COMMUNICATION_ERROR;
        }
        answer = enter(*structure, nextEntry());
        return IFD_SUCCESS;
    }
    case kVerifyPinStart:
    case kModifyPinStart: {
        structures_.push_back(input);
        const auto structure = tag == kVerifyPinStart ? PinStructure::parseVerify(input)
                                                      : PinStructure::parseModify(input);
        if (!structure) {
            return IFD_COMMUNICATION_ERROR;
        }
        // The keypad entry is taken at the start, not at the finish, so that the polled keys and
        // the final result come from the same entry. A second start replaces the pending one and
        // takes a further entry.
        pending_ = Pending{*structure, nextEntry()};
        startKeyPhases(pending_->structure, pending_->entry);
        return IFD_SUCCESS;
    }
    case kGetKeyPressed:
        if (silentKeys_) {
            // The queued keys stay where they are and are reported once silence is switched off.
            answer = {kKeyNone};
        } else if (keys_.empty()) {
            // A phase the reader does not run ends at its time-out.
            answer = {kKeyTimeout};
        } else {
            answer = {keys_.front()};
            keys_.pop_front();
        }
        return IFD_SUCCESS;
    case kVerifyPinFinish:
    case kModifyPinFinish: {
        // A finish must follow a start of its own kind. A mismatch leaves the pending entry for
        // the right finish.
        if (!pending_ || pending_->structure.modify != (tag == kModifyPinFinish)) {
            return IFD_COMMUNICATION_ERROR;
        }
        // Copied before the reset, which would destroy the structure and entry that enter() still
        // needs. After it, a repeated finish fails.
        const Pending pending = *pending_;
        pending_.reset();
        keys_.clear();
        answer = enter(pending.structure, pending.entry);
        return IFD_SUCCESS;
    }
    default:
        return IFD_ERROR_NOT_SUPPORTED;
    }
}

// Each PIN entry uses up one scripted entry, in order. Null means the script has run out, which
// enter() reports as a time-out.
std::optional<KeypadEntry> EmulatedReader::nextEntry()
{
    if (keypad_.empty()) {
        return std::nullopt;
    }
    KeypadEntry entry = keypad_.front();
    keypad_.pop_front();
    return entry;
}

// Fills the queue that the key polls empty. For a change with the current PIN 1234 and the
// confirmed new PIN 56789 it holds 00, four 2B, 0D, then twice 00, five 2B, 0D.
void EmulatedReader::startKeyPhases(const PinStructure& structure,
                                    const std::optional<KeypadEntry>& entry)
{
    keys_.clear();
    if (scriptedKeys_) {
        keys_.assign(scriptedKeys_->begin(), scriptedKeys_->end());
        // A key script serves one start only; the next one derives its keys from the keypad entry
        // again.
        scriptedKeys_.reset();
        return;
    }
    // Only time-out and cancel cut the key sequence short. Any other reader status, such as 64 02,
    // still plays the full phases, and enter() reports it at the end.
    if (!entry || entry->readerStatus == kTimeout) {
        keys_.push_back(kKeyTimeout);
        return;
    }
    if (entry->readerStatus == kCancelled) {
        keys_.push_back(kKeyCancel);
        return;
    }
    std::vector<const std::string*> phases;
    if (!structure.modify || structure.currentPinTyped()) {
        phases.push_back(&entry->pin);
    }
    if (structure.modify) {
        phases.push_back(&entry->newPin);
        if (structure.newPinConfirmed()) {
            phases.push_back(&entry->newPin);
        }
    }
    for (const std::string* pin : phases) {
        keys_.push_back(kKeyNone);
        keys_.insert(keys_.end(), pin->size(), kKeyDigit);
        keys_.push_back(kKeyEnter);
    }
}

// The first obstacle decides the result: no entry, a scripted reader status, a PIN too short, then
// a structure that cannot take the PIN. Only past all of these does the card see a command, and
// callers must have checked that a card is present.
Bytes EmulatedReader::enter(const PinStructure& structure, const std::optional<KeypadEntry>& entry)
{
    if (!entry) {
        return statusWord(kTimeout);
    }
    if (entry->readerStatus != 0) {
        return statusWord(entry->readerStatus);
    }
    // The keypad takes no more digits than the maximum, and Enter only
    // after the minimum.
    const auto typed = [&](const std::string& pin) -> std::optional<std::string> {
        // With a minimum of 4 and a maximum of 6, 123 is never completed and ends as a time-out,
        // while 12345678 becomes 123456.
        if (pin.size() < structure.minDigits) {
            return std::nullopt;
        }
        return pin.substr(0, structure.maxDigits);
    };
    const auto current = typed(entry->pin);
    // A verification gets an empty new PIN here, so the check on it below passes.
    const auto fresh = structure.modify ? typed(entry->newPin) : std::optional<std::string>("");
    if ((!structure.modify || structure.currentPinTyped()) && !current) {
        return statusWord(kTimeout);
    }
    if (!fresh) {
        return statusWord(kTimeout);
    }
    const auto command =
        insertPins(structure, current.value_or(""), *fresh, profile_.digitsAtInsertionOffset);
    if (!command) {
        return statusWord(0x6B80);
    }
    keypadCommands_.push_back(*command);
    return slot_.card()->transmit(*command).bytes();
}

Bytes EmulatedReader::transmit(const Bytes& command)
{
    // Tested before the Secoder and the card, so a command with this prefix does not reach the
    // card unchanged.
    if (profile_.tunnel && command.size() >= 2 && command[0] == 0xFF && command[1] == 0x91) {
        return tunnel(command);
    }
    // A Secoder sees the card commands on their way.
    if (secoder_) {
        return secoder_->toCard(*slot_.card(), command);
    }
    return slot_.card()->transmit(command).bytes();
}

Bytes EmulatedReader::tunnel(const Bytes& command)
{
    // FF 91 <INS low nibble> P2 ...: a Secoder command of the reader.
    const uint8_t function = command.size() > 2 ? command[2] : 0xFF;
    // Missing bytes read as FF, which matches neither PIN function, so a command of two or three
    // bytes falls through to the Secoder path.
    const uint8_t p2 = command.size() > 3 ? command[3] : 0xFF;
    if ((function == 0x00 || function == 0x01) && p2 == 0x01) {
        // 00 01: verify, 01 01: change, each with LL and the structure.
        if (command.size() < kTunnelHeader || command[6] != command.size() - kTunnelHeader) {
            return statusWord(0x6700);
        }
        const Bytes body(command.begin() + kTunnelHeader, command.end());
        structures_.push_back(body);
        const auto structure =
            function == 0x00 ? PinStructure::parseVerify(body) : PinStructure::parseModify(body);
        if (!structure) {
            return statusWord(0x6B80);
        }
        return enter(*structure, nextEntry());
    }
    // FF 91 <low half of INS> P2 ...: the Secoder command 20 7x 00 P2 ...
    Bytes secoder = command;
    secoder[0] = 0x20;
    // FF 91 03 05 becomes 20 73 00 05: the function moves into the second byte, and P2 and what
    // follows stay in place.
    secoder[1] = static_cast<uint8_t>(0x70 | (function & 0x0F));
    if (secoder.size() > 2) {
        secoder[2] = 0x00;
    }
    return secoderCommand(secoder);
}

Bytes EmulatedReader::terminalCommand(const Bytes& command)
{
    // Second bytes 70 to 7F belong to the Secoder model, which shares this path with the tunnel.
    if (command.size() >= 2 && command[0] == 0x20 && (command[1] & 0xF0) == 0x70) {
        return secoderCommand(command);
    }
    // CT-BCS GET STATUS (20 13 00 46: manufacturer, 20 13 00 81: units).
    if (command.size() >= 4 && command[0] == 0x20 && command[1] == 0x13 && command[2] == 0x00) {
        Bytes out;
        if (command[3] == 0x46) {
            out.push_back(0x46);
            out.push_back(static_cast<uint8_t>(profile_.manufacturerData.size()));
            out.insert(out.end(), profile_.manufacturerData.begin(),
                       profile_.manufacturerData.end());
        } else if (command[3] == 0x81) {
            out = {0x81, 0x02, 0x01, 0x50};
        } else {
            return statusWord(0x6A00);
        }
        // Both known status requests end with 90 00; an unknown one has already returned 6A 00.
        out.push_back(0x90);
        out.push_back(0x00);
        return out;
    }
    return statusWord(0x6D00);
}

} // namespace PcscDriver
