/*
 * Supplies the common behaviour of a medium: optional features answer no or raise
 * NotSupportedException, while verify runs the PIN dialogue. Status reports, PIN requests and
 * medium requests go out through the callback container held by the object. The retry counter is
 * shared state: setRetryCounter fills it, getLastRetryCounter reads it and a successful verify
 * clears it.
 */
#include "Common/Media.h"

#include "Common/AuthenticationBlockedException.h"
#include "Common/Messages.h"
#include "Common/NotSupportedException.h"
#include "Common/PasswordInvalidException.h"
#include "Common/PasswordLengthException.h"
#include "Common/SequenceException.h"
#include "Common/SimpleException.h"
#include "Common/VerificationException.h"

namespace SecurityApi {

namespace {

const char* const kSource = "../securityapi/source/Common/Media";

// Takes the line from the caller, since __LINE__ written here would name this helper in every
// error. Being noreturn, it lets methods with a return type end in this call without a return
// statement.
[[noreturn]] void notSupported(int32_t id, int32_t line) {
    throw NotSupportedException(formatMessage(id), line, kSource);
}

[[noreturn]] void noSignaturePin(int32_t line) {
    notSupported(157, line);
}

} // namespace

Media::Media(const CallBackContainer& callbacks) : callbacks_(callbacks) {}

Media::~Media() = default;

CallBackContainer Media::getCallBackContainer() const {
    return callbacks_;
}

ByteArray Media::getMediaId() const {
    // Asking before an id is present counts as a wrong order of calls, so the caller gets an
    // exception instead of an empty id.
    if (mediaId_.empty()) {
        throw SequenceException(formatMessage(304), __LINE__, kSource);
    }
    return mediaId_;
}

bool Media::hasDigitalPin() const {
    return false;
}

bool Media::isDigitalPinChangeSupported() const {
    noSignaturePin(__LINE__);
}

void Media::changeDigitalPin() {
    noSignaturePin(__LINE__);
}

int32_t Media::getMaxDigitalPinLength() const {
    noSignaturePin(__LINE__);
}

int32_t Media::getMinDigitalPinLength() const {
    noSignaturePin(__LINE__);
}

bool Media::isDigitalPinNumeric() const {
    noSignaturePin(__LINE__);
}

bool Media::isDigitalPinValid(const ByteArray&) const {
    noSignaturePin(__LINE__);
}

uint16_t Media::getPinRetryCounter() {
    notSupported(391, __LINE__);
}

uint16_t Media::getDigitalPinRetryCounter() {
    notSupported(391, __LINE__);
}

uint16_t Media::getLastRetryCounter() const {
    // UnknownRetryCounter stands for no count held, so after a successful verify this raises until
    // setRetryCounter stores a new value.
    if (lastRetryCounter_ == UnknownRetryCounter) {
        throw SimpleException(formatMessage(391), __LINE__, kSource);
    }
    return lastRetryCounter_;
}

// Repeats the PIN check until it succeeds or an exception leaves the loop, such as a blocked PIN
// or a cancelled request. VerifyEnd is reported on success alone, so a host that saw VerifyBegin
// must also expect an exception as the end.
void Media::verify() {
    setStatus(MediaStatus::VerifyBegin);
    int32_t request = PinRequest::CurrentPin;
    for (;;) {
        try {
            verifyMediaPassword(request);
            clearRetryCounter();
            break;
        } catch (const VerificationException&) {
        } catch (const PasswordLengthException&) {
        } catch (const PasswordInvalidException&) {
        } catch (AuthenticationBlockedException& blocked) {
            // The exception is caught by non-const reference so that the kind can be added, and
            // the bare throw passes on that same object.
            blocked.setPinKind(1);
            throw;
        }
        // A wrong PIN: ask again. On a keypad the host learns of the wrong
        // entry first and may end the run by raising or cancelling.
        request = PinRequest::CurrentPinAgain;
        // Without a keypad nothing is sent here; the new request code simply reaches the next
        // verifyMediaPassword call.
        if (isPinEntryOnKeypad()) {
            getMedia(PinRequest::CurrentPinAgain);
        }
    }
    setStatus(MediaStatus::VerifyEnd);
}

void Media::setStatus(int32_t status) {
    callbacks_.setStatus(status);
}

bool Media::canResetPinRetryCounter() const {
    return false;
}

bool Media::canResetDigitalPinRetryCounter() const {
    return false;
}

void Media::resetPinRetryCounter() {
    notSupported(389, __LINE__);
}

void Media::resetDigitalPinRetryCounter() {
    notSupported(388, __LINE__);
}

bool Media::isDigitalSignatureSupported() const {
    return false;
}

int32_t Media::getMaxPukLength() const {
    notSupported(377, __LINE__);
}

int32_t Media::getMinPukLength() const {
    notSupported(377, __LINE__);
}

int32_t Media::getMaxDigitalPukLength() const {
    notSupported(161, __LINE__);
}

int32_t Media::getMinDigitalPukLength() const {
    notSupported(161, __LINE__);
}

bool Media::isPinInitial() {
    return false;
}

bool Media::isDigitalPinInitial() {
    return false;
}

bool Media::isTransportPinSupported() const {
    return false;
}

bool Media::isDigitalTransportPinSupported() const {
    return false;
}

void Media::changeTransportPin() {
    throw NotSupportedException(formatMessage(208, "changeTransportPin"), __LINE__, kSource);
}

void Media::changeTransportDigitalPin() {
    throw NotSupportedException(formatMessage(208, "changeTransportDigitalPin"), __LINE__, kSource);
}

void Media::beginUpdate() {}

void Media::endUpdate() {}

ByteArray Media::getPin(int32_t request) {
    const int32_t minLength = getMinPinLength();
    // A negative minimum becomes 0, because -1 converted to unsigned would be 4294967295 and no
    // PIN could be long enough. The maximum stays signed, as the container reads 0 or below as no
    // upper limit.
    return callbacks_.getPin(minLength > 0 ? static_cast<uint32_t>(minLength) : 0u,
                             getMaxPinLength(), request);
}

void Media::getMedia(int32_t request) {
    callbacks_.getMedia(request);
}

void Media::setRetryCounter(uint16_t counter) {
    lastRetryCounter_ = counter;
}

void Media::clearRetryCounter() {
    lastRetryCounter_ = UnknownRetryCounter;
}

} // namespace SecurityApi
