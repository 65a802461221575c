#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ZsTest {

// The host side of a CallBackContainer for tests: the PIN callback answers
// from a script, the medium callback from a queue of results (0 when the
// queue is empty), and every status code, request and trace line is
// recorded. The container's context is the fixture itself, so the fixture
// must outlive every container it hands out.
//
// Scripted PINs are held in sensitive arrays like real ones.
class ScriptedCallbacks {
public:
    ScriptedCallbacks();
    ScriptedCallbacks(const ScriptedCallbacks&) = delete;
    ScriptedCallbacks& operator=(const ScriptedCallbacks&) = delete;

    // A container with all four callbacks and this fixture as context.
    SecurityApi::CallBackContainer container();

    // The next PIN request is answered with this text.
    void answerPin(std::string_view pin);
    // The next PIN request is cancelled: the callback returns `result`.
    void cancelPin(int32_t result = 1);
    // The next PIN request returns 0 without a text.
    void answerNoPin();
    // The next PIN request runs `action` (which may throw or call back into a
    // container) and then answers with `pin`.
    void answerPinAfter(std::function<void()> action, std::string_view pin);
    // Requests beyond the script are answered with this text instead of
    // failing the test.
    void alwaysAnswerPin(std::string_view pin);

    // The next medium request returns `result` (0 = go on).
    void answerMedia(int32_t result);
    // The next medium request runs `action` (for example a throw) first.
    void answerMediaAfter(std::function<void()> action, int32_t result);

    const std::vector<int32_t>& statuses() const { return statuses_; }
    const std::vector<int32_t>& pinRequests() const { return pinRequests_; }
    const std::vector<int32_t>& mediaRequests() const { return mediaRequests_; }
    const std::vector<std::string>& traceLines() const { return traceLines_; }
    size_t pendingPinAnswers() const { return pinScript_.size(); }

    // The callbacks themselves, for containers built by hand.
    static void onStatus(void* context, int32_t status);
    static int32_t onMedia(void* context, int32_t request);
    static int32_t onPin(void* context, int32_t request,
                         SecurityApi::CallBackContainer::PinAllocator allocate, char** pin);
    static void onTrace(void* context, const SecurityApi::CallBackContainer::TraceRecord& record);

private:
    struct PinAnswer {
        enum class Kind { Text, Cancel, NoText } kind = Kind::Text;
        SecurityApi::ByteArray text; // sensitive
        int32_t result = 0;
        std::function<void()> before;
    };
    struct MediaAnswer {
        int32_t result = 0;
        std::function<void()> before;
    };

    std::deque<PinAnswer> pinScript_;
    SecurityApi::ByteArray defaultPin_;
    bool hasDefaultPin_ = false;
    std::deque<MediaAnswer> mediaScript_;
    std::vector<int32_t> statuses_;
    std::vector<int32_t> pinRequests_;
    std::vector<int32_t> mediaRequests_;
    std::vector<std::string> traceLines_;
};

// A sensitive array of a text, as a PIN arrives from a container.
SecurityApi::ByteArray sensitiveText(std::string_view text);

} // namespace ZsTest
