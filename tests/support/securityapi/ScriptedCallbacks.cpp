/*
 * Plays the host behind a CallBackContainer: tests queue answers beforehand, and the static
 * callbacks recover the fixture from the context pointer, record the request and take the next
 * answer. PIN and medium requests have separate queues, each consumed from the front, so answers
 * must be queued in the order in which the requests will come. A PIN request that finds neither a
 * queued answer nor a default fails the test, while a medium request without an answer gets 0.
 */
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using SecurityApi::ByteArray;
using SecurityApi::CallBackContainer;

namespace ZsTest {

ByteArray sensitiveText(std::string_view text)
{
    return ByteArray(text.data(), static_cast<uint32_t>(text.size()), true);
}

ScriptedCallbacks::ScriptedCallbacks() = default;

CallBackContainer ScriptedCallbacks::container()
{
    return CallBackContainer(this, &onStatus, &onMedia, &onPin, &onTrace);
}

void ScriptedCallbacks::answerPin(std::string_view pin)
{
    // A null action becomes an empty std::function, which onPin tests before calling.
    answerPinAfter(nullptr, pin);
}

void ScriptedCallbacks::cancelPin(int32_t result)
{
    PinAnswer answer;
    answer.kind = PinAnswer::Kind::Cancel;
    answer.result = result;
    pinScript_.push_back(std::move(answer));
}

void ScriptedCallbacks::answerNoPin()
{
    PinAnswer answer;
    answer.kind = PinAnswer::Kind::NoText;
    pinScript_.push_back(std::move(answer));
}

void ScriptedCallbacks::answerPinAfter(std::function<void()> action, std::string_view pin)
{
    PinAnswer answer;
    answer.text = sensitiveText(pin);
    answer.before = std::move(action);
    pinScript_.push_back(std::move(answer));
}

void ScriptedCallbacks::alwaysAnswerPin(std::string_view pin)
{
    defaultPin_ = sensitiveText(pin);
    hasDefaultPin_ = true;
}

void ScriptedCallbacks::answerMedia(int32_t result)
{
    answerMediaAfter(nullptr, result);
}

void ScriptedCallbacks::answerMediaAfter(std::function<void()> action, int32_t result)
{
    mediaScript_.push_back(MediaAnswer{result, std::move(action)});
}

void ScriptedCallbacks::onStatus(void* context, int32_t status)
{
    static_cast<ScriptedCallbacks*>(context)->statuses_.push_back(status);
}

int32_t ScriptedCallbacks::onMedia(void* context, int32_t request)
{
    auto* self = static_cast<ScriptedCallbacks*>(context);
    self->mediaRequests_.push_back(request);
    if (self->mediaScript_.empty()) {
        return 0;
    }
    // The answer leaves the queue before its action runs, so an action that throws or causes
    // another medium request does not meet the same entry again.
    MediaAnswer answer = std::move(self->mediaScript_.front());
    self->mediaScript_.pop_front();
    if (answer.before) {
        answer.before();
    }
    return answer.result;
}

int32_t ScriptedCallbacks::onPin(void* context, int32_t request,
                                 CallBackContainer::PinAllocator allocate, char** pin)
{
    auto* self = static_cast<ScriptedCallbacks*>(context);
    self->pinRequests_.push_back(request);
    PinAnswer answer;
    if (!self->pinScript_.empty()) {
        answer = std::move(self->pinScript_.front());
        self->pinScript_.pop_front();
    } else if (self->hasDefaultPin_) {
        // Copied, not moved: the default must serve later requests too. The fresh PinAnswer is
        // already of kind Text without an action.
        answer.text = self->defaultPin_;
    } else {
        ADD_FAILURE() << "unexpected PIN request " << request;
        // The same nonzero result as cancelPin's default; *pin is left untouched.
        return 1;
    }
    if (answer.before) {
        answer.before();
    }
    switch (answer.kind) {
    case PinAnswer::Kind::Cancel:
        return answer.result;
    case PinAnswer::Kind::NoText:
        *pin = nullptr;
        return 0;
    case PinAnswer::Kind::Text:
        break;
    }
    // One byte more than the text for the terminator: the PIN 5678 takes five bytes. The buffer
    // comes from the caller's allocator, not from memory of the fixture.
    char* text = static_cast<char*>(allocate(answer.text.size() + 1));
    // An empty text still gets a buffer of one byte holding just the terminator.
    if (!answer.text.empty()) {
        std::memcpy(text, answer.text.get(), answer.text.size());
    }
    text[answer.text.size()] = '\0';
    *pin = text;
    return 0;
}

void ScriptedCallbacks::onTrace(void* context, const CallBackContainer::TraceRecord& record)
{
    // The bytes too, as the security box writes them, so that checks for
    // secrets see everything a trace would show.
    std::string line = record.text ? record.text : "";
    if (record.data != nullptr && record.dataLength > 0) {
        line += " " + ByteArray(record.data, record.dataLength).toHexString();
    }
    static_cast<ScriptedCallbacks*>(context)->traceLines_.push_back(std::move(line));
}

} // namespace ZsTest
