#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectWeakPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/MediaCodes.h"

#include <cstddef>
#include <cstdint>

namespace SecurityApi {

// The functions through which a medium (and its card reader) talks back to
// whoever started it: status reports, requests for the medium, PIN and
// password requests, and trace lines of the card-reader layer. Every
// function gets the container's context pointer first.
//
// A container bound to an owner falls silent once the owner is gone: every
// copy shares the owner's weak pointer, so the medium's and the reader's
// copies stop calling into a destroyed security box together.
class CallBackContainer {
public:
    using StatusCallback = void (*)(void* context, int32_t status);
    // 0 = go on; any other value = the user cancelled.
    using MediaCallback = int32_t (*)(void* context, int32_t request);
    // Memory for the PIN text that a PIN callback hands back.
    using PinAllocator = void* (*)(size_t size);
    // 0 = answered: *pin is the NUL-terminated text, allocated with
    // `allocate`, or null for no PIN. Any other value = the user cancelled.
    // The container wipes and frees the text.
    using PinCallback = int32_t (*)(void* context, int32_t request, PinAllocator allocate,
                                    char** pin);

    // One trace line of the card-reader layer. Never carries a secret.
    struct TraceRecord {
        const char* sourceFile;
        int32_t line;
        const char* function;
        int32_t category;          // 6 for the card-reader layer
        int32_t level;             // 2 error, 4 warning, 8 information, else debug
        const unsigned char* data; // optional bytes, written in hexadecimal
        uint32_t dataLength;
        const char* text;
    };
    using TraceCallback = void (*)(void* context, const TraceRecord& record);

    CallBackContainer() = default;
    // The trace callback may be null, the others not: the first missing one
    // raises ParameterException 56 naming "setStatus", "getMedia" or "getPin".
    CallBackContainer(void* context, StatusCallback status, MediaCallback media, PinCallback pin,
                      TraceCallback trace);
    CallBackContainer(const CallBackContainer&) = default;
    CallBackContainer& operator=(const CallBackContainer&) = default;
    virtual ~CallBackContainer();

    void setContext(void* context) { context_ = context; }
    void* getContext() const { return context_; }

    // Binds the container (and every later copy) to the owner's life time.
    void setOwner(HeapObject* owner);
    // True unless the container is bound and its owner is gone.
    bool isActive() const;

    // Reports a status code. Does nothing while inactive; ParameterException
    // 56 without a status callback.
    void setStatus(int32_t status) const;
    // Asks for the medium (or reports a failed keypad PIN). Does nothing
    // while inactive; UserBreakException 519 when the user cancels;
    // ParameterException 56 without a medium callback.
    void getMedia(int32_t request) const;
    // Asks for a PIN or password and returns it in a sensitive array. A
    // maximum of 0 or below means no upper limit; request code 11 is not
    // length-checked. While inactive: an empty array, nothing is asked.
    // SequenceException 349 when asked from inside a running PIN request;
    // PasswordAbortException 525 on cancel, 522 when no text came back;
    // PasswordLengthException 356 for a length outside the limits.
    ByteArray getPin(uint32_t minLength, int32_t maxLength, int32_t request);

    // What a card reader takes over; the callbacks read as null while the
    // container is inactive.
    StatusCallback getStatusCallback() const;
    TraceCallback getTraceCallback() const;

private:
    void* context_ = nullptr;
    StatusCallback status_ = nullptr;
    MediaCallback media_ = nullptr;
    PinCallback pin_ = nullptr;
    TraceCallback trace_ = nullptr;
    bool inRequest_ = false;
    bool bound_ = false;
    HeapObjectWeakPtr<HeapObject> owner_;
};

} // namespace SecurityApi
