// The class-I PIN and the EG-PIN (terminal code) of the BDB card.

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardMF_EF_GDO.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/PinEgAuthenticationBlockedException.h"
#include "Common/Exceptions/PinEgAuthenticationFailureException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardPinHandling"};

// Width in bytes of one PIN or code field in the card commands; shorter values are filled up with
// kBlank.
constexpr uint32_t kCodeField = 8;
constexpr unsigned char kBlank = 0x20;
constexpr uint16_t kPinSet = 0x6700;
constexpr uint16_t kPinInitial = 0x6985;
constexpr uint16_t kWrongData = 0x6A80;
constexpr const char* kMedium = "BdB";
// The keypad's ASCII PIN coding and where the PINs go in the templates.
constexpr int32_t kAsciiCoding = 2;
constexpr unsigned char kPinPosition = 0;
constexpr unsigned char kNewPinPosition = 8;

ByteArray blanks(uint32_t count)
{
    return ByteArray(count, kBlank);
}

// Builds a complete command with blank code fields for the reader to fill in. With ins 0x24 and
// two fields the result is 00 24 00, the PIN reference, the length byte 0x10 and sixteen bytes of
// 0x20.
ByteArray keypadTemplate(unsigned char ins, uint32_t fields)
{
    ByteArray command = ByteArray::fromHex("0000");
    command.at(1) = ins;
    command.append(0x00);
    command.append(BdbCard::kPinReference);
    command.append(static_cast<unsigned char>(kCodeField * fields));
    command.append(blanks(kCodeField * fields));
    return command;
}

// Reports the status 0x6A80 of a keypad command as a PIN length problem. Both keypad methods test
// for it before their general check, which would otherwise turn it into a plain
// CardCommandException.
[[noreturn]] void raisePinLength(uint16_t statusWord, SourceLine where = SourceLine::current())
{
    throw PasswordLengthException(
        formatMessageWithStatusText(MessageId::PinLengthMayInvalidClass3Readers, statusWord),
        where.line(), kSource.text());
}

} // namespace

// A five-byte code gets three bytes of 0x20. A code of eight or more bytes is returned at its own
// length, so padding an already padded code changes nothing, which callers here rely on, but a
// longer one is not cut.
ByteArray BdbCard::padWithSpaces(const ByteArray& code) const
{
    ByteArray padded(code);
    if (padded.size() < kCodeField) {
        padded.append(blanks(kCodeField - padded.size()));
    }
    padded.setSensitive();
    return padded;
}

ByteArray BdbCard::getStandardTerminalCode()
{
    // Only the first use reads EF_GDO (and selects the MF); the codes are
    // presented in DF_BANKING.
    return padWithSpaces(efGdo()->getStandardCodeBytes());
}

// Both limits are inclusive, and every byte must be an ASCII digit, so a PIN already padded with
// blanks is rejected.
bool BdbCard::isPinValid(const ByteArray& pin) const
{
    if (static_cast<int32_t>(pin.size()) < minPinLength_ ||
        static_cast<int32_t>(pin.size()) > maxPinLength_) {
        return false;
    }
    for (uint32_t i = 0; i < pin.size(); ++i) {
        if (pin.at(i) < '0' || pin.at(i) > '9') {
            return false;
        }
    }
    return true;
}

void BdbCard::setMinPinLength(int32_t minimum)
{
    minPinLength_ = minimum;
}

bool BdbCard::isPinInitial()
{
    selectDF_BANKING();
    // VERIFY without data and with the length byte 00: the card answers
    // the PIN's state (a bare four-byte VERIFY is another command to it).
    ByteArray query = CardBaseFunctions::verifyApdu(kPinReference, ByteArray());
    query.append(static_cast<unsigned char>(0x00));
    // Plain sendCommand is used because neither expected answer is a success status: 0x6700 means
    // the PIN has been set and 0x6985 that it is still the initial one. Other answers, a success
    // included, end in the exception below.
    const CardResponse response = sendCommand(query, "BdbCard::isPinInitial");
    switch (response.getStatusWord()) {
    case kPinSet:
        return false;
    case kPinInitial:
        return true;
    default:
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::VerificationSignatureFailed,
                                        response.getStatusWord()),
            response, __LINE__, kSource.text());
    }
}

// Takes the PIN from getPin and sends it from the host. The directory must be selected first
// because PINs and codes are presented in DF_BANKING.
void BdbCard::verifyPinClassI(int32_t pinKind)
{
    selectDF_BANKING();
    const ByteArray pin = getPin(pinKind);
    sendCommandExpectOk(
        CardBaseFunctions::verifyApdu(kPinReference, padWithSpaces(pin)),
        "BdbCard::verifyPinClassI",
        formatMessage(MessageId::VerificationPinCardClassReaderFailed, kMedium, "1"));
}

void BdbCard::verifyPinClass2AndUp()
{
    selectDF_BANKING();
    // The reader fills the single blank field with what is typed on its keypad, so the PIN does
    // not pass through this method. The limits are narrowed to one byte each and must therefore
    // lie between 0 and 255.
    const CardResponse response =
        verifyPinOnReader(keypadTemplate(0x20, 1), static_cast<unsigned char>(minPinLength_),
                          static_cast<unsigned char>(maxPinLength_), kPinPosition, kAsciiCoding,
                          getCardPinPrompt(), 0);
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == kWrongData) {
        raisePinLength(statusWord);
    }
    if (statusWord != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::VerificationPinCardClassReaderFailed, statusWord,
                                        kMedium, "3"),
            response, __LINE__, kSource.text());
    }
}

// The keypad path has no use for pinKind, which only tells getPin what to ask for.
void BdbCard::verifyPin(int32_t pinKind)
{
    if (isPinEntryOnKeypad()) {
        verifyPinClass2AndUp();
    } else {
        verifyPinClassI(pinKind);
    }
}

// Pads only the new PIN. oldPin goes out as given, so callers must pass it already padded to eight
// bytes, as changeCardPin and changeTransportPin both do.
void BdbCard::changePinClassI(const ByteArray& oldPin, int32_t pinKind)
{
    selectDF_BANKING();
    const ByteArray newPin = getPin(pinKind);
    sendCommandExpectOk(
        CardBaseFunctions::changeReferenceDataApdu(kPinReference, oldPin, padWithSpaces(newPin)),
        "BdbCard::changePinClassI", formatMessage(MessageId::ModificationPinFailed));
}

void BdbCard::changePinClass2AndUp()
{
    selectDF_BANKING();
    // One command carries both PINs: the current one at position 0 and the new one at position 8,
    // where the second eight-byte field of the template begins.
    const CardResponse response =
        modifyPinOnReader(keypadTemplate(0x24, 2), static_cast<unsigned char>(minPinLength_),
                          static_cast<unsigned char>(maxPinLength_), kPinPosition, kNewPinPosition,
                          kAsciiCoding, getCardPinPrompt(), 0, 1, 2);
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == kWrongData) {
        raisePinLength(statusWord);
    }
    if (statusWord != StatusWords::kOk) {
        throw CardCommandException(
            formatMessageWithStatusText(MessageId::ModificationPinCardClassReaderFailed, statusWord,
                                        kMedium, "3"),
            response, __LINE__, kSource.text());
    }
}

void BdbCard::changeCardPin()
{
    // A wrong or blocked current PIN is thrown again with the kind CurrentPinAgain, so that the
    // caller can tell it concerned the old PIN of a change. Other exceptions pass through
    // unaltered.
    try {
        if (isPinEntryOnKeypad()) {
            changePinClass2AndUp();
        } else {
            const ByteArray current = padWithSpaces(getPin(PinRequest::CurrentPin));
            changePinClassI(current, PinRequest::NewPin);
        }
    } catch (const VerificationException& e) {
        // The caught exception is const, so the new kind is set on a copy.
        VerificationException again(e);
        again.setPinKind(PinRequest::CurrentPinAgain);
        throw again;
    } catch (const AuthenticationBlockedException& e) {
        throw AuthenticationBlockedException(e.getMessage(), e.getLine(), e.getSourceFile(),
                                             PinRequest::CurrentPinAgain);
    }
}

void BdbCard::changeTransportPin()
{
    // The EG-PIN follows the new PIN at once: a missing setting must stop
    // the change before the card holds a new PIN beside an initial EG-PIN.
    if ((terminalCodeFlags_ & kSetNonStandardTerminalCodeForInitialCard) != 0) {
        requireNonStandardCode();
    }
    // The initial PIN is the padded standard terminal code, so only the new PIN is asked for. This
    // goes through the class-I command even when the reader has a keypad. If it throws, the EG-PIN
    // has not been touched.
    changePinClassI(getStandardTerminalCode(), PinRequest::InitialPin);
    initializeEgPin();
    // Set only after both the PIN and the EG-PIN have been changed, since either failure leaves
    // the method earlier.
    if (isPinEntryOnKeypad()) {
        setStatus(MediaStatus::InitialPinReplacedAtReader);
    }
}

void BdbCard::changePin()
{
    if (isPinInitial()) {
        changeTransportPin();
    } else {
        changeCardPin();
    }
}

// On a card with its initial PIN, the PIN change takes the place of the verification: request is
// not used and no VERIFY with the new PIN follows here.
void BdbCard::verifyMediaPassword(int32_t request)
{
    if (isPinInitial()) {
        changeTransportPin();
    } else {
        verifyPin(request);
    }
}

// Returns false only when the card rejects the code, which lets verifyTerminalCode go on to the
// next one. A blocked EG-PIN and unexpected status words leave as exceptions, so no further code
// is tried after them.
bool BdbCard::verifyEgPin(const ByteArray& code)
{
    const ByteArray command = CardBaseFunctions::verifyApdu(kEgPinReference, padWithSpaces(code));
    // The EG-PIN belongs to DF_BANKING; a first read of EF_GDO may have
    // left the MF selected.
    selectDF_BANKING();
    CardResponse response;
    try {
        response = sendCommand(command, "BdbCard::verifyEgPin");
    } catch (const VerificationException&) {
        return false;
    } catch (const AuthenticationBlockedException&) {
        raise<PinEgAuthenticationBlockedException>(kSource,
                                                   MessageId::TerminalCodeBlockedRetryCounter0);
    }
    const uint16_t statusWord = response.getStatusWord();
    // The EG-PIN is still in its initial state. It is set according to terminalCodeFlags_, and
    // true is returned without sending another VERIFY.
    if (statusWord == kPinInitial) {
        initializeEgPin();
        return true;
    }
    if (statusWord == StatusWords::kOk) {
        return true;
    }
    throw CardCommandException(
        formatMessageWithStatusText(MessageId::VerificationTerminalCodeFailed, statusWord),
        response, __LINE__, kSource.text());
}

void BdbCard::changeEgPin(const ByteArray& oldCode, const ByteArray& newCode)
{
    // The last header byte, 0x10, is the data length: two padded codes of eight bytes. It is
    // fixed, so it only fits when neither code is longer than eight bytes. The command is marked
    // sensitive before the codes go in.
    ByteArray command = ByteArray::fromHex("0024009110");
    command.setSensitive();
    command.append(padWithSpaces(oldCode));
    command.append(padWithSpaces(newCode));
    // Selected after the codes have been obtained, because reading the standard code may have left
    // the MF selected.
    selectDF_BANKING();
    sendCommandExpectOk(command, "BdbCard::changeEgPin",
                        formatMessage(MessageId::ChangingTerminalCodeClassReaderFailed, "1"));
}

void BdbCard::initializeEgPin()
{
    // The standard code serves as the old code in either case. Without the flag it is also the new
    // one, so the command then carries the same code twice. A missing non-standard code is refused
    // before anything is sent.
    const bool nonStandard = (terminalCodeFlags_ & kSetNonStandardTerminalCodeForInitialCard) != 0;
    if (nonStandard) {
        requireNonStandardCode();
    }
    const ByteArray standard = getStandardTerminalCode();
    changeEgPin(standard, nonStandard ? nonStandardCode_ : standard);
}

void BdbCard::requireNonStandardCode() const
{
    if (!hasNonStandardCode()) {
        raise<PinEgAuthenticationFailureException>(kSource,
                                                   MessageId::VerificationTerminalCodeFailed);
    }
}

// The result tells which code the card accepted, not whether the check succeeded: true for the
// non-standard code, false for the standard one. Failure is reported by exception.
bool BdbCard::verifyTerminalCode()
{
    const bool tryStandard = (terminalCodeFlags_ & kDoNotTryStandardTerminalCode) == 0;
    const bool tryNonStandard =
        (terminalCodeFlags_ & kTryNonStandardTerminalCode) != 0 && hasNonStandardCode();
    // With neither code allowed, a missing non-standard code raises here. If one is set but its
    // flag is not, both attempts are skipped and the exception at the end is raised.
    if (!tryStandard && !tryNonStandard) {
        requireNonStandardCode();
    }
    // Wrapped in lambdas so that a code is fetched and sent only when its turn comes. The second
    // code goes to the card only if the first was rejected or not allowed.
    const auto standard = [&] { return verifyEgPin(getStandardTerminalCode()); };
    const auto nonStandard = [&] { return verifyEgPin(nonStandardCode_); };
    if ((terminalCodeFlags_ & kTryNonStandardTerminalCodeFirst) != 0) {
        if (tryNonStandard && nonStandard()) {
            return true;
        }
        if (tryStandard && standard()) {
            return false;
        }
    } else {
        if (tryStandard && standard()) {
            return false;
        }
        if (tryNonStandard && nonStandard()) {
            return true;
        }
    }
    raise<PinEgAuthenticationFailureException>(kSource, MessageId::VerificationTerminalCodeFailed);
}

void BdbCard::changeTerminalCode(const ByteArray& newCode)
{
    // The change command needs the old code, so the card is first asked which of the two it
    // accepts.
    const ByteArray old = verifyTerminalCode() ? nonStandardCode_ : getStandardTerminalCode();
    changeEgPin(old, newCode);
}

void BdbCard::setTerminalCode(bool nonStandard)
{
    if (nonStandard) {
        // Checked up front, so that a missing code is reported before any code is presented to the
        // card.
        requireNonStandardCode();
        changeTerminalCode(nonStandardCode_);
    } else {
        changeTerminalCode(getStandardTerminalCode());
    }
}

} // namespace SecurityApi
