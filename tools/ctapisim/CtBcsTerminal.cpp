/*
 * Plays a card terminal: it answers terminal commands itself and passes card commands on to the
 * card in its slot. A terminal command is recorded, compared with the scripted answers and then
 * dispatched by its instruction byte. Activating a card stores the slot's change count in
 * session_, and the card can be reached only while the two numbers agree, so a changed slot needs
 * a new reset or request. PIN entry takes the next scripted keypad entry, writes its PIN into a
 * card command and sends that to the card.
 */
#include "ctapisim/CtBcsTerminal.h"

#include <algorithm>

namespace CtApiSim {

namespace {

constexpr uint8_t kClaTerminal = 0x20;
constexpr uint8_t kInsResetAlternative = 0x10;
constexpr uint8_t kInsReset = 0x11;
constexpr uint8_t kInsRequest = 0x12;
constexpr uint8_t kInsGetStatus = 0x13;
constexpr uint8_t kInsVerify = 0x18;
constexpr uint8_t kInsModify = 0x19;
constexpr uint8_t kUnitCard = 0x01;
constexpr uint8_t kTagCommandToPerform = 0x52;
constexpr uint8_t kControlBcd = 0x00;
constexpr uint8_t kControlAscii = 0x01;
constexpr uint8_t kControlBlock = 0x02;
// Insertion positions count the command's bytes from 1, so the data field
// begins at 6.
constexpr size_t kFirstDataPosition = 6;
// An index counted from 0, unlike the insertion positions: Lc is at index 4, and position 6 is
// index 5, right after it.
constexpr size_t kLcIndex = 4;
constexpr size_t kPinBlock = 8;

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kCardAlreadyActive = 0x6201;
constexpr uint16_t kNoCardRequested = 0x6200;
constexpr uint16_t kResetFailed = 0x6400;
constexpr uint16_t kKeypadTimeout = 0x6400;
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint16_t kWrongParameters = 0x6A00;
constexpr uint16_t kInsNotSupported = 0x6D00;
constexpr uint16_t kClaNotSupported = 0x6E00;

// Appends the status word to the data, high byte first, so 0x6A80 becomes 6A 80. Unit 1 marks the
// answer as the terminal's own; cardCommand uses 0 for the card's.
Answer status(uint16_t statusWord, Bytes data = {})
{
    data.push_back(static_cast<uint8_t>(statusWord >> 8));
    data.push_back(static_cast<uint8_t>(statusWord & 0xFF));
    return Answer{std::move(data), 1};
}

Bytes packedDigits(const std::string& pin)
{
    // Starting from FF leaves F as the filler of an odd last digit: "12345" becomes 12 34 5F. The
    // PIN must consist of decimal digits.
    Bytes out((pin.size() + 1) / 2, 0xFF);
    for (size_t i = 0; i < pin.size(); ++i) {
        const auto digit = static_cast<uint8_t>(pin[i] - '0');
        uint8_t& target = out[i / 2];
        target = (i % 2 == 0) ? static_cast<uint8_t>((digit << 4) | (target & 0x0F))
                              : static_cast<uint8_t>((target & 0xF0) | digit);
    }
    return out;
}

// The PIN as the control byte's coding asks: BCD, ASCII or a format-2 block.
Bytes pinField(const std::string& pin, uint8_t control)
{
    switch (control & 0x03) {
    case kControlBcd:
        return packedDigits(pin);
    case kControlAscii:
        return Bytes(pin.begin(), pin.end());
    case kControlBlock: {
        Bytes block(kPinBlock, 0xFF);
        // The high half is the format, the low half the digit count: "1234" gives 24 12 34 FF FF
        // FF FF FF. Fourteen digits fill the seven bytes left, hence the cut.
        block[0] = static_cast<uint8_t>(0x20 | std::min<size_t>(pin.size(), 14));
        const Bytes digits = packedDigits(pin.substr(0, 14));
        std::copy(digits.begin(), digits.end(), block.begin() + 1);
        return block;
    }
    default:
        return {};
    }
}

// Writes the field into the command at a position counted from 1, growing
// the command as needed. False when the position lies in the header.
bool insertAt(Bytes& command, size_t position, const Bytes& field)
{
    if (position < kFirstDataPosition) {
        return false;
    }
    const size_t index = position - 1;
    // A four-byte header with a four-byte PIN at position 6 grows to nine bytes. The gap at index
    // 4 is zero until keypadCommand writes Lc.
    if (command.size() < index + field.size()) {
        command.resize(index + field.size(), 0x00);
    }
    std::copy(field.begin(), field.end(), command.begin() + static_cast<ptrdiff_t>(index));
    return true;
}

} // namespace

void CtBcsTerminal::close()
{
    open_ = false;
    // Forgets the activation, so card commands after reopening need a reset or request first.
    session_.reset();
}

std::optional<uint16_t> CtBcsTerminal::cardUnreachable() const
{
    if (!slot_.isCardPresent()) {
        return kNoCard;
    }
    // An empty session_ means no activation yet; a different count means the slot changed since.
    if (!session_ || *session_ != slot_.changes()) {
        return kCardNotActivated;
    }
    return std::nullopt;
}

Answer CtBcsTerminal::cardCommand(const Bytes& command)
{
    if (const auto refusal = cardUnreachable()) {
        return status(*refusal);
    }
    return Answer{slot_.card()->transmit(command).bytes(), 0};
}

Answer CtBcsTerminal::resetCard(bool returnAtr)
{
    if (!slot_.isCardPresent()) {
        session_.reset();
        return status(kResetFailed);
    }
    Bytes atr = slot_.card()->reset();
    // Ties the activation to the slot as it is now; cardUnreachable compares against this number.
    session_ = slot_.changes();
    return status(kOk, returnAtr ? std::move(atr) : Bytes());
}

Answer CtBcsTerminal::requestCard(bool returnAtr)
{
    // There is no waiting for a card: an empty slot is answered at once, and with another status
    // than resetCard gives.
    if (!slot_.isCardPresent()) {
        return status(kNoCardRequested);
    }
    // An active card is left as it is, neither reset nor asked for its ATR.
    if (session_ && *session_ == slot_.changes()) {
        return status(kCardAlreadyActive);
    }
    return resetCard(returnAtr);
}

Answer CtBcsTerminal::getStatus(uint8_t unit, uint8_t object) const
{
    if (unit == 0x00 && object == 0x81) {
        Bytes units = {0x81, 0x00, 0x01};
        if (options_.keypad) {
            units.push_back(0x50);
        }
        if (options_.display) {
            units.push_back(0x40);
        }
        // The length leaves out the tag and itself: with a keypad and no display the data is 81 02
        // 01 50.
        units[1] = static_cast<uint8_t>(units.size() - 2);
        return status(kOk, units);
    }
    if (unit == 0x00 && object == 0x46) {
        return status(kOk, options_.manufacturer);
    }
    if (unit == kUnitCard && object == 0x80) {
        uint8_t state = 0x00;
        if (slot_.isCardPresent()) {
            state = (session_ && *session_ == slot_.changes()) ? 0x05 : 0x01;
        }
        return status(kOk, {0x80, 0x01, state});
    }
    return status(kWrongParameters);
}

Answer CtBcsTerminal::keypadCommand(const Bytes& command, bool change)
{
    // 20 18|19 01 00 Lc 52 L control position(s) command-to-perform [50 ...]
    const size_t positions = change ? 2 : 1;
    // Tag, length, control byte and positions: 4 bytes for a verification, 5 for a change.
    const size_t fixed = 2 + 1 + positions;
    if (command.size() < 5 + fixed || command[5] != kTagCommandToPerform ||
        command[4] != command.size() - 5) {
        return status(kWrongData);
    }
    const size_t length = command[6];
    // The length covers the control byte, the positions and the command for the card. Its lower
    // bound keeps the copy below from starting after its end; bytes beyond it are ignored.
    if (length < 1 + positions || 7 + length > command.size()) {
        return status(kWrongData);
    }
    // Checked before the keypad, so an unreachable card does not use up a scripted entry.
    if (const auto refusal = cardUnreachable()) {
        return status(*refusal);
    }
    if (keypad_.empty()) {
        return status(kKeypadTimeout);
    }
    const KeypadEntry entry = keypad_.front();
    keypad_.pop_front();
    if (entry.terminalStatus != 0) {
        return status(entry.terminalStatus);
    }
    const uint8_t control = command[7];
    Bytes toCard(command.begin() + static_cast<ptrdiff_t>(5 + fixed),
                 command.begin() + static_cast<ptrdiff_t>(7 + length));
    // Position 0 for the new PIN leaves it out, and just the first PIN is inserted.
    if (!insertAt(toCard, command[8], pinField(entry.pin, control)) ||
        (change && command[9] != 0 &&
         !insertAt(toCard, command[9], pinField(entry.newPin, control)))) {
        return status(kWrongData);
    }
    if (toCard.size() <= kLcIndex) {
        toCard.resize(kLcIndex + 1, 0x00);
    }
    // Computed from the final size, replacing whatever Lc the template held: nine bytes in total
    // give 04.
    toCard[kLcIndex] = static_cast<uint8_t>(toCard.size() - kLcIndex - 1);
    keypadCommands_.push_back(toCard);
    return Answer{slot_.card()->transmit(toCard).bytes(), 1};
}

Answer CtBcsTerminal::terminalCommand(const Bytes& command)
{
    // Recorded before any check, so malformed commands and those with scripted answers are listed
    // too.
    terminalCommands_.push_back(command);
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
        // The size check keeps the comparison inside the command. The earliest matching script
        // wins, and an empty prefix matches every command.
        if (command.size() >= it->prefix.size() &&
            std::equal(it->prefix.begin(), it->prefix.end(), command.begin())) {
            // Copied before the erase destroys it; each script serves once.
            Answer answer{it->answer, 1};
            scripted_.erase(it);
            return answer;
        }
    }
    if (command.size() < 4) {
        return status(kWrongData);
    }
    if (command[0] != kClaTerminal) {
        return status(kClaNotSupported);
    }
    const uint8_t ins = command[1];
    const uint8_t p1 = command[2];
    const uint8_t p2 = command[3];
    switch (ins) {
    case kInsReset:
    case kInsResetAlternative:
        // Resetting the terminal itself drops the activation without resetting the card.
        if (p1 == 0x00) {
            session_.reset();
            return status(kOk);
        }
        // The low half of P2 set to 1 asks for the ATR; the high half is ignored.
        return p1 == kUnitCard ? resetCard((p2 & 0x0F) == 0x01) : status(kWrongParameters);
    case kInsRequest:
        return p1 == kUnitCard ? requestCard((p2 & 0x0F) == 0x01) : status(kWrongParameters);
    case kInsGetStatus:
        return getStatus(p1, p2);
    case kInsVerify:
        return keypadCommand(command, false);
    case kInsModify:
        return keypadCommand(command, true);
    default:
        return status(kInsNotSupported);
    }
}

} // namespace CtApiSim
