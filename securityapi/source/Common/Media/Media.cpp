/*
 * Supplies the default behaviour of a medium, which a concrete medium overrides where it can do
 * more: capability queries answer false, and operations on a signature PIN, PUK, transport PIN or
 * retry counter it lacks raise. The main control flow is in verify, which drives the derived
 * class's verifyMediaPassword until a PIN is accepted and reports begin and end to the host. PIN
 * requests, media requests and status reports go through the copy of the callbacks made by the
 * constructor.
 */
#include "Common/Media/Media.h"

#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/VerificationException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/Media"};

// Being marked noreturn, this lets getters with a return type consist of the call alone. The
// default argument is evaluated where the function is called, so the location is taken there and
// not in here.
[[noreturn]] void notSupported(MessageId id,
                               SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    raise<NotSupportedException>({kSource, where}, id);
}

[[noreturn]] void noSignaturePin(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    // Hands the location on; leaving it out would make notSupported take the line of this helper
    // instead of the caller's.
    notSupported(MessageId::SignaturePinMissing, where);
}

} // namespace

Media::Media(const CallBackContainer& callbacks) : callbacks_(callbacks) {}

Media::~Media() = default;

CallBackContainer Media::getCallBackContainer() const
{
    return callbacks_;
}

ByteArray Media::getMediaId() const
{
    // An empty id stands for not read yet, so a derived class has to pass a non-empty one to
    // setMediaId before this can succeed.
    if (mediaId_.empty()) {
        raise<SequenceException>(kSource, MessageId::MediumIdNotReadYet);
    }
    return mediaId_;
}

bool Media::hasDigitalPin() const
{
    return false;
}

bool Media::isDigitalPinChangeSupported() const
{
    noSignaturePin();
}

void Media::changeDigitalPin()
{
    noSignaturePin();
}

int32_t Media::getMaxDigitalPinLength() const
{
    noSignaturePin();
}

int32_t Media::getMinDigitalPinLength() const
{
    noSignaturePin();
}

bool Media::isDigitalPinNumeric() const
{
    noSignaturePin();
}

bool Media::isDigitalPinValid(const ByteArray&) const
{
    noSignaturePin();
}

uint16_t Media::getPinRetryCounter()
{
    notSupported(MessageId::RetryCounterNotSet);
}

uint16_t Media::getDigitalPinRetryCounter()
{
    notSupported(MessageId::RetryCounterNotSet);
}

uint16_t Media::getLastRetryCounter() const
{
    // 0xFFFF marks the unknown counter, while 0 is a real value and is returned.
    if (lastRetryCounter_ == UnknownRetryCounter) {
        raise<SimpleException>(kSource, MessageId::RetryCounterNotSet);
    }
    return lastRetryCounter_;
}

// Sets no limit of its own on the attempts: the loop ends when a PIN is accepted or when an
// exception other than the three wrong-PIN kinds leaves it. Such an exception skips VerifyEnd, so
// the host sees that status only after success.
void Media::verify()
{
    setStatus(MediaStatus::VerifyBegin);
    int32_t request = PinRequest::CurrentPin;
    for (;;) {
        try {
            verifyMediaPassword(request);
            // Drops the counter an earlier failed attempt may have stored, so getLastRetryCounter
            // raises again after success.
            clearRetryCounter();
            break;
        } catch (const VerificationException&) {
        } catch (const PasswordLengthException&) {
        } catch (const PasswordInvalidException&) {
        } catch (AuthenticationBlockedException& blocked) {
            // Caught by non-const reference, so the PIN kind is written into the exception in
            // flight and the bare throw passes that same object on.
            blocked.setPinKind(1);
            throw;
        }
        // A wrong PIN: ask again. On a keypad the host learns of the wrong
        // entry first and may end the run by raising or cancelling.
        request = PinRequest::CurrentPinAgain;
        if (isPinEntryOnKeypad()) {
            getMedia(PinRequest::CurrentPinAgain);
        }
    }
    setStatus(MediaStatus::VerifyEnd);
}

void Media::setStatus(int32_t status)
{
    callbacks_.setStatus(status);
}

bool Media::canResetPinRetryCounter() const
{
    return false;
}

bool Media::canResetDigitalPinRetryCounter() const
{
    return false;
}

void Media::resetPinRetryCounter()
{
    notSupported(MessageId::RetryCounterCannotResetted);
}

void Media::resetDigitalPinRetryCounter()
{
    notSupported(MessageId::RetryCounterSignaturePinCannotResetted);
}

bool Media::isDigitalSignatureSupported() const
{
    return false;
}

int32_t Media::getMaxPukLength() const
{
    notSupported(MessageId::PukMissing);
}

int32_t Media::getMinPukLength() const
{
    notSupported(MessageId::PukMissing);
}

int32_t Media::getMaxDigitalPukLength() const
{
    notSupported(MessageId::DigitalPukMissing);
}

int32_t Media::getMinDigitalPukLength() const
{
    notSupported(MessageId::DigitalPukMissing);
}

bool Media::isPinInitial()
{
    return false;
}

bool Media::isDigitalPinInitial()
{
    return false;
}

bool Media::isTransportPinSupported() const
{
    return false;
}

bool Media::isDigitalTransportPinSupported() const
{
    return false;
}

void Media::changeTransportPin()
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium,
                                 "changeTransportPin");
}

void Media::changeTransportDigitalPin()
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium,
                                 "changeTransportDigitalPin");
}

// Does nothing instead of raising, so callers can bracket their changes even on a medium that
// writes each one at once.
void Media::beginUpdate() {}

void Media::endUpdate() {}

ByteArray Media::getPin(int32_t request)
{
    // The minimum is signed but the callback gets an unsigned one, so zero or a negative value
    // becomes 0; a plain cast would turn -1 into 4294967295.
    const int32_t minLength = getMinPinLength();
    return callbacks_.getPin(minLength > 0 ? static_cast<uint32_t>(minLength) : 0u,
                             getMaxPinLength(), request);
}

void Media::getMedia(int32_t request)
{
    callbacks_.getMedia(request);
}

void Media::setRetryCounter(uint16_t counter)
{
    // Storing 0xFFFF here has the same effect as clearRetryCounter.
    lastRetryCounter_ = counter;
}

void Media::clearRetryCounter()
{
    lastRetryCounter_ = UnknownRetryCounter;
}

} // namespace SecurityApi
