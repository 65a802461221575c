/*
 * Carries status reports, medium requests and PIN requests from a medium to the host's callback
 * functions. These calls first ask isActive, so a container whose owner is gone returns quietly,
 * even where a callback is missing. A cancellation by the host comes back as an exception. The PIN
 * path also guards against re-entry, puts the host's text into a sensitive array, wipes the host's
 * buffer and only then checks the length.
 */
#include "Common/Media/CallBackContainer.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/UserBreakException.h"

#include <cstdlib>
#include <cstring>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/CallBackContainer"};

void* allocatePin(size_t size)
{
    // Must stay paired with std::free in releasePin; the host is handed this function so that its
    // buffer comes from the same heap.
    return std::malloc(size);
}

// The PIN text of a callback answer: overwritten, then given back with the
// deallocator that matches allocatePin.
void releasePin(char* text) noexcept
{
    if (text != nullptr) {
        // Wiping has to come before the free, and relies on the NUL terminator to know how far to
        // go.
        wipeMemory(text, std::strlen(text));
        std::free(text);
    }
}

[[noreturn]] void
missingCallback(const char* name,
                SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    raise<ParameterException>({kSource, where}, MessageId::CallbackNotSet, name);
}

} // namespace

CallBackContainer::CallBackContainer(void* context, StatusCallback status, MediaCallback media,
                                     PinCallback pin, TraceCallback trace)
    : context_(context), status_(status), media_(media), pin_(pin), trace_(trace)
{
    if (status_ == nullptr) {
        missingCallback("setStatus");
    }
    if (media_ == nullptr) {
        missingCallback("getMedia");
    }
    if (pin_ == nullptr) {
        missingCallback("getPin");
    }
}

CallBackContainer::~CallBackContainer() = default;

void CallBackContainer::setOwner(HeapObject* owner)
{
    owner_ = HeapObjectWeakPtr<HeapObject>(owner);
    // Tells a container that never had an owner, which stays active, from one whose owner is gone.
    bound_ = true;
}

bool CallBackContainer::isActive() const
{
    return !bound_ || owner_.isValid();
}

void CallBackContainer::setStatus(int32_t status) const
{
    if (!isActive()) {
        return;
    }
    // Still needed after the constructor's checks, because a default-constructed container has no
    // callbacks.
    if (status_ == nullptr) {
        missingCallback("setStatus");
    }
    status_(context_, status);
}

void CallBackContainer::getMedia(int32_t request) const
{
    if (!isActive()) {
        return;
    }
    if (media_ == nullptr) {
        missingCallback("getMedia");
    }
    if (media_(context_, request) != 0) {
        raise<UserBreakException>(kSource, MessageId::UserCancelledInsertionMedium);
    }
}

ByteArray CallBackContainer::getPin(uint32_t minLength, int32_t maxLength, int32_t request)
{
    if (!isActive()) {
        return ByteArray();
    }
    if (inRequest_) {
        raise<SequenceException>(kSource, MessageId::PinCallbackRecursive);
    }
    if (pin_ == nullptr) {
        missingCallback("getPin");
    }

    char* text = nullptr;
    int32_t answer = 0;
    inRequest_ = true;
    try {
        answer = pin_(context_, request, &allocatePin, &text);
    } catch (...) {
        // Left set, the flag would make every later PIN request on this container fail as
        // recursive.
        inRequest_ = false;
        releasePin(text);
        throw;
    }
    inRequest_ = false;

    if (answer != 0) {
        // A host that cancels may already have filled the buffer, so it is released here as well.
        releasePin(text);
        raise<PasswordAbortException>(kSource, MessageId::UserCancelledPinEntry);
    }
    if (text == nullptr) {
        raise<PasswordAbortException>(kSource, MessageId::UserDidNotEnterPin);
    }
    const size_t length = std::strlen(text);
    ByteArray pin(text, static_cast<uint32_t>(length), true);
    // Released before the length check, so the raise below leaves no buffer to free.
    releasePin(text);

    if (request != PinRequest::PasswordWithoutLengthCheck) {
        // With limits 5 and 8, lengths 4 and 9 are refused; with a maximum of 0, length 9 passes.
        // Length is counted in bytes, so a character encoded in two bytes counts twice.
        const bool tooLong = maxLength > 0 && length > static_cast<size_t>(maxLength);
        if (tooLong || length < minLength) {
            raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
        }
    }
    return pin;
}

CallBackContainer::StatusCallback CallBackContainer::getStatusCallback() const
{
    return isActive() ? status_ : nullptr;
}

CallBackContainer::TraceCallback CallBackContainer::getTraceCallback() const
{
    // Null can also mean that no trace callback was given, so callers must test the result even
    // while the owner lives.
    return isActive() ? trace_ : nullptr;
}

} // namespace SecurityApi
