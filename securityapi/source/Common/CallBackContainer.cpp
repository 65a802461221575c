/*
 * Passes status, media and PIN requests to function pointers, together with the context pointer
 * given at construction, and turns their answers into return values or exceptions. Once setOwner
 * has tied the container to an object, isActive switches the requests off when that object is
 * gone. For a PIN, the text allocated by the callback is copied into a ByteArray and the original
 * is wiped and freed.
 */
#include "Common/CallBackContainer.h"

#include "Common/Messages.h"
#include "Common/ParameterException.h"
#include "Common/PasswordAbortException.h"
#include "Common/PasswordLengthException.h"
#include "Common/SequenceException.h"
#include "Common/UserBreakException.h"

#include <cstdlib>
#include <cstring>

namespace SecurityApi {

namespace {

const char* const kSource = "../securityapi/source/Common/CallBackContainer";

// The PIN callback receives this function and must allocate its answer with it, because releasePin
// uses std::free. The text must end with a null byte, since its length is found with strlen.
void* allocatePin(size_t size) {
    return std::malloc(size);
}

// The PIN text of a callback answer: overwritten, then given back with the
// deallocator that matches allocatePin.
void releasePin(char* text) noexcept {
    if (text != nullptr) {
        wipeMemory(text, std::strlen(text));
        std::free(text);
    }
}

[[noreturn]] void missingCallback(const char* name, int32_t line) {
    throw ParameterException(formatMessage(56, name), line, kSource);
}

} // namespace

// The trace callback may be null, so getTraceCallback can return null even while the container is
// active.
CallBackContainer::CallBackContainer(void* context, StatusCallback status, MediaCallback media,
                                     PinCallback pin, TraceCallback trace)
    : context_(context), status_(status), media_(media), pin_(pin), trace_(trace) {
    if (status_ == nullptr) {
        missingCallback("setStatus", __LINE__);
    }
    if (media_ == nullptr) {
        missingCallback("getMedia", __LINE__);
    }
    if (pin_ == nullptr) {
        missingCallback("getPin", __LINE__);
    }
}

CallBackContainer::~CallBackContainer() = default;

void CallBackContainer::setOwner(HeapObject* owner) {
    owner_ = HeapObjectWeakPtr<HeapObject>(owner);
    bound_ = true;
}

// Without an owner the container counts as active; with one, only as long as the owner is valid.
bool CallBackContainer::isActive() const {
    return !bound_ || owner_.isValid();
}

void CallBackContainer::setStatus(int32_t status) const {
    if (!isActive()) {
        return;
    }
    if (status_ == nullptr) {
        missingCallback("setStatus", __LINE__);
    }
    status_(context_, status);
}

void CallBackContainer::getMedia(int32_t request) const {
    if (!isActive()) {
        return;
    }
    if (media_ == nullptr) {
        missingCallback("getMedia", __LINE__);
    }
    // Any answer other than 0 counts as a break by the user.
    if (media_(context_, request) != 0) {
        throw UserBreakException(formatMessage(519), __LINE__, kSource);
    }
}

ByteArray CallBackContainer::getPin(uint32_t minLength, int32_t maxLength, int32_t request) {
    // With the owner gone the result is an empty array and no exception, so callers must be ready
    // for one.
    if (!isActive()) {
        return ByteArray();
    }
    // Refuses a nested request, made while the callback is still running.
    if (inRequest_) {
        throw SequenceException(formatMessage(349), __LINE__, kSource);
    }
    if (pin_ == nullptr) {
        missingCallback("getPin", __LINE__);
    }

    char* text = nullptr;
    int32_t answer = 0;
    inRequest_ = true;
    try {
        answer = pin_(context_, request, &allocatePin, &text);
    } catch (...) {
        // Without this reset, an exception from the callback would make every later request fail
        // as nested.
        inRequest_ = false;
        releasePin(text);
        throw;
    }
    inRequest_ = false;

    if (answer != 0) {
        // The callback may have allocated text and still have refused, so it is released here too.
        releasePin(text);
        throw PasswordAbortException(formatMessage(525), __LINE__, kSource);
    }
    if (text == nullptr) {
        throw PasswordAbortException(formatMessage(522), __LINE__, kSource);
    }
    // Counted in bytes, and kept because the text is already freed when the limits are tested.
    const size_t length = std::strlen(text);
    ByteArray pin(text, static_cast<uint32_t>(length), true);
    releasePin(text);

    if (request != PinRequest::PasswordWithoutLengthCheck) {
        // A maxLength of 0 or less sets no upper limit: with a minLength of 5 and a maxLength of
        // 0, four bytes fail and forty pass.
        const bool tooLong = maxLength > 0 && length > static_cast<size_t>(maxLength);
        if (tooLong || length < minLength) {
            throw PasswordLengthException(formatMessage(356), __LINE__, kSource);
        }
    }
    return pin;
}

CallBackContainer::StatusCallback CallBackContainer::getStatusCallback() const {
    return isActive() ? status_ : nullptr;
}

CallBackContainer::TraceCallback CallBackContainer::getTraceCallback() const {
    return isActive() ? trace_ : nullptr;
}

} // namespace SecurityApi
