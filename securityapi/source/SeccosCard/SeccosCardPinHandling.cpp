// The PIN operations of SeccosCard: verification, change and unblocking of
// the card PIN, the signature PIN and the TAN PINs, on the host or on the
// reader's keypad.
#include "SeccosCard/SeccosCard.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWordText.h"
#include "CardCommon/StatusWords.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CardCommandOrCardPinException.h"
#include "Common/Exceptions/CardCommandOrSigPinException.h"
#include "Common/Exceptions/CardCommandOrTanPinException.h"
#include "Common/Exceptions/InitialPasswordException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/TimeoutOrCardPinException.h"
#include "Common/Exceptions/TimeoutOrSigPinException.h"
#include "Common/Exceptions/TimeoutOrTanPinException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"
#include "SeccosCard/SeccosCardMF__EF_PWDSTATE.h"

#include <functional>
#include <string_view>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCard"};

constexpr unsigned char kCardPin = 0x03;
constexpr unsigned char kSignaturePin = 0x81;
constexpr unsigned char kTanPin = 0x80;
// The same value as kSignaturePin: the directory selected before the command, DF_TAN or DF_SIG,
// decides which of the two PINs is meant.
constexpr unsigned char kAutoTanPin = 0x81;
constexpr int32_t kPinFormatAscii = 2;
constexpr int32_t kPinFormatBlock = 3;
// The keypad's "no new-PIN position": the new PIN follows the old one.
constexpr unsigned char kNoPosition = 0xFF;
constexpr uint16_t kTransportState = 0x6400;
constexpr uint16_t kWrongData = 0x6A80;
// Bytes 3 to 8 of the medium id make the automatic TAN PIN.
constexpr uint32_t kAutoTanFirst = 3;
// Each byte gives two digits, so the PIN has 12 digits.
constexpr uint32_t kAutoTanBytes = 6;

// The kind travels in the exceptions and tells the receiver which secret failed. A reset reports
// the PUK's kind, not that of the PIN it unblocks.
enum PinKind : int32_t {
    CardPinKind = 1,
    SignaturePinKind = 2,
    TanPinKind = 3,
    CardPukKind = 4,
    SignaturePukKind = 5
};

// The view copies nothing: it is valid only while the array lives and keeps its buffer.
std::string_view viewOf(const ByteArray& pin)
{
    return std::string_view(reinterpret_cast<const char*>(pin.get()), pin.size());
}

// A format-2 PIN block for a PIN of length 0: the nibble 2, the length nibble 0, then seven filler
// bytes FF. It is the template in keypad commands, where the host does not know the digits.
ByteArray emptyBlock()
{
    return ByteArray::fromHex("20FFFFFFFFFFFFFF");
}

// The three keypad indices of a change: old PIN, new PIN, new PIN again.
int32_t changeIndex(unsigned char messageIndex, int32_t step)
{
    // The high nibble of the PIN's index stays and the step replaces the low one: 0x21 gives 0x20,
    // 0x21 and 0x22 for the steps 0, 1 and 2. A step must fit into the low nibble.
    return (messageIndex & 0xF0) | step;
}

// A reset asks the PUK under 3 (0 when the PIN's index is 0), then the new
// PIN twice.
int32_t resetFirstIndex(unsigned char messageIndex)
{
    // Unlike changeIndex(), this drops the high nibble: 0x20 gives 3, not 0x23.
    return messageIndex == 0 ? 0 : 3;
}

// The kind has its own setter, so the exception is built first and thrown afterwards. The line
// comes from the caller, so the exception points to the failing check and not to this helper.
template <class Exception>
[[noreturn]] void raiseWithKind(MessageId id, uint16_t statusWord, int32_t kind, int32_t line)
{
    Exception failure(formatMessageWithStatusText(id, statusWord), line, kSource.text());
    failure.setPinKind(kind);
    throw failure;
}

// The response goes into the exception besides the text, so the status word is not lost in the
// message.
[[noreturn]] void raiseCommand(MessageId id, const CardResponse& response, const char* readerClass,
                               int32_t line)
{
    throw CardCommandException(
        formatMessageWithStatusText(id, response.getStatusWord(), "SECCOS", readerClass), response,
        line, kSource.text());
}

// The message, one space and the status word's explanation.
[[noreturn]] void raiseCommandJoined(MessageId id, const CardResponse& response, int32_t line)
{
    throw CardCommandException(formatMessage(id) + " " +
                                   getStatusWordText(response.getStatusWord()),
                               response, line, kSource.text());
}

// Serves both TAN verifications as their handler for the transport state.
[[noreturn]] void raiseTanPinInitial(uint16_t statusWord)
{
    raiseWithStatusText<CardCommandOrTanPinException>(
        kSource, MessageId::CardProbablyStillUsesInitialTanPin, statusWord);
}

// Runs `operation` and gives the four PIN exceptions that leave it the kind.
void withPinKind(int32_t kind, const std::function<void()>& operation)
{
    // The handlers catch by reference and rethrow with a plain throw, so the kind is set in the
    // original object and its dynamic type survives. A kind set earlier is overwritten; other
    // exceptions pass unchanged.
    try {
        operation();
    } catch (VerificationException& failure) {
        failure.setPinKind(kind);
        throw;
    } catch (PasswordInvalidException& failure) {
        failure.setPinKind(kind);
        throw;
    } catch (PasswordLengthException& failure) {
        failure.setPinKind(kind);
        throw;
    } catch (AuthenticationBlockedException& failure) {
        failure.setPinKind(kind);
        throw;
    }
}

} // namespace

// Guards the two state queries below: on other media types they send no command and answer false.
bool SeccosCard::knowsInitialPins() const noexcept
{
    return isSeccos6Or7(mediaType_);
}

bool SeccosCard::isPinInitial(unsigned char reference)
{
    if (!knowsInitialPins()) {
        return false;
    }
    // A VERIFY without data asks for the PIN's state instead of trying a PIN.
    const CardResponse response = sendCommandUnchecked(
        CardBaseFunctions::verifyApdu(reference, ByteArray()), "SeccosCard::isPinInitial");
    // The low nibble is masked out, so 63 D0 to 63 DF all mean an initial PIN; 63 D3, for example,
    // becomes 63 D0. Any other answer gives false.
    return (response.getStatusWord() & 0xFFF0) == 0x63D0;
}

// The same query as in isPinInitial(), but it looks for 63 C0 to 63 CF. It is not the plain
// opposite: other status words and media types without initial PINs make both methods return
// false.
bool SeccosCard::isInitialPinChanged(unsigned char reference)
{
    if (!knowsInitialPins()) {
        return false;
    }
    const CardResponse response = sendCommandUnchecked(
        CardBaseFunctions::verifyApdu(reference, ByteArray()), "SeccosCard::isInitialPinChanged");
    return (response.getStatusWord() & 0xFFF0) == 0x63C0;
}

bool SeccosCard::isPinInitial()
{
    return isPinInitial(kCardPin);
}

bool SeccosCard::isDigitalPinInitial()
{
    // The reference 81 is looked up in the current directory, so DF_SIG must be selected before
    // the query. It is still selected on return.
    selectDF_SIG();
    return isPinInitial(kSignaturePin);
}

ByteArray SeccosCard::getPinWithin(uint32_t minLength, int32_t maxLength, int32_t request)
{
    // The limits are handed to the callback; the length of what it returns is not checked here.
    return callbacks().getPin(minLength, maxLength, request);
}

ByteArray SeccosCard::getDigitalPin(int32_t request)
{
    return getPinWithin(4, 12, request);
}

ByteArray SeccosCard::getTanPin(int32_t request)
{
    return getPinWithin(4, 12, request);
}

// Repeats one verification until it succeeds or fails in a way that another entry cannot mend. The
// end status is set only after a success; an exception leaves the method without it.
void SeccosCard::verifyLoop(int32_t begin, int32_t end, int32_t first, int32_t again, int32_t kind,
                            const std::function<void(int32_t)>& once)
{
    setStatus(begin);
    int32_t request = first;
    for (;;) {
        // The empty handlers stand for a wrong PIN or one of bad length: the loop goes on and the
        // user is asked again. A blocked PIN gets its kind and ends the loop, as does an exception
        // that matches none of the handlers.
        try {
            once(request);
            clearRetryCounter();
            break;
        } catch (const VerificationException&) {
        } catch (const PasswordLengthException&) {
        } catch (const PasswordInvalidException&) {
        } catch (AuthenticationBlockedException& blocked) {
            blocked.setPinKind(kind);
            throw;
        }
        // From the second round on, the host's PIN request tells the user that the entry is a
        // repeat.
        request = again;
        // The keypad verifications use a fixed request and ignore the one passed to once(), so the
        // repeat has to be announced here.
        if (isPinEntryOnKeypad()) {
            getMedia(again);
        }
    }
    setStatus(end);
}

// What a verification of one PIN with the host's PIN sends and how its
// answers end: the four PINs differ only in these.
struct SeccosCard::HostVerification {
    unsigned char reference;
    // Null: the PIN is found from every application.
    void (SeccosCard::*select)();
    // True sends the PIN as a format-2 block, false sends its bytes as typed.
    bool block;
    const char* operation;
    // 64 00: the PIN is still in its transport state.
    std::function<void(uint16_t)> transportState;
    // 6A 80 is a wrong PIN of this kind; 0: just a refusal.
    int32_t wrongDataKind;
    // Gets each status word not handled before. It has to throw: verifyOnHost() returns normally
    // after it, which its caller takes as a success.
    std::function<void(const CardResponse&)> refused;
};

void SeccosCard::verifyOnHost(const HostVerification& v, const ByteArray& pin)
{
    const ByteArray data = v.block ? CardBaseFunctions::format2PinBlock(viewOf(pin)) : pin;
    // The PIN was asked for before this call, so no user entry comes between this select and the
    // VERIFY that depends on it.
    if (v.select != nullptr) {
        (this->*v.select)();
    }
    const CardResponse response =
        sendCommand(CardBaseFunctions::verifyApdu(v.reference, data), v.operation);
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    // The handlers in use throw. If one returned, 64 00 would go on to refused().
    if (statusWord == kTransportState) {
        v.transportState(statusWord);
    }
    // The signature PIN has a kind here, and the PasswordInvalidException makes verifyLoop() ask
    // again. The TAN PINs pass 0, so their 6A 80 ends in refused().
    if (statusWord == kWrongData && v.wrongDataKind != 0) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                v.wrongDataKind, __LINE__);
    }
    v.refused(response);
}

// What a keypad verification of one PIN hands the reader and how its
// answers end.
struct SeccosCard::KeypadVerification {
    // Goes to getMedia(), and only when isDisplayUsed() is false.
    int32_t request;
    // Holds no PIN: the reader puts in the digits typed on its keypad.
    ByteArray command;
    unsigned char minLength;
    unsigned char maxLength;
    // Has to fit the command: ASCII goes with empty data, the block format with the empty format-2
    // block.
    int32_t format;
    // A reference, so the string has to live until the verification is over.
    const std::string& prompt;
    unsigned char messageIndex;
    int32_t pinKind;
    // The message for status words other than 90 00 and 6A 80.
    MessageId failed;
};

// What a change or a reset of one PIN sends and how its answers end: the
// card PIN and the signature PIN differ only in these.
struct SeccosCard::PinChange {
    // True sends PUK and new PIN as a reset of the retry counter, false sends old and new PIN as a
    // change of the PIN.
    bool reset;
    unsigned char reference;
    // Format-2 blocks, else the bytes as typed.
    bool blocks;
    // Must not be null, unlike in HostVerification: replacePin() calls it without a test.
    void (SeccosCard::*select)();
    // The current PIN (or PUK) and the new PIN as the host asks for them.
    int32_t firstRequest;
    uint32_t firstMin;
    int32_t firstMax;
    int32_t newRequest;
    int32_t newMax;
    // The keypad's entry.
    unsigned char keypadMin;
    unsigned char keypadMax;
    // Where the new PIN starts in the command's data: 8 for blocks, because the first block fills
    // the bytes 0 to 7. PINs sent as typed have no fixed place, hence kNoPosition.
    unsigned char newPosition;
    // Held by reference while the struct itself is returned by value, so the string must outlive
    // the method that fills the struct.
    const std::string& prompt;
    unsigned char messageIndex;
    // For 6A 80 from the keypad; keypadFailed covers the other refusals there.
    MessageId keypadLength;
    MessageId keypadFailed;
    MessageId hostFailed;
    const char* traceName;
};

// Card PIN

void SeccosCard::verifyMediaPassword(int32_t request)
{
    // The steps below may select other applications; the caller's selection is noted here and
    // brought back at the end.
    saveSelection();
    if (isPinInitial(kCardPin)) {
        // Taken before setStatus(), because a PIN change made during that call selects the MF.
        const int32_t remembered = selected_;
        setStatus(MediaStatus::CardPinInitial);
        // The query is repeated because the PIN may have been changed during setStatus(). Only 63
        // Cx counts as changed: any other answer, not just 63 Dx again, ends in the exception.
        if (!isInitialPinChanged(kCardPin)) {
            throw InitialPasswordException(CardPinKind,
                                           formatMessage(MessageId::InitialPasswordExists),
                                           __LINE__, kSource.text());
        }
        // Brings back the application that was current before the status was reported, so that the
        // verification runs there.
        selectApplication(remembered);
    }
    if (isPinEntryOnKeypad()) {
        verifyPinClassII();
    } else {
        verifyPinClassI(request);
    }
    restoreSelection(true);
}

void SeccosCard::verifyPinClassI(int32_t request)
{
    // No select is needed, so the current application stays, and the PIN goes out as typed. It is
    // asked for while the arguments are built, before verifyOnHost() sends anything.
    verifyOnHost({.reference = kCardPin,
                  .select = nullptr,
                  .block = false,
                  .operation = "SeccosCard::verifyPinClassI",
                  .transportState =
                      [](uint16_t statusWord) {
                          raiseWithStatusText<CardCommandOrCardPinException>(
                              kSource, MessageId::CardProbablyStillUsesInitialPin, statusWord);
                      },
                  .wrongDataKind = CardPinKind,
                  .refused =
                      [](const CardResponse& response) {
                          // The same exception type as for the transport state, told apart by its
                          // message. The signature and TAN PINs throw a CardCommandException at
                          // this point.
                          raiseWithStatusText<CardCommandOrCardPinException>(
                              kSource, MessageId::VerificationPinCardClassReaderFailed,
                              response.getStatusWord(), "SECCOS", "1");
                      }},
                 getPinWithin(4, 8, request));
}

void SeccosCard::verifyPinClassII()
{
    // The command has no data, because the typed ASCII digits make up the whole of it.
    verifyOnKeypad({.request = PinRequest::CurrentPin,
                    .command = CardBaseFunctions::verifyApdu(kCardPin, ByteArray()),
                    .minLength = static_cast<unsigned char>(getMinPinLengthOnReader()),
                    .maxLength = static_cast<unsigned char>(getMaxPinLength()),
                    .format = kPinFormatAscii,
                    .prompt = getCardPinPrompt(),
                    .messageIndex = cardPinMessageIndex_,
                    .pinKind = CardPinKind,
                    .failed = MessageId::VerificationPinCardClassReaderFailed},
                   [this](const TimeoutException& timeout) {
                       // Whether EF_PWDSTATE exists decides what a time-out means. With the file
                       // it is reported as a plain time-out; without it the card may still have
                       // its initial PIN, and the exception says so and keeps the reader's
                       // message.
                       if (SeccosCardMF__EF_PWDSTATE(this).fileExists()) {
                           raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
                       }
                       raise<TimeoutOrCardPinException>(
                           kSource, MessageId::TimeoutOccurredCardStillUsingInitialCard,
                           timeout.getMessage());
                   });
}

// One verification on the keypad; a time-out there ends in `timedOut`.
void SeccosCard::verifyOnKeypad(const KeypadVerification& v,
                                const std::function<void(const TimeoutException&)>& timedOut)
{
    if (!isDisplayUsed()) {
        getMedia(v.request);
    }
    CardResponse response;
    try {
        response = verifyPinOnReader(v.command, v.minLength, v.maxLength, 0, v.format, v.prompt,
                                     v.messageIndex);
    } catch (const TimeoutException& timeout) {
        // The handlers in use throw a more exact exception; the throw below passes the original on
        // should one return.
        timedOut(timeout);
        throw;
    }
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    // Here the TAN PIN is treated like the others: 6A 80 is a wrong entry, and verifyLoop() asks
    // for it again. On the host the same answer is a refusal for the TAN PIN.
    if (statusWord == kWrongData) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                v.pinKind, __LINE__);
    }
    raiseCommand(v.failed, response, "3", __LINE__);
}

void SeccosCard::changePin()
{
    // The kind is added outside replacePin(), which serves several secrets and throws its length
    // and PIN errors without one.
    withPinKind(CardPinKind, [this] { replacePin(cardPinChange(false)); });
}

void SeccosCard::changeTransportPin()
{
    // The transport PIN is entered in the place of the current PIN; the command is the same.
    changePin();
}

void SeccosCard::resetPinRetryCounter()
{
    // Tested before the user is asked for anything and before a command is sent.
    if (!canResetPinRetryCounter()) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    // The secret being proved is the PUK, so failures carry its kind.
    withPinKind(CardPukKind, [this] { replacePin(cardPinChange(true)); });
}

// Signature PIN

void SeccosCard::verifyDigitalPin()
{
    verifyLoop(MediaStatus::SignaturePinVerifyBegin, MediaStatus::SignaturePinVerifyEnd,
               PinRequest::SignaturePin, PinRequest::SignaturePinAgain, SignaturePinKind,
               [this](int32_t request) { verifyDigitalPassword(request); });
}

// DF_SIG has to be current on entry: the state query selects nothing, and under DF_TAN the same
// reference names the automatic TAN PIN.
void SeccosCard::verifyDigitalPassword(int32_t request)
{
    if (isPinInitial(kSignaturePin)) {
        setStatus(MediaStatus::SignaturePinInitial);
        // Asked again because the PIN may have been changed during setStatus(). Only a second 63
        // Dx stops here; other answers go on to the verification, which is less strict than the
        // test for the card PIN.
        if (isPinInitial(kSignaturePin)) {
            throw InitialPasswordException(SignaturePinKind,
                                           formatMessage(MessageId::InitialDigitalPinExists),
                                           __LINE__, kSource.text());
        }
    }
    if (isPinEntryOnKeypad()) {
        verifyDigitalPinClassII();
    } else {
        verifyDigitalPinClassI(request);
    }
}

void SeccosCard::verifyDigitalPinClassI(int32_t request)
{
    verifyOnHost({.reference = kSignaturePin,
                  .select = &SeccosCard::selectDF_SIG,
                  .block = true,
                  .operation = "SeccosCard::verifyDigitalPinClassI",
                  .transportState =
                      [](uint16_t statusWord) {
                          raiseWithStatusText<CardCommandOrSigPinException>(
                              kSource, MessageId::CardProbablyStillUsesInitialSignaturePin,
                              statusWord);
                      },
                  .wrongDataKind = SignaturePinKind,
                  .refused =
                      [](const CardResponse& response) {
                          // Takes the status words other than 90 00, 64 00 and 6A 80.
                          raiseCommand(MessageId::VerificationSignaturePinCardUsingClassReader,
                                       response, "1", __LINE__);
                      }},
                 getDigitalPin(request));
}

void SeccosCard::verifyDigitalPinClassII()
{
    // The reader writes the digits into the empty block, so command and format belong together.
    // This method selects nothing: DF_SIG must still be current.
    verifyOnKeypad({.request = PinRequest::SignaturePin,
                    .command = CardBaseFunctions::verifyApdu(kSignaturePin, emptyBlock()),
                    .minLength = static_cast<unsigned char>(getMinDigitalPinLengthOnReader()),
                    .maxLength = static_cast<unsigned char>(getMaxDigitalPinLength()),
                    .format = kPinFormatBlock,
                    .prompt = getSignaturePinPrompt(),
                    .messageIndex = signaturePinMessageIndex_,
                    .pinKind = SignaturePinKind,
                    .failed = MessageId::VerificationSignaturePinCardUsingClassReader},
                   [](const TimeoutException& timeout) {
                       // No file is looked up here as for the card PIN: a time-out is reported
                       // together with the chance that the initial PIN is still in use.
                       raise<TimeoutOrSigPinException>(
                           kSource, MessageId::TimeoutOccurredCardStillUsingInitialSignature,
                           timeout.getMessage());
                   });
}

void SeccosCard::changeDigitalPin()
{
    withPinKind(SignaturePinKind, [this] { replacePin(signaturePinChange(false)); });
}

void SeccosCard::changeTransportDigitalPin()
{
    changeDigitalPin();
}

void SeccosCard::resetDigitalPinRetryCounter()
{
    if (!canResetDigitalPinRetryCounter()) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    // As with the card PIN, the PUK's kind is reported, but that of the signature PUK.
    withPinKind(SignaturePukKind, [this] { replacePin(signaturePinChange(true)); });
}

// PIN changes and resets

SeccosCard::PinChange SeccosCard::cardPinChange(bool reset) const
{
    // The PUK is asked for with 8 to 12 digits. The keypad has one pair of limits for all its
    // entries; its minimum of 4 in a change lets an old PIN of four digits through.
    return {.reset = reset,
            .reference = kCardPin,
            .blocks = false,
            .select = &SeccosCard::selectMF,
            .firstRequest = reset ? PinRequest::Puk : PinRequest::CurrentPin,
            .firstMin = reset ? 8u : 0u,
            .firstMax = reset ? 12 : 0,
            .newRequest = PinRequest::NewPin,
            .newMax = 8,
            .keypadMin = static_cast<unsigned char>(reset ? 6 : 4),
            .keypadMax = 8,
            .newPosition = kNoPosition,
            .prompt = reset ? getCardPukPrompt() : getCardPinPrompt(),
            .messageIndex = cardPinMessageIndex_,
            .keypadLength = reset ? MessageId::PukLengthMayInvalidClass3Readers
                                  : MessageId::PinLengthMayInvalidClass3Readers,
            .keypadFailed = reset ? MessageId::ResettingRetryCounterPinCardClassReader
                                  : MessageId::ModificationPinCardClassReaderFailed,
            .hostFailed = reset ? MessageId::ResettingRetryCounterPinFailed
                                : MessageId::ModificationPinFailed,
            .traceName = reset ? "SeccosCard::resetPinRetryCounter" : "SeccosCard::changePin"};
}

SeccosCard::PinChange SeccosCard::signaturePinChange(bool reset) const
{
    // Differs from the card PIN in more than the texts: the secrets travel as blocks, DF_SIG has
    // to be current, and the new PIN may have 12 digits instead of 8.
    return {.reset = reset,
            .reference = kSignaturePin,
            .blocks = true,
            .select = &SeccosCard::selectDF_SIG,
            .firstRequest = reset ? PinRequest::SignaturePuk : PinRequest::SignaturePin,
            .firstMin = reset ? 8u : 0u,
            .firstMax = reset ? 12 : 0,
            .newRequest = PinRequest::NewSignaturePin,
            .newMax = 12,
            .keypadMin = static_cast<unsigned char>(reset ? 6 : 4),
            .keypadMax = 12,
            .newPosition = 8,
            .prompt = reset ? getSignaturePukPrompt() : getSignaturePinPrompt(),
            .messageIndex = signaturePinMessageIndex_,
            .keypadLength = reset ? MessageId::PukLengthDigitalPinMayInvalidClass
                                  : MessageId::PinLengthMayInvalidClass3Readers,
            .keypadFailed = reset ? MessageId::ResettingRetryCounterSignaturePinCardClass
                                  : MessageId::ModificationSignaturePinCardUsingClassReader,
            .hostFailed = reset ? MessageId::ResettingRetryCounterSignaturePinFailed
                                : MessageId::ModificationSignaturePinFailed,
            .traceName =
                reset ? "SeccosCard::resetPinRetryCounter" : "SeccosCard::changeDigitalPin"};
}

// `first` is the PUK in a reset and the old PIN in a change. For the keypad both secrets are the
// same empty template, so one method builds the commands of both paths.
ByteArray SeccosCard::pinChangeCommand(const PinChange& change, const ByteArray& first,
                                       const ByteArray& fresh) const
{
    return change.reset
               ? CardBaseFunctions::resetRetryCounterApdu(change.reference, first, fresh)
               : CardBaseFunctions::changeReferenceDataApdu(change.reference, first, fresh);
}

// Runs one change or reset on the keypad or on the host. The keypad path returns or throws inside
// its block, so no PIN is asked for on the host after it.
void SeccosCard::replacePin(const PinChange& change)
{
    (this->*change.select)();
    if (isPinEntryOnKeypad()) {
        if (!isDisplayUsed()) {
            getMedia(change.firstRequest);
        }
        // Blocks need their eight-byte templates so that the new PIN's position 8 exists in the
        // command; PINs sent as typed start from empty data.
        const ByteArray empty = change.blocks ? emptyBlock() : ByteArray();
        // With the index 0x10 a change shows 0x10, 0x11 and 0x12, and a reset 3, 0x11 and 0x12.
        // With the index 0 both show 0, 1 and 2.
        const int32_t firstIndex = change.reset ? resetFirstIndex(change.messageIndex)
                                                : changeIndex(change.messageIndex, 0);
        const CardResponse response = modifyPinOnReader(
            pinChangeCommand(change, empty, empty), change.keypadMin, change.keypadMax, 0,
            change.newPosition, change.blocks ? kPinFormatBlock : kPinFormatAscii, change.prompt,
            firstIndex, changeIndex(change.messageIndex, 1), changeIndex(change.messageIndex, 2));
        if (response.getStatusWord() == StatusWords::kOk) {
            return;
        }
        // Read as a wrong length here, while the host path throws a PasswordInvalidException for
        // the same status word. withPinKind() knows both types and adds the kind.
        if (response.getStatusWord() == kWrongData) {
            raiseWithStatusText<PasswordLengthException>(kSource, change.keypadLength,
                                                         response.getStatusWord());
        }
        raiseCommand(change.keypadFailed, response, "3", __LINE__);
    }
    // The old PIN or PUK is asked for before the new PIN, in the order in which the command
    // carries them.
    const ByteArray first = getPinWithin(change.firstMin, change.firstMax, change.firstRequest);
    // A new PIN is requested with at least 6 digits, though verification also asks for PINs from 4
    // digits on.
    const ByteArray fresh = getPinWithin(6, change.newMax, change.newRequest);
    const ByteArray command =
        change.blocks ? pinChangeCommand(change, CardBaseFunctions::format2PinBlock(viewOf(first)),
                                         CardBaseFunctions::format2PinBlock(viewOf(fresh)))
                      : pinChangeCommand(change, first, fresh);
    (this->*change.select)();
    // The application was selected once more just before, because the PIN callbacks ran since the
    // first select and may have left another one current. For a reset, sendCommandExpectOk() deals
    // with every bad answer, and 6A 80 has no case of its own.
    if (change.reset) {
        sendCommandExpectOk(command, change.traceName, formatMessage(change.hostFailed));
        return;
    }
    const CardResponse response = sendCommand(command, change.traceName);
    if (response.getStatusWord() == StatusWords::kOk) {
        return;
    }
    // Only a change gets here. The exception leaves without a kind; changePin() or
    // changeDigitalPin() adds it.
    if (response.getStatusWord() == kWrongData) {
        raiseWithStatusText<PasswordInvalidException>(
            kSource, MessageId::PinLengthMayInvalidClass3Readers, response.getStatusWord());
    }
    // This text names neither the card nor a reader class, unlike that of the keypad path.
    raiseCommandJoined(change.hostFailed, response, __LINE__);
}

// TAN PINs

void SeccosCard::verifyTanPin()
{
    // The request given to the lambda matters only for the entry on the host; the keypad path does
    // without it.
    verifyLoop(MediaStatus::TanPinVerifyBegin, MediaStatus::TanPinVerifyEnd, PinRequest::TanPin,
               PinRequest::TanPinAgain, TanPinKind,
               [this](int32_t request) { verifyTanPassword(request); });
}

void SeccosCard::verifyTanPassword(int32_t request)
{
    // Unlike the other two PINs there is no query for an initial PIN; on the host that state shows
    // up as 64 00 from the VERIFY.
    if (isPinEntryOnKeypad()) {
        verifyTanPinClassII();
    } else {
        verifyTanPinClassI(request);
    }
}

void SeccosCard::verifyTanPinClassI(int32_t request)
{
    // With the kind 0 a 6A 80 is not taken for a wrong PIN but raised as a CardCommandException
    // like other refusals.
    verifyOnHost({.reference = kTanPin,
                  .select = &SeccosCard::selectDF_TAN,
                  .block = true,
                  .operation = "SeccosCard::verifyTanPinClassI",
                  .transportState = raiseTanPinInitial,
                  .wrongDataKind = 0,
                  .refused =
                      [](const CardResponse& response) {
                          raiseCommand(MessageId::VerificationUserTanPinCardUsingClass, response,
                                       "1", __LINE__);
                      }},
                 getTanPin(request));
}

void SeccosCard::verifyTanPinClassII()
{
    // The limits are fixed and match those of getTanPin(). DF_TAN has to be current already, since
    // nothing here selects it.
    verifyOnKeypad({.request = PinRequest::TanPin,
                    .command = CardBaseFunctions::verifyApdu(kTanPin, emptyBlock()),
                    .minLength = 4,
                    .maxLength = 12,
                    .format = kPinFormatBlock,
                    .prompt = getTanPinPrompt(),
                    .messageIndex = tanPinMessageIndex_,
                    .pinKind = TanPinKind,
                    .failed = MessageId::VerificationUserTanPinCardUsingClass},
                   [](const TimeoutException& timeout) {
                       // Covers both readings of the silence: the user typed nothing, or the card
                       // still has its initial TAN PIN.
                       raise<TimeoutOrTanPinException>(
                           kSource, MessageId::TimeoutOccurredCardStillUsingInitialTan,
                           timeout.getMessage());
                   });
}

// Verifies a PIN that is worked out from the medium id, so neither user nor keypad takes part and
// nothing is repeated after a failure.
void SeccosCard::verifyAutoTanPin()
{
    const ByteArray id = getMediaId();
    ByteArray digits(kAutoTanBytes * 2, '0');
    // Marked before the first digit of the card number is written into it.
    digits.setSensitive();
    // The bytes 3 to 8 are read, so the id needs at least nine bytes. Each nibble becomes one
    // ASCII digit: 0x47 in byte 3 gives '4' and '7' at the places 0 and 1, and byte 8 fills the
    // places 10 and 11. This yields digits only for nibbles from 0 to 9.
    for (uint32_t i = 0; i < kAutoTanBytes; ++i) {
        const unsigned char byte = id.at(kAutoTanFirst + i);
        digits.at(2 * i) = static_cast<unsigned char>(0x30 + (byte >> 4));
        digits.at(2 * i + 1) = static_cast<unsigned char>(0x30 + (byte & 0x0F));
    }
    // Selecting DF_TAN is what makes the reference 81 the automatic TAN PIN and not the signature
    // PIN.
    verifyOnHost({.reference = kAutoTanPin,
                  .select = &SeccosCard::selectDF_TAN,
                  .block = true,
                  .operation = "SeccosCard::verifyAutoTanPin",
                  .transportState = raiseTanPinInitial,
                  .wrongDataKind = 0,
                  .refused =
                      [](const CardResponse& response) {
                          raiseCommand(MessageId::VerificationAutoTanPinCardUsingClass, response,
                                       "1", __LINE__);
                      }},
                 digits);
}

} // namespace SecurityApi
