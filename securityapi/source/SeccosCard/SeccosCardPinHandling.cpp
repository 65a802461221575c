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
constexpr unsigned char kAutoTanPin = 0x81;
constexpr int32_t kPinFormatAscii = 2;
constexpr int32_t kPinFormatBlock = 3;
// The keypad's "no new-PIN position": the new PIN follows the old one.
constexpr unsigned char kNoPosition = 0xFF;
constexpr uint16_t kTransportState = 0x6400;
constexpr uint16_t kWrongData = 0x6A80;
// Bytes 3 to 8 of the medium id make the automatic TAN PIN.
constexpr uint32_t kAutoTanFirst = 3;
constexpr uint32_t kAutoTanBytes = 6;

enum PinKind : int32_t {
    CardPinKind = 1,
    SignaturePinKind = 2,
    TanPinKind = 3,
    CardPukKind = 4,
    SignaturePukKind = 5
};

std::string_view viewOf(const ByteArray& pin)
{
    return std::string_view(reinterpret_cast<const char*>(pin.get()), pin.size());
}

ByteArray emptyBlock()
{
    return ByteArray::fromHex("20FFFFFFFFFFFFFF");
}

// The three keypad indices of a change: old PIN, new PIN, new PIN again.
int32_t changeIndex(unsigned char messageIndex, int32_t step)
{
    return (messageIndex & 0xF0) | step;
}

// A reset asks the PUK under 3 (0 when the PIN's index is 0), then the new
// PIN twice.
int32_t resetFirstIndex(unsigned char messageIndex)
{
    return messageIndex == 0 ? 0 : 3;
}

template <class Exception>
[[noreturn]] void raiseWithKind(MessageId id, uint16_t statusWord, int32_t kind, int32_t line)
{
    Exception failure(formatMessageWithStatusText(id, statusWord), line, kSource.text());
    failure.setPinKind(kind);
    throw failure;
}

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

// Runs `operation` and gives the four PIN exceptions that leave it the kind.
void withPinKind(int32_t kind, const std::function<void()>& operation)
{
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

bool SeccosCard::knowsInitialPins() const noexcept
{
    return mediaType_ == 12 || mediaType_ == 13 || mediaType_ == 18 || mediaType_ == 19;
}

bool SeccosCard::isPinInitial(unsigned char reference)
{
    if (!knowsInitialPins()) {
        return false;
    }
    const CardResponse response = sendCommandUnchecked(
        CardBaseFunctions::verifyApdu(reference, ByteArray()), "SeccosCard::isPinInitial");
    return (response.getStatusWord() & 0xFFF0) == 0x63D0;
}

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
    selectDF_SIG();
    return isPinInitial(kSignaturePin);
}

ByteArray SeccosCard::getPinWithin(uint32_t minLength, int32_t maxLength, int32_t request)
{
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

void SeccosCard::verifyLoop(int32_t begin, int32_t end, int32_t first, int32_t again, int32_t kind,
                            const std::function<void(int32_t)>& once)
{
    setStatus(begin);
    int32_t request = first;
    for (;;) {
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
        request = again;
        if (isPinEntryOnKeypad()) {
            getMedia(again);
        }
    }
    setStatus(end);
}

// Card PIN

void SeccosCard::verifyMediaPassword(int32_t request)
{
    saveSelection();
    if (isPinInitial(kCardPin)) {
        const int32_t remembered = selected_;
        setStatus(MediaStatus::CardPinInitial);
        if (!isInitialPinChanged(kCardPin)) {
            throw InitialPasswordException(CardPinKind,
                                           formatMessage(MessageId::InitialPasswordExists),
                                           __LINE__, kSource.text());
        }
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
    const ByteArray pin = getPinWithin(4, 8, request);
    const CardResponse response =
        sendCommand(CardBaseFunctions::verifyApdu(kCardPin, pin), "SeccosCard::verifyPinClassI");
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kTransportState) {
        raiseWithStatusText<CardCommandOrCardPinException>(
            kSource, MessageId::CardProbablyStillUsesInitialPin, statusWord);
    }
    if (statusWord == kWrongData) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                CardPinKind, __LINE__);
    }
    raiseWithStatusText<CardCommandOrCardPinException>(
        kSource, MessageId::VerificationPinCardClassReaderFailed, statusWord, "SECCOS", "1");
}

void SeccosCard::verifyPinClassII()
{
    if (!isDisplayUsed()) {
        getMedia(PinRequest::CurrentPin);
    }
    CardResponse response;
    try {
        response = verifyPinOnReader(CardBaseFunctions::verifyApdu(kCardPin, ByteArray()),
                                     static_cast<unsigned char>(getMinPinLengthOnReader()),
                                     static_cast<unsigned char>(getMaxPinLength()), 0,
                                     kPinFormatAscii, getCardPinPrompt(), cardPinMessageIndex_);
    } catch (const TimeoutException& timeout) {
        if (SeccosCardMF__EF_PWDSTATE(this).fileExists()) {
            raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
        }
        raise<TimeoutOrCardPinException>(
            kSource, MessageId::TimeoutOccurredCardStillUsingInitialCard, timeout.getMessage());
    }
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kWrongData) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                CardPinKind, __LINE__);
    }
    raiseCommand(MessageId::VerificationPinCardClassReaderFailed, response, "3", __LINE__);
}

void SeccosCard::changePin()
{
    withPinKind(CardPinKind, [this] { changeCardPin(); });
}

void SeccosCard::changeTransportPin()
{
    changePin();
}

void SeccosCard::changeCardPin()
{
    selectMF();
    if (isPinEntryOnKeypad()) {
        if (!isDisplayUsed()) {
            getMedia(PinRequest::CurrentPin);
        }
        const CardResponse response = modifyPinOnReader(
            CardBaseFunctions::changeReferenceDataApdu(kCardPin, ByteArray(), ByteArray()), 4, 8, 0,
            kNoPosition, kPinFormatAscii, getCardPinPrompt(), changeIndex(cardPinMessageIndex_, 0),
            changeIndex(cardPinMessageIndex_, 1), changeIndex(cardPinMessageIndex_, 2));
        if (response.getStatusWord() == StatusWords::kOk) {
            return;
        }
        if (response.getStatusWord() == kWrongData) {
            raiseWithStatusText<PasswordLengthException>(
                kSource, MessageId::PinLengthMayInvalidClass3Readers, response.getStatusWord());
        }
        raiseCommand(MessageId::ModificationPinCardClassReaderFailed, response, "3", __LINE__);
    }
    const ByteArray current = getPinWithin(0, 0, PinRequest::CurrentPin);
    const ByteArray fresh = getPinWithin(6, 8, PinRequest::NewPin);
    const CardResponse response =
        sendCommand(CardBaseFunctions::changeReferenceDataApdu(kCardPin, current, fresh),
                    "SeccosCard::changePin");
    if (response.getStatusWord() == StatusWords::kOk) {
        return;
    }
    if (response.getStatusWord() == kWrongData) {
        raiseWithStatusText<PasswordInvalidException>(
            kSource, MessageId::PinLengthMayInvalidClass3Readers, response.getStatusWord());
    }
    raiseCommandJoined(MessageId::ModificationPinFailed, response, __LINE__);
}

void SeccosCard::resetPinRetryCounter()
{
    if (!canResetPinRetryCounter()) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    withPinKind(CardPukKind, [this] { resetCardPin(); });
}

void SeccosCard::resetCardPin()
{
    selectMF();
    if (isPinEntryOnKeypad()) {
        if (!isDisplayUsed()) {
            getMedia(PinRequest::Puk);
        }
        const CardResponse response = modifyPinOnReader(
            CardBaseFunctions::resetRetryCounterApdu(kCardPin, ByteArray(), ByteArray()), 6, 8, 0,
            kNoPosition, kPinFormatAscii, getCardPukPrompt(), resetFirstIndex(cardPinMessageIndex_),
            changeIndex(cardPinMessageIndex_, 1), changeIndex(cardPinMessageIndex_, 2));
        if (response.getStatusWord() == StatusWords::kOk) {
            return;
        }
        if (response.getStatusWord() == kWrongData) {
            raiseWithStatusText<PasswordLengthException>(
                kSource, MessageId::PukLengthMayInvalidClass3Readers, response.getStatusWord());
        }
        raiseCommand(MessageId::ResettingRetryCounterPinCardClassReader, response, "3", __LINE__);
    }
    const ByteArray puk = getPinWithin(8, 12, PinRequest::Puk);
    const ByteArray fresh = getPinWithin(6, 8, PinRequest::NewPin);
    sendCommandExpectOk(CardBaseFunctions::resetRetryCounterApdu(kCardPin, puk, fresh),
                        "SeccosCard::resetPinRetryCounter",
                        formatMessage(MessageId::ResettingRetryCounterPinFailed));
}

// Signature PIN

void SeccosCard::verifyDigitalPin()
{
    verifyLoop(MediaStatus::SignaturePinVerifyBegin, MediaStatus::SignaturePinVerifyEnd,
               PinRequest::SignaturePin, PinRequest::SignaturePinAgain, SignaturePinKind,
               [this](int32_t request) { verifyDigitalPassword(request); });
}

void SeccosCard::verifyDigitalPassword(int32_t request)
{
    if (isPinInitial(kSignaturePin)) {
        setStatus(MediaStatus::SignaturePinInitial);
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
    const ByteArray pin = getDigitalPin(request);
    const ByteArray block = CardBaseFunctions::format2PinBlock(viewOf(pin));
    selectDF_SIG();
    const CardResponse response = sendCommand(CardBaseFunctions::verifyApdu(kSignaturePin, block),
                                              "SeccosCard::verifyDigitalPinClassI");
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kTransportState) {
        raiseWithStatusText<CardCommandOrSigPinException>(
            kSource, MessageId::CardProbablyStillUsesInitialSignaturePin, statusWord);
    }
    if (statusWord == kWrongData) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                SignaturePinKind, __LINE__);
    }
    raiseCommand(MessageId::VerificationSignaturePinCardUsingClassReader, response, "1", __LINE__);
}

void SeccosCard::verifyDigitalPinClassII()
{
    if (!isDisplayUsed()) {
        getMedia(PinRequest::SignaturePin);
    }
    CardResponse response;
    try {
        response =
            verifyPinOnReader(CardBaseFunctions::verifyApdu(kSignaturePin, emptyBlock()),
                              static_cast<unsigned char>(getMinDigitalPinLengthOnReader()),
                              static_cast<unsigned char>(getMaxDigitalPinLength()), 0,
                              kPinFormatBlock, getSignaturePinPrompt(), signaturePinMessageIndex_);
    } catch (const TimeoutException& timeout) {
        raise<TimeoutOrSigPinException>(kSource,
                                        MessageId::TimeoutOccurredCardStillUsingInitialSignature,
                                        timeout.getMessage());
    }
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kWrongData) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                SignaturePinKind, __LINE__);
    }
    raiseCommand(MessageId::VerificationSignaturePinCardUsingClassReader, response, "3", __LINE__);
}

void SeccosCard::changeDigitalPin()
{
    withPinKind(SignaturePinKind, [this] { changeSignaturePin(); });
}

void SeccosCard::changeTransportDigitalPin()
{
    changeDigitalPin();
}

void SeccosCard::changeSignaturePin()
{
    selectDF_SIG();
    if (isPinEntryOnKeypad()) {
        if (!isDisplayUsed()) {
            getMedia(PinRequest::SignaturePin);
        }
        const CardResponse response = modifyPinOnReader(
            CardBaseFunctions::changeReferenceDataApdu(kSignaturePin, emptyBlock(), emptyBlock()),
            4, 12, 0, 8, kPinFormatBlock, getSignaturePinPrompt(),
            changeIndex(signaturePinMessageIndex_, 0), changeIndex(signaturePinMessageIndex_, 1),
            changeIndex(signaturePinMessageIndex_, 2));
        if (response.getStatusWord() == StatusWords::kOk) {
            return;
        }
        if (response.getStatusWord() == kWrongData) {
            raiseWithStatusText<PasswordLengthException>(
                kSource, MessageId::PinLengthMayInvalidClass3Readers, response.getStatusWord());
        }
        raiseCommand(MessageId::ModificationSignaturePinCardUsingClassReader, response, "3",
                     __LINE__);
    }
    const ByteArray current = getPinWithin(0, 0, PinRequest::SignaturePin);
    const ByteArray fresh = getPinWithin(6, 12, PinRequest::NewSignaturePin);
    const ByteArray currentBlock = CardBaseFunctions::format2PinBlock(viewOf(current));
    const ByteArray freshBlock = CardBaseFunctions::format2PinBlock(viewOf(fresh));
    selectDF_SIG();
    const CardResponse response = sendCommand(
        CardBaseFunctions::changeReferenceDataApdu(kSignaturePin, currentBlock, freshBlock),
        "SeccosCard::changeDigitalPin");
    if (response.getStatusWord() == StatusWords::kOk) {
        return;
    }
    if (response.getStatusWord() == kWrongData) {
        raiseWithStatusText<PasswordInvalidException>(
            kSource, MessageId::PinLengthMayInvalidClass3Readers, response.getStatusWord());
    }
    raiseCommandJoined(MessageId::ModificationSignaturePinFailed, response, __LINE__);
}

void SeccosCard::resetDigitalPinRetryCounter()
{
    if (!canResetDigitalPinRetryCounter()) {
        raise<NotSupportedException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
    withPinKind(SignaturePukKind, [this] { resetSignaturePin(); });
}

void SeccosCard::resetSignaturePin()
{
    selectDF_SIG();
    if (isPinEntryOnKeypad()) {
        if (!isDisplayUsed()) {
            getMedia(PinRequest::SignaturePuk);
        }
        const CardResponse response = modifyPinOnReader(
            CardBaseFunctions::resetRetryCounterApdu(kSignaturePin, emptyBlock(), emptyBlock()), 6,
            12, 0, 8, kPinFormatBlock, getSignaturePukPrompt(),
            resetFirstIndex(signaturePinMessageIndex_), changeIndex(signaturePinMessageIndex_, 1),
            changeIndex(signaturePinMessageIndex_, 2));
        if (response.getStatusWord() == StatusWords::kOk) {
            return;
        }
        if (response.getStatusWord() == kWrongData) {
            raiseWithStatusText<PasswordLengthException>(
                kSource, MessageId::PukLengthDigitalPinMayInvalidClass, response.getStatusWord());
        }
        raiseCommand(MessageId::ResettingRetryCounterSignaturePinCardClass, response, "3",
                     __LINE__);
    }
    const ByteArray puk = getPinWithin(8, 12, PinRequest::SignaturePuk);
    const ByteArray fresh = getPinWithin(6, 12, PinRequest::NewSignaturePin);
    const ByteArray pukBlock = CardBaseFunctions::format2PinBlock(viewOf(puk));
    const ByteArray freshBlock = CardBaseFunctions::format2PinBlock(viewOf(fresh));
    selectDF_SIG();
    sendCommandExpectOk(
        CardBaseFunctions::resetRetryCounterApdu(kSignaturePin, pukBlock, freshBlock),
        "SeccosCard::resetPinRetryCounter",
        formatMessage(MessageId::ResettingRetryCounterSignaturePinFailed));
}

// TAN PINs

void SeccosCard::verifyTanPin()
{
    verifyLoop(MediaStatus::TanPinVerifyBegin, MediaStatus::TanPinVerifyEnd, PinRequest::TanPin,
               PinRequest::TanPinAgain, TanPinKind,
               [this](int32_t request) { verifyTanPassword(request); });
}

void SeccosCard::verifyTanPassword(int32_t request)
{
    if (isPinEntryOnKeypad()) {
        verifyTanPinClassII();
    } else {
        verifyTanPinClassI(request);
    }
}

void SeccosCard::verifyTanPinClassI(int32_t request)
{
    const ByteArray pin = getTanPin(request);
    const ByteArray block = CardBaseFunctions::format2PinBlock(viewOf(pin));
    selectDF_TAN();
    const CardResponse response = sendCommand(CardBaseFunctions::verifyApdu(kTanPin, block),
                                              "SeccosCard::verifyTanPinClassI");
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kTransportState) {
        raiseWithStatusText<CardCommandOrTanPinException>(
            kSource, MessageId::CardProbablyStillUsesInitialTanPin, statusWord);
    }
    raiseCommand(MessageId::VerificationUserTanPinCardUsingClass, response, "1", __LINE__);
}

void SeccosCard::verifyTanPinClassII()
{
    if (!isDisplayUsed()) {
        getMedia(PinRequest::TanPin);
    }
    CardResponse response;
    try {
        response = verifyPinOnReader(CardBaseFunctions::verifyApdu(kTanPin, emptyBlock()), 4, 12, 0,
                                     kPinFormatBlock, getTanPinPrompt(), tanPinMessageIndex_);
    } catch (const TimeoutException& timeout) {
        raise<TimeoutOrTanPinException>(kSource, MessageId::TimeoutOccurredCardStillUsingInitialTan,
                                        timeout.getMessage());
    }
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kWrongData) {
        raiseWithKind<PasswordInvalidException>(MessageId::VerificationPinFailed, statusWord,
                                                TanPinKind, __LINE__);
    }
    raiseCommand(MessageId::VerificationUserTanPinCardUsingClass, response, "3", __LINE__);
}

void SeccosCard::verifyAutoTanPin()
{
    const ByteArray id = getMediaId();
    ByteArray digits(kAutoTanBytes * 2, '0');
    digits.setSensitive();
    for (uint32_t i = 0; i < kAutoTanBytes; ++i) {
        const unsigned char byte = id.at(kAutoTanFirst + i);
        digits.at(2 * i) = static_cast<unsigned char>(0x30 + (byte >> 4));
        digits.at(2 * i + 1) = static_cast<unsigned char>(0x30 + (byte & 0x0F));
    }
    const ByteArray block = CardBaseFunctions::format2PinBlock(viewOf(digits));
    selectDF_TAN();
    const CardResponse response = sendCommand(CardBaseFunctions::verifyApdu(kAutoTanPin, block),
                                              "SeccosCard::verifyAutoTanPin");
    const uint16_t statusWord = response.getStatusWord();
    if (statusWord == StatusWords::kOk) {
        return;
    }
    if (statusWord == kTransportState) {
        raiseWithStatusText<CardCommandOrTanPinException>(
            kSource, MessageId::CardProbablyStillUsesInitialTanPin, statusWord);
    }
    raiseCommand(MessageId::VerificationAutoTanPinCardUsingClass, response, "1", __LINE__);
}

} // namespace SecurityApi
