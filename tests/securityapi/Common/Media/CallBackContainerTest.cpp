/*
 * Checks how a CallBackContainer passes status, medium and PIN requests to its host, and what
 * happens when a callback, an answer or the owner is missing. ScriptedCallbacks plays the host: a
 * test queues answers, calls the container that container() builds, then compares the requests the
 * host recorded. Failures are matched by type and text, with messageOf supplying the message that
 * was thrown and formatMessage the expected one. The last test needs no host and looks at the
 * trace names of PIN requests.
 */
#include "Common/Media/CallBackContainer.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Messages/Messages.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "support/ExceptionMessage.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

using C = ScriptedCallbacks;

// Adds nothing to HeapObject; it exists so that a container can be tied to an object whose end the
// test controls.
class Owner : public HeapObject {};

} // namespace

TEST(CallBackContainer, TheFirstMissingCallbackIsNamed)
{
    ScriptedCallbacks host;
    struct Case {
        CallBackContainer::StatusCallback status;
        CallBackContainer::MediaCallback media;
        CallBackContainer::PinCallback pin;
        const char* named;
    };
    // The rows fix the order of the checks: status first, then medium, then PIN. With all three
    // null, as in the last row, the message still names setStatus alone.
    const Case cases[] = {{&C::onStatus, &C::onMedia, nullptr, "getPin"},
                          {nullptr, &C::onMedia, nullptr, "setStatus"},
                          {&C::onStatus, nullptr, &C::onPin, "getMedia"},
                          {nullptr, nullptr, nullptr, "setStatus"}};
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { CallBackContainer(&host, c.status, c.media, c.pin, nullptr); }),
                  formatMessage(56, c.named));
    }
    // The trace callback is optional.
    EXPECT_NO_THROW(CallBackContainer(&host, &C::onStatus, &C::onMedia, &C::onPin, nullptr));
}

TEST(CallBackContainer, AnEmptyContainerNamesTheMissingCallbackOnUse)
{
    CallBackContainer empty;
    // Being active does not depend on having callbacks. The default constructor accepts their
    // absence, where the other constructor throws, and the error comes at the first use instead.
    EXPECT_TRUE(empty.isActive());
    EXPECT_EQ(messageOf<ParameterException>([&] { empty.setStatus(3800004); }),
              formatMessage(56, "setStatus"));
    EXPECT_EQ(messageOf<ParameterException>([&] { empty.getMedia(9); }),
              formatMessage(56, "getMedia"));
    EXPECT_EQ(messageOf<ParameterException>([&] { empty.getPin(0, 0, 0); }),
              formatMessage(56, "getPin"));
}

TEST(CallBackContainer, StatusAndMediumRequestsReachTheHostWithItsContext)
{
    ScriptedCallbacks host;
    CallBackContainer callbacks = host.container();
    EXPECT_EQ(callbacks.getContext(), &host);
    callbacks.setStatus(MediaStatus::VerifyBegin);
    host.answerMedia(0);
    callbacks.getMedia(PinRequest::MediumStillMissing);
    host.answerMedia(-1);
    // A medium answer of 0 lets the call return, while -1 turns into a UserBreakException. The
    // cancelled request 9 is still recorded after 10, because the host has to be asked before it
    // can refuse.
    EXPECT_EQ(messageOf<UserBreakException>([&] { callbacks.getMedia(9); }), formatMessage(519));
    EXPECT_EQ(host.statuses(), std::vector<int32_t>{3800004});
    EXPECT_EQ(host.mediaRequests(), std::vector<int32_t>({10, 9}));

    // An exception of the host passes through unchanged.
    host.answerMediaAfter([] { throw std::runtime_error("host"); }, 0);
    // The host's own exception type must arrive, not a UserBreakException, so a host can tell its
    // failures from a cancel.
    EXPECT_THROW(callbacks.getMedia(1), std::runtime_error);
}

TEST(CallBackContainer, PinLengthLimits)
{
    struct Case {
        uint32_t min;
        // Neither -1 nor 0 sets an upper limit: 13 digits pass with -1, and "x" passes with 0.
        int32_t max;
        // Request 11 skips the length check: "123" is accepted for it with limits 4 to 8 but
        // refused for request 0. Request 4 is checked as usual, so 5 digits fail a minimum of 6.
        int32_t request;
        const char* answer;
        bool accepted;
    };
    // Both limits are inclusive: with 4 to 8, lengths 4 and 8 pass while 3 and 9 fail.
    const Case cases[] = {
        {4, 8, 0, "1234", true},
        {4, 8, 0, "12345678", true},
        {4, 8, 0, "123", false},
        {4, 8, 0, "123456789", false},
        {4, 8, 11, "123", true},
        {4, 8, 11, "123456789", true},
        {4, 8, 11, "", true},
        {0, -1, 0, "", true},
        {0, -1, 0, "1234567890123", true},
        {0, 0, 3, "x", true},
        {1, 0, 0, "", false},
        {6, 12, 4, "12345", false},
    };
    for (const Case& c : cases) {
        ScriptedCallbacks host;
        CallBackContainer callbacks = host.container();
        host.answerPin(c.answer);
        if (c.accepted) {
            const ByteArray pin = callbacks.getPin(c.min, c.max, c.request);
            EXPECT_EQ(pin, sensitiveText(c.answer)) << c.answer;
            EXPECT_TRUE(pin.isSensitive()) << c.answer;
        } else {
            try {
                callbacks.getPin(c.min, c.max, c.request);
                ADD_FAILURE() << c.answer;
            } catch (const PasswordLengthException& e) {
                EXPECT_EQ(e.getMessage(), formatMessage(356)) << c.answer;
                EXPECT_EQ(e.getPinKind(), 0);
            }
        }
        // One entry even for a refused PIN: the length is judged after the host has answered, and
        // the container does not ask again by itself.
        EXPECT_EQ(host.pinRequests(), std::vector<int32_t>{c.request});
    }
}

TEST(CallBackContainer, CancelledOrMissingPin)
{
    ScriptedCallbacks host;
    CallBackContainer callbacks = host.container();
    host.cancelPin(1);
    EXPECT_EQ(messageOf<PasswordAbortException>([&] { callbacks.getPin(4, 8, 0); }),
              formatMessage(525));
    host.answerNoPin();
    // A minimum of 0 keeps the length check out of the way, so the failure comes from the missing
    // answer. It has its own message, 522, apart from 525 for a cancel.
    EXPECT_EQ(messageOf<PasswordAbortException>([&] { callbacks.getPin(0, 8, 0); }),
              formatMessage(522));
    // The request flag was cleared: the next request works.
    host.answerPin("1234");
    EXPECT_EQ(callbacks.getPin(4, 8, 1), sensitiveText("1234"));
}

TEST(CallBackContainer, AnExceptionOfThePinCallbackPassesAndClearsTheRequest)
{
    ScriptedCallbacks host;
    CallBackContainer callbacks = host.container();
    host.answerPinAfter([] { throw std::runtime_error("dialog closed"); }, "");
    EXPECT_THROW(callbacks.getPin(4, 8, 0), std::runtime_error);
    host.answerPin("4321");
    // Had the throw left the request flag set, this call would fail with a SequenceException, as a
    // nested request does.
    EXPECT_EQ(callbacks.getPin(4, 8, 0), sensitiveText("4321"));
}

TEST(CallBackContainer, ANestedPinRequestIsRefused)
{
    ScriptedCallbacks host;
    CallBackContainer callbacks = host.container();
    std::optional<std::string> nested;
    // The hook runs while the outer getPin is still waiting for its answer. messageOf catches the
    // refusal inside the hook, so the outer request can go on to receive "1234".
    host.answerPinAfter(
        [&] { nested = messageOf<SequenceException>([&] { callbacks.getPin(0, 0, 0); }); }, "1234");
    // The running request is not disturbed.
    EXPECT_EQ(callbacks.getPin(4, 8, 0), sensitiveText("1234"));
    EXPECT_EQ(nested, formatMessage(349));
    // The refused request never reaches the host, so just the outer request 0 is recorded.
    EXPECT_EQ(host.pinRequests(), std::vector<int32_t>{0});

    // Each copy has a request flag of its own.
    CallBackContainer copy = callbacks;
    // Queue order matters here: the outer request takes this first answer, and the hook's request
    // on the copy then takes the "x" queued next.
    host.answerPinAfter([&] { EXPECT_EQ(copy.getPin(0, 0, 1), sensitiveText("x")); }, "1234");
    host.answerPin("x");
    EXPECT_EQ(callbacks.getPin(4, 8, 0), sensitiveText("1234"));
}

TEST(CallBackContainer, FallsSilentWithItsOwnerInEveryCopy)
{
    ScriptedCallbacks host;
    auto owner = makeHeapObject<Owner>();
    CallBackContainer callbacks = host.container();
    // Set before the copies are made, so that they take over the tie to the owner.
    callbacks.setOwner(owner.get());
    CallBackContainer copy(callbacks);
    CallBackContainer assigned;
    assigned = callbacks;
    EXPECT_TRUE(copy.isActive());
    EXPECT_EQ(copy.getStatusCallback(), &C::onStatus);
    EXPECT_EQ(copy.getTraceCallback(), &C::onTrace);

    owner.release();
    // Covers the original, a copy-constructed and a copy-assigned container. Silent means no
    // exception either: getMedia returns normally, and getPin gives an empty array despite its
    // minimum of 4. The context pointer stays readable.
    for (CallBackContainer* c : {&callbacks, &copy, &assigned}) {
        EXPECT_FALSE(c->isActive());
        c->setStatus(3800004);
        c->getMedia(9);
        EXPECT_TRUE(c->getPin(4, 8, 0).empty());
        EXPECT_EQ(c->getStatusCallback(), nullptr);
        EXPECT_EQ(c->getTraceCallback(), nullptr);
        EXPECT_EQ(c->getContext(), &host);
    }
    // A copy made after the owner went is silent too.
    const CallBackContainer late(callbacks);
    EXPECT_FALSE(late.isActive());
    EXPECT_TRUE(host.statuses().empty());
    EXPECT_TRUE(host.mediaRequests().empty());
    EXPECT_TRUE(host.pinRequests().empty());
}

TEST(CallBackContainer, ContextCanBeReplaced)
{
    ScriptedCallbacks host;
    ScriptedCallbacks other;
    CallBackContainer callbacks = host.container();
    // The callbacks stay the same; the context handed to them decides which ScriptedCallbacks
    // object records the call.
    callbacks.setContext(&other);
    callbacks.setStatus(3800006);
    EXPECT_TRUE(host.statuses().empty());
    EXPECT_EQ(other.statuses(), std::vector<int32_t>{3800006});
}

TEST(PinRequest, TraceNamesOfTheNamedRequests)
{
    EXPECT_EQ(PinRequest::traceName(PinRequest::NewPin), "sec_verify_pin_");
    EXPECT_EQ(PinRequest::traceName(PinRequest::SignaturePin), "sec_enter_digital_pin_");
    EXPECT_EQ(PinRequest::traceName(PinRequest::NewSignaturePin), "sec_verify_digital_pin_");
    EXPECT_EQ(PinRequest::traceName(PinRequest::InitialPin), "sec_enter_inipin_");
    EXPECT_EQ(PinRequest::traceName(PinRequest::Puk), "sec_enter_puk_");
    EXPECT_EQ(PinRequest::traceName(PinRequest::SignaturePuk), "sec_enter_digital_puk_");
    EXPECT_EQ(PinRequest::traceName(PinRequest::CurrentPin), "");
    EXPECT_EQ(PinRequest::traceName(PinRequest::TanPin), "");
}
