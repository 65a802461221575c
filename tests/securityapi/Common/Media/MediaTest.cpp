/*
 * Exercises what a medium gets from the Media and MediaFactory bases: starting, the PIN
 * verification loop, the refusals of optional operations, and the remembered answer on certificate
 * manager support. A test calls makeFactory first, then scripts the host's answers or the outcome
 * of single verification attempts, and finally reads the records. verifyRequests lists the
 * attempts made on the medium and host.pinRequests the PINs asked for in the dialog; in both, 0
 * marks a first attempt and 1 a repeat after a wrong PIN.
 */
#include "Common/Media/Media.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMedia.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

const char* const kTestSource = "MediaTest";

class MediaTest : public ::testing::Test {
protected:
    // Call this before medium(), which dereferences the factory. A further call puts a new factory
    // in the member, so a test can begin again with nothing remembered.
    FakeMediaFactory& makeFactory(FakeMediumSettings settings = {})
    {
        factory = FakeMediaFactory::create(host.container(), std::move(settings));
        return *factory;
    }
    FakeMedia& medium() { return factory->medium(); }

    // Declared ahead of the factory so that it outlives it; the factory's callbacks use this
    // object as their context.
    ScriptedCallbacks host;
    HeapObjectPtr<FakeMediaFactory> factory;
};

} // namespace

TEST_F(MediaTest, MediumIdOnlyAfterStart)
{
    makeFactory();
    // The identifier can be read only between a successful start and the end of use, and a second
    // start is refused rather than ignored.
    EXPECT_EQ(messageOf<SequenceException>([&] { medium().getMediaId(); }), formatMessage(304));
    medium().start();
    EXPECT_EQ(medium().getMediaId(), ByteArray(std::string_view("FAKE-MEDIUM-0001")));
    EXPECT_EQ(messageOf<InitMediaException>([&] { medium().start(); }), formatMessage(307));
}

TEST_F(MediaTest, LastRetryCounterIsUnknownUntilSet)
{
    makeFactory();
    EXPECT_EQ(messageOf<SimpleException>([&] { medium().getLastRetryCounter(); }),
              formatMessage(391));
    medium().setRetryCounter(2);
    EXPECT_EQ(medium().getLastRetryCounter(), 2);
    // Clearing goes back to unknown, not to 0: a counter of 0 would be a statement about the PIN,
    // so reading it throws instead.
    medium().clearRetryCounter();
    EXPECT_THROW(medium().getLastRetryCounter(), SimpleException);
}

TEST_F(MediaTest, VerifyAsksAgainAfterTwoWrongPins)
{
    makeFactory();
    host.answerPin("9999");
    host.answerPin("0000");
    host.answerPin("1234");
    // Set beforehand so that the last check can show that a successful verification clears it.
    medium().setRetryCounter(1);
    medium().verify();
    // "9999" fails as request 0, "0000" fails as request 1, and "1234" succeeds as request 1. The
    // statuses appear once for the whole run, not per attempt: 3800004 at the beginning and
    // 3800005 after success.
    EXPECT_EQ(medium().verifyRequests(), std::vector<int32_t>({0, 1, 1}));
    EXPECT_EQ(host.pinRequests(), std::vector<int32_t>({0, 1, 1}));
    EXPECT_EQ(host.statuses(), std::vector<int32_t>({3800004, 3800005}));
    EXPECT_TRUE(host.mediaRequests().empty());                     // PINs typed in the dialog
    EXPECT_THROW(medium().getLastRetryCounter(), SimpleException); // cleared on success
}

TEST_F(MediaTest, WrongPinsUntilTheMediumBlocks)
{
    FakeMediumSettings settings;
    settings.pinTries = 2;
    makeFactory(settings);
    host.alwaysAnswerPin("0000");
    try {
        medium().verify();
        FAIL();
    } catch (const AuthenticationBlockedException& e) {
        EXPECT_EQ(e.getPinKind(), 1);
    }
    // Two wrong PINs use up the two tries. The third attempt reaches the medium, which is blocked
    // by then and asks for no PIN, hence three attempts but two PIN requests.
    EXPECT_EQ(medium().verifyRequests(), std::vector<int32_t>({0, 1, 1}));
    EXPECT_EQ(host.pinRequests(), std::vector<int32_t>({0, 1}));
}

TEST_F(MediaTest, VerifyRetriesEveryKindOfWrongPin)
{
    makeFactory();
    // Three different exception types each lead to another attempt with request 1, and the empty
    // step is the attempt that succeeds. That makes one request 0 followed by three times 1.
    medium().scriptVerification([] { throw PasswordLengthException("short", 1, kTestSource); });
    medium().scriptVerification([] { throw PasswordInvalidException("invalid", 1, kTestSource); });
    medium().scriptVerification([] { throw VerificationException(2, "wrong", 1, kTestSource, 0); });
    medium().scriptVerification([] {});
    medium().verify();
    EXPECT_EQ(medium().verifyRequests(), std::vector<int32_t>({0, 1, 1, 1}));
    EXPECT_EQ(host.statuses(), std::vector<int32_t>({3800004, 3800005}));
}

TEST_F(MediaTest, ABlockedPinEndsVerifyWithPinKindOne)
{
    makeFactory();
    medium().scriptVerification(
        [] { throw AuthenticationBlockedException("blocked", 1, kTestSource, 0); });
    try {
        // Unlike a wrong PIN, a blocked one is not tried again. The message is kept, and the
        // caller sees pin kind 1.
        medium().verify();
        FAIL();
    } catch (const AuthenticationBlockedException& e) {
        EXPECT_EQ(e.getPinKind(), 1);
        EXPECT_EQ(e.getMessage(), "blocked");
    }
    // The closing status 3800005 is sent on success only, so a failed run leaves just the opening
    // one.
    EXPECT_EQ(host.statuses(), std::vector<int32_t>{3800004});
}

TEST_F(MediaTest, ACancelledPinEndsVerifyUnchanged)
{
    makeFactory();
    host.answerPin("9999");
    // The first PIN is wrong and starts a repeat, whose dialog is then cancelled. The abort leaves
    // the loop instead of counting as one more wrong PIN.
    host.cancelPin();
    EXPECT_EQ(messageOf<PasswordAbortException>([&] { medium().verify(); }), formatMessage(525));
    EXPECT_EQ(host.statuses(), std::vector<int32_t>{3800004});
}

TEST_F(MediaTest, OnAKeypadTheHostLearnsOfEachWrongPin)
{
    FakeMediumSettings settings;
    settings.keypad = true;
    settings.pinEntryOnKeypad = true;
    makeFactory(settings);
    // Acts like a reader that reports two tries left and then rejects the PIN. It looks up
    // medium() when it runs, so one lambda can serve for several attempts.
    auto wrongAtReader = [this] {
        medium().setRetryCounter(2);
        throw VerificationException(2, "wrong", 1, kTestSource, 0);
    };
    medium().scriptVerification(wrongAtReader);
    medium().scriptVerification(wrongAtReader);
    medium().verify(); // the third attempt succeeds
    EXPECT_EQ(medium().verifyRequests(), std::vector<int32_t>({0, 1, 1}));
    // One medium request follows each of the two wrong PINs and none precedes the first attempt.
    // The dialog is never used, so this is how the host hears that the PIN was wrong.
    EXPECT_EQ(host.mediaRequests(), std::vector<int32_t>({1, 1}));
    EXPECT_TRUE(host.pinRequests().empty());
    EXPECT_THROW(medium().getLastRetryCounter(), SimpleException);

    // A host that cancels after the wrong PIN ends the verification.
    medium().scriptVerification(wrongAtReader);
    host.answerMedia(1);
    EXPECT_EQ(messageOf<UserBreakException>([&] { medium().verify(); }), formatMessage(519));
    // The counter survives because the run did not succeed, so the host can still read how many
    // tries are left.
    EXPECT_EQ(medium().getLastRetryCounter(), 2);
    EXPECT_EQ(host.statuses(), std::vector<int32_t>({3800004, 3800005, 3800004}));
}

TEST_F(MediaTest, GetPinUsesTheMediumsLimits)
{
    FakeMediumSettings settings;
    settings.minPinLength = 5;
    settings.maxPinLength = 6;
    makeFactory(settings);
    host.answerPin("1234");
    // The limits come from the medium's settings, not from the caller: 4 digits fall short of the
    // minimum of 5, while 6 digits just meet the maximum.
    EXPECT_EQ(messageOf<PasswordLengthException>([&] { medium().getPin(0); }), formatMessage(356));
    host.answerPin("123456");
    const ByteArray pin = medium().getPin(3);
    EXPECT_TRUE(pin.isSensitive());
    EXPECT_EQ(host.pinRequests(), std::vector<int32_t>({0, 3}));
}

TEST_F(MediaTest, RefusalsOfTheBase)
{
    makeFactory();
    // The calls go through the base type, as they do for a caller that does not know the kind of
    // medium.
    Media& m = medium();
    const std::string noSignaturePin = formatMessage(157);
    const std::function<void()> signaturePinOperations[] = {
        [&] { m.isDigitalPinChangeSupported(); }, [&] { m.changeDigitalPin(); },
        [&] { m.getMaxDigitalPinLength(); },      [&] { m.getMinDigitalPinLength(); },
        [&] { m.isDigitalPinNumeric(); },         [&] { m.isDigitalPinValid(ByteArray()); }};
    for (const auto& operation : signaturePinOperations) {
        EXPECT_EQ(messageOf<NotSupportedException>(operation), noSignaturePin);
    }
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // Refusals differ in their message, and the two transport PIN changes also name the operation.
    // Message 391 is the one getLastRetryCounter uses for an unknown counter, here carried by a
    // NotSupportedException.
    const Case cases[] = {
        {[&] { m.getPinRetryCounter(); }, formatMessage(391)},
        {[&] { m.getDigitalPinRetryCounter(); }, formatMessage(391)},
        {[&] { m.resetPinRetryCounter(); }, formatMessage(389)},
        {[&] { m.resetDigitalPinRetryCounter(); }, formatMessage(388)},
        {[&] { m.getMaxPukLength(); }, formatMessage(377)},
        {[&] { m.getMinPukLength(); }, formatMessage(377)},
        {[&] { m.getMaxDigitalPukLength(); }, formatMessage(161)},
        {[&] { m.getMinDigitalPukLength(); }, formatMessage(161)},
        {[&] { m.changeTransportPin(); }, formatMessage(208, "changeTransportPin")},
        {[&] { m.changeTransportDigitalPin(); }, formatMessage(208, "changeTransportDigitalPin")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf<NotSupportedException>(c.call), c.message);
    }
    // Questions about abilities answer false instead of throwing, so a caller can ask before
    // trying one of the operations refused above.
    for (const bool answer :
         {m.hasDigitalPin(), m.canResetPinRetryCounter(), m.canResetDigitalPinRetryCounter(),
          m.isDigitalSignatureSupported(), m.isPinInitial(), m.isDigitalPinInitial(),
          m.isTransportPinSupported(), m.isDigitalTransportPinSupported()}) {
        EXPECT_FALSE(answer);
    }
    // A medium without grouped updates must accept this pair without an exception.
    m.beginUpdate();
    m.endUpdate();
}

TEST_F(MediaTest, TheFactoryBecomesTheContextOfCallbacksWithoutOne)
{
    makeFactory();
    EXPECT_EQ(medium().getCallBackContainer().getContext(), &host);

    CallBackContainer withoutContext = host.container();
    // With no context of its own, the container would hand the callbacks a null pointer; the
    // factory puts itself there. A context that is set, like &host above, is left alone.
    withoutContext.setContext(nullptr);
    auto own = FakeMediaFactory::create(withoutContext);
    // The cast picks the MediaFactory part of the object, whose address may differ from that of
    // the derived class.
    EXPECT_EQ(own->medium().getCallBackContainer().getContext(),
              static_cast<MediaFactory*>(own.get()));
}

TEST_F(MediaTest, CertificateManagerSupportIsAskedOnce)
{
    using Mode = FakeMediaFactory::CertificateManagerMode;
    struct Case {
        Mode mode;
        bool supported;
    };
    for (const Case c :
         {Case{Mode::Present, true}, Case{Mode::Null, false}, Case{Mode::Refused, false}}) {
        FakeMediaFactory& f = makeFactory();
        f.setCertificateManagerMode(c.mode);
        EXPECT_EQ(f.isCertificateManagerSupported(), c.supported);
        // Switches to the opposite behaviour after the first answer, so a second query to the
        // factory would give a different result. The answer stays and the request count remains 1,
        // for both kinds of negative answer as well.
        f.setCertificateManagerMode(c.supported ? Mode::Refused : Mode::Present);
        EXPECT_EQ(f.isCertificateManagerSupported(), c.supported);
        EXPECT_EQ(f.certificateManagerRequests(), 1);
    }
}

namespace {

// A factory whose certificate manager fails with something other than
// NotSupportedException the first time.
class FlakyCertificateFactory : public FakeMediaFactory {
public:
    using FakeMediaFactory::FakeMediaFactory;
    CertificateManager* getCertificateManager() override
    {
        // Counts before throwing, so the first call fails and later ones go to the normal
        // implementation.
        if (++requests_ == 1) {
            throw ParameterException("card gone", 1, kTestSource);
        }
        return FakeMediaFactory::getCertificateManager();
    }

private:
    int requests_ = 0;
};

} // namespace

TEST_F(MediaTest, OtherFailuresLeaveCertificateManagerSupportOpen)
{
    auto flaky = makeHeapObject<FlakyCertificateFactory>(host.container());
    EXPECT_THROW(flaky->isCertificateManagerSupported(), ParameterException);
    // The ParameterException was no answer to the question, so nothing was remembered and this
    // call asks again. Storing false at that point would hide the certificate manager after one
    // passing fault.
    EXPECT_TRUE(flaky->isCertificateManagerSupported());
}
