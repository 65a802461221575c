// The PIN and the PUK of the DbSign card.

#include "CardCommon/StatusWordText.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"
#include "DbSignCard/DbSignCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignCardPins"};

constexpr const char* kMedium = "DBSIGN";
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint32_t kPinField = 15;
constexpr unsigned char kStateLe = 0x03;
constexpr unsigned char kInitialState = 0x02;
constexpr int32_t kAsciiCoding = 2;
// Offset of the new PIN in the data of a change: it follows the 15-byte field of the current PIN.
constexpr unsigned char kNewPinPosition = 15;
constexpr int32_t kMaxPukPasses = 10;

[[noreturn]] void raiseInvalid(MessageId id, uint16_t statusWord,
                               SourceLine where = SourceLine::current())
{
    // The exception is built by hand because the PIN kind has to be set on it before it is thrown.
    PasswordInvalidException e(formatMessageWithStatusText(id, statusWord), where.line(),
                               kSource.text());
    e.setPinKind(PinRequest::CurrentPinAgain);
    throw e;
}

[[noreturn]] void raiseLength(uint16_t statusWord, SourceLine where = SourceLine::current())
{
    PasswordLengthException e(
        formatMessageWithStatusText(MessageId::PinLengthMayInvalidClass3Readers, statusWord),
        where.line(), kSource.text());
    e.setPinKind(PinRequest::CurrentPinAgain);
    throw e;
}

[[noreturn]] void raiseRefused(const CardResponse& response, std::string message,
                               SourceLine where = SourceLine::current())
{
    // The response travels with the exception, so a handler can still read the card's status word.
    throw CardCommandException(std::move(message), response, where.line(), kSource.text());
}

// A wrong, blocked or refused PIN in a change names the current PIN again.
template <class Change> void withCurrentPinAgain(Change change)
{
    // The handlers catch by reference and rethrow with a bare throw, so the caller receives the
    // same exception object with the changed PIN kind. Exceptions of other types, such as the
    // CardCommandException of a failed change, pass through untouched.
    try {
        change();
    } catch (VerificationException& e) {
        e.setPinKind(PinRequest::CurrentPinAgain);
        throw;
    } catch (PasswordInvalidException& e) {
        e.setPinKind(PinRequest::CurrentPinAgain);
        throw;
    } catch (PasswordLengthException& e) {
        e.setPinKind(PinRequest::CurrentPinAgain);
        throw;
    } catch (AuthenticationBlockedException& e) {
        e.setPinKind(PinRequest::CurrentPinAgain);
        throw;
    }
}

// The host form of a change: 6A 80 is a wrong PIN, anything else but
// 90 00 a failed change.
void judgeHostChange(const CardResponse& response)
{
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == kWrongData) {
        raiseInvalid(MessageId::PinLengthMayInvalidClass3Readers, statusWord);
    }
    if (statusWord != StatusWords::kOk) {
        raiseRefused(response, formatMessage(MessageId::ModificationPinFailed) + " " +
                                   getStatusWordText(statusWord));
    }
}

// Differs from the host form in its reading of 6A 80: here it becomes a PIN length error, there an
// invalid PIN.
void judgeKeypadChange(const CardResponse& response)
{
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == kWrongData) {
        raiseLength(statusWord);
    }
    if (statusWord != StatusWords::kOk) {
        raiseRefused(response,
                     formatMessageWithStatusText(MessageId::ModificationPinCardClassReaderFailed,
                                                 statusWord, kMedium, "3"));
    }
}

} // namespace

// Brings a PIN to the fixed width the card commands use: a PIN of 4 bytes is followed by 11 zero
// bytes. A longer value than 15 bytes is not cut, so the length limits must have been applied
// before.
ByteArray DbSignCard::pinField(const ByteArray& pin)
{
    ByteArray field(pin);
    field.setSensitive();
    if (field.size() < kPinField) {
        field.padRight(kPinField, 0x00);
    }
    return field;
}

bool DbSignCard::isPinInitial()
{
    selectStdApplication();
    const ByteArray state = exchange("8034 0003", "GET RETRY COUNTER pin3", kStateLe);
    // The third byte of the answer holds the state. A shorter answer counts as not initial and is
    // not an error.
    return state.size() >= 3 && state.at(2) == kInitialState;
}

uint32_t DbSignCard::getPukRetryCounter()
{
    selectStdApplication();
    const ByteArray state = exchange("8034 0001", "GET RETRY COUNTER pin1", kStateLe);
    // The counter is the second byte of the answer. The 0 for a short answer also ends the loop in
    // assurePukIsBlocked, which cannot tell it from a blocked PUK.
    return state.size() >= 2 ? state.at(1) : 0;
}

void DbSignCard::verifyMediaPassword(int32_t request)
{
    if (isPinEntryOnKeypad()) {
        verifyPinClass2AndUp();
    } else {
        verifyPinClassI(request);
    }
    // Both ways of verifying throw on any status but 90 00, so this line is reached only after
    // success. getPublicKey relies on the flag before it generates a key.
    pinVerified_ = true;
}

void DbSignCard::verifyPinClassI(int32_t request)
{
    selectStdApplication();
    const ByteArray pin = getPin(request);
    // Uses sendCommand instead of exchange, because the status word is judged here: 6A 80 becomes
    // an invalid PIN, other refusals a CardCommandException. buildApdu carries the sensitive mark
    // of the PIN field over to the command.
    const CardResponse response =
        sendCommand(buildApdu("0020 0003", pinField(pin)), "DbSignCard::verifyPinClassI");
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == kWrongData) {
        raiseInvalid(MessageId::VerificationPinFailed, statusWord);
    }
    if (statusWord != StatusWords::kOk) {
        raiseRefused(response,
                     formatMessageWithStatusText(MessageId::VerificationPinCardClassReaderFailed,
                                                 statusWord, kMedium, "1"));
    }
}

void DbSignCard::verifyPinClass2AndUp()
{
    selectStdApplication();
    if (!isDisplayUsed()) {
        getMedia(0);
    }
    // The host never has the PIN: the command is a template with 15 zero bytes where the PIN
    // belongs, and the reader is given the permitted length of 4 to 15.
    const CardResponse response =
        verifyPinOnReader(buildApdu("0020 0003", ByteArray(kPinField, 0x00)), kMinPinLength,
                          kMaxPinLength, 0, kAsciiCoding, getCardPinPrompt(), 0);
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == kWrongData) {
        raiseInvalid(MessageId::VerificationPinFailed, statusWord);
    }
    if (statusWord != StatusWords::kOk) {
        raiseRefused(response,
                     formatMessageWithStatusText(MessageId::VerificationPinCardClassReaderFailed,
                                                 statusWord, kMedium, "3"));
    }
}

void DbSignCard::changePin()
{
    selectStdApplication();
    withCurrentPinAgain([this] {
        if (isPinEntryOnKeypad()) {
            // The template has 30 zero bytes, two fields of 15, with the new PIN starting at
            // offset 15. Both PINs are typed at the reader.
            judgeKeypadChange(modifyPinOnReader(
                buildApdu("0024 0003", ByteArray(2 * kPinField, 0x00)), kMinPinLength,
                kMaxPinLength, 0, kNewPinPosition, kAsciiCoding, getCardPinPrompt(), 0, 1, 2));
            return;
        }
        // The field order is fixed: current PIN first, new PIN second, each padded to 15 bytes, so
        // the command always carries 30 data bytes.
        ByteArray fields = pinField(callbacks().getPin(0, 0, PinRequest::CurrentPin));
        fields.append(pinField(getPin(PinRequest::NewPin)));
        judgeHostChange(sendCommand(buildApdu("0024 0003", fields), "DbSignCard::changePin"));
    });
    // A successful change included the current PIN, so it counts as a verification as well.
    pinVerified_ = true;
}

void DbSignCard::changeTransportPin()
{
    // Without the deployment's source there is no transport PIN to present;
    // guessing one would only cost the card a try.
    if (!transportPinSource_.isConfigured()) {
        raise<NotSupportedException>(
            kSource, "The transport PIN of the DbSign card is not configured (machine-wide "
                     "setting DbSignTransportPinSource).");
    }
    selectStdApplication();
    const ByteArray transportPin = pinField(transportPinSource_.transportPin());
    withCurrentPinAgain([&] {
        if (isPinEntryOnKeypad()) {
            ByteArray fields(transportPin);
            // Only the new PIN is typed here. The first field already holds the transport PIN, and
            // the zeros reserve the place of the new one.
            fields.append(ByteArray(kPinField, 0x00));
            judgeKeypadChange(modifyPinOnReaderWithFormat(
                buildApdu("0024 0003", fields), kMinPinLength, kMaxPinLength, kNewPinPosition,
                kAsciiCoding, getCardPinPrompt(), 1, 2));
            return;
        }
        ByteArray fields(transportPin);
        fields.append(pinField(getPin(PinRequest::NewPin)));
        judgeHostChange(
            sendCommand(buildApdu("0024 0003", fields), "DbSignCard::changeTransportPin"));
    });
    // The change has succeeded at this point, and a failure in generateKeyPair does not undo it:
    // the card then has its new PIN but possibly no key pair. The key id is set first because
    // generateKeyPair works on the current one.
    pinVerified_ = true;
    currentKeyId_ = 0;
    generateKeyPair();
}

// Uses up the tries of the PUK with made-up values. With 3 tries left, one pass sends fifteen
// times '1', then '2', then '3'; if the counter reads 2, 1 and 0 after the refusals, the outer
// loop ends after that pass.
void DbSignCard::assurePukIsBlocked()
{
    selectStdApplication();
    int32_t pass = 1;
    uint32_t count = getPukRetryCounter();
    while (count > 0 && pass <= kMaxPukPasses) {
        uint32_t last = count;
        for (uint32_t j = 1; j <= count; ++j) {
            ByteArray puk(kPinField, static_cast<unsigned char>('0' + j));
            puk.setSensitive();
            try {
                exchange(buildApdu("0020 0001", puk), "DbSignCard::assurePukIsBlocked");
            } catch (const BaseException&) {
                // A refusal is the expected result, but it counts only if the counter fell.
                // Otherwise the command failed for another reason, and repeating it would not
                // bring the PUK closer to being blocked.
                const uint32_t now = getPukRetryCounter();
                if (now < last) {
                    last = now;
                    continue;
                }
                // Setting the pass number to its limit skips the recount below, and the increment
                // at the end then stops the outer loop.
                pass = kMaxPukPasses;
                break;
            }
        }
        if (pass < kMaxPukPasses) {
            const uint32_t now = getPukRetryCounter();
            // A whole pass without a lower counter means no progress, so the loop stops before its
            // ten passes are used up.
            if (now >= count) {
                break;
            }
            count = now;
        }
        ++pass;
    }
}

} // namespace SecurityApi
