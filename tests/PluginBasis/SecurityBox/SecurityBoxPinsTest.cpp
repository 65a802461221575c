/*
 * Checks how the security box takes in PINs and PUKs, hands them to the medium through its PIN
 * callback and keeps them out of the trace. The tests set secrets on the box and then either
 * verify or change the PIN on the fake medium, or ask the callback directly through pinAnswerOf.
 * The logger belongs to the fixture and is shared with the box, so the trace can be searched
 * afterwards. Other tests cover format checks, PIN queries per profile and refused transport PIN
 * changes.
 */
#include "Common/Exceptions/NotSupportedException.h"
#include "Core/MalformedPinException.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediumSecurityBox.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

class SecurityBoxPins : public ::testing::Test {
protected:
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(FakeProfile profile)
    {
        FakeMediumSecurityBox::Options options;
        options.profile = profile;
        options.logger = logger;
        // The medium starts with this PIN, so tests that verify or change it first give the same
        // value to setPin.
        options.prepare = [](FakeMediaFactory& factory) { factory.medium().setPin("12345678"); };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }

    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
};

TEST_F(SecurityBoxPins, MalformedPinsAreRefusedAndKeepTheStoredValue)
{
    auto box = makeBox(FakeProfile::Seccos);
    box->setNewPin(ByteArray(std::string("54321")));
    box->setNewDigitalPin(ByteArray(std::string("654321")));
    // A second valid PIN replaces the first, so the answers below can tell the latest accepted
    // value from an older one.
    box->setNewPin(ByteArray(std::string("98765")));

    // The rows break one rule each: a letter among the digits, four digits where five are
    // accepted, five digits below the signature PIN minimum of 6, and thirteen above its maximum
    // of 12.
    const struct {
        bool digital;
        const char* pin;
        const char* message;
        int32_t kind;
    } cases[] = {{false, "12a45", "Invalid pin format", 0},
                 {false, "1234", "Invalid pin format", 0},
                 {true, "12345", "Invalid pin format for signature pin", 1},
                 {true, "1234567890123", "Invalid pin format for signature pin", 1}};
    for (const auto& c : cases) {
        const ByteArray pin{std::string(c.pin)};
        // The exception has to name the kind of PIN as well as the message, 0 for the ordinary one
        // and 1 for the signature PIN.
        EXPECT_EQ(ZsTest::messageOf<MalformedPinException>(
                      [&] { c.digital ? box->setNewDigitalPin(pin) : box->setNewPin(pin); },
                      [&](const MalformedPinException& e) {
                          EXPECT_EQ(e.getPinKind(), c.kind);
                          EXPECT_EQ(e.getSourceFile(), "PluginBasis/SecurityBox");
                      }),
                  c.message);
    }
    // The answers still carry the values accepted before the refused calls, and each ends with a
    // zero byte. Requests 3 and 7 both yield the new PIN, request 6 the new digital one.
    EXPECT_EQ(ZsTest::pinAnswerOf(*box, 3), std::string("98765") + '\0');
    EXPECT_EQ(ZsTest::pinAnswerOf(*box, 7), std::string("98765") + '\0');
    EXPECT_EQ(ZsTest::pinAnswerOf(*box, 6), std::string("654321") + '\0');
}

TEST_F(SecurityBoxPins, QueriesFollowTheMediumAndItsDigitalPin)
{
    auto seccos = makeBox(FakeProfile::Seccos);
    EXPECT_TRUE(seccos->isTransportPinSupported());
    EXPECT_TRUE(seccos->isDigitalTransportPinSupported());
    EXPECT_TRUE(seccos->hasDigitalPin());
    EXPECT_EQ(seccos->getMinDigitalPinLength(), 6);
    EXPECT_EQ(seccos->getMaxDigitalPinLength(), 12);
    EXPECT_TRUE(seccos->isDigitalPinNumeric());
    EXPECT_TRUE(seccos->isPinChangeSupported());
    EXPECT_TRUE(seccos->isDigitalPinChangeSupported());

    // On these profiles the yes/no queries answer false, whereas asking for a length throws, since
    // there is no signature PIN to describe.
    for (const FakeProfile profile : {FakeProfile::Des0, FakeProfile::Des1}) {
        auto des = makeBox(profile);
        EXPECT_FALSE(des->isTransportPinSupported());
        EXPECT_FALSE(des->hasDigitalPin());
        EXPECT_FALSE(des->isDigitalPinChangeSupported());
        EXPECT_EQ(ZsTest::messageOf<SecurityApi::NotSupportedException>(
                      [&] { des->getMinDigitalPinLength(); }),
                  "Signature PIN missing.");
    }
}

TEST_F(SecurityBoxPins, VerifyingTracesBeforeTheMediumAsksForThePin)
{
    auto box = makeBox(FakeProfile::Seccos);
    // The PIN is set beforehand because the medium asks for it through the callback while
    // verifyPin runs.
    box->setPin(ByteArray(std::string("12345678")));
    box->verifyPin();
    const std::string trace = logger->getTraceText();
    const size_t verify = trace.find("Verify pin...\n");
    const size_t asked = trace.find("SecurityBox::secapiGetPINCallback:: 8\n");
    // Both positions must be found before they are compared: npos is the largest size_t, so a
    // missing second line would otherwise pass as coming later.
    ASSERT_NE(verify, std::string::npos);
    ASSERT_NE(asked, std::string::npos);
    EXPECT_LT(verify, asked);
    EXPECT_EQ(trace.find("12345678"), std::string::npos);
}

TEST_F(SecurityBoxPins, APinChangeTracesItsLineAndTakesTheVerifiedNewPin)
{
    auto box = makeBox(FakeProfile::Seccos);
    box->setPin(ByteArray(std::string("12345678")));
    box->setNewPin(ByteArray(std::string("54321")));
    box->changePin();
    EXPECT_TRUE(ZsTest::hasTraceLine(*logger, "Changing pin..."));
    // The medium itself must hold the new PIN; the trace line alone would not show that the change
    // took place.
    EXPECT_EQ(box->fake().medium().pin(), ByteArray(std::string("54321")));
}

TEST_F(SecurityBoxPins, MediaWithoutTransportPinRefuseItsChange)
{
    const struct {
        void (SecurityBox::*change)();
        const char* message;
    } cases[] = {
        {&SecurityBox::changeTransportPin,
         "Function 'changeTransportPin' is not supported by medium."},
        {&SecurityBox::changeTransportDigitalPin,
         "Function 'changeTransportDigitalPin' is not supported by medium."},
    };
    // A new box per row keeps the two refusals independent, and the message must name the function
    // that was called.
    for (const auto& c : cases) {
        auto box = makeBox(FakeProfile::Rdh2);
        EXPECT_EQ(
            ZsTest::messageOf<SecurityApi::NotSupportedException>([&] { ((*box).*c.change)(); }),
            c.message);
    }
}

TEST_F(SecurityBoxPins, NoPinOrPukReachesTheTrace)
{
    // The order matters, as the calls below pick the values by index: PIN, new PIN, digital PIN,
    // PUK, digital PUK. The first equals the PIN stored on the medium.
    const char* const secrets[] = {"12345678", "54321", "987654", "11223344", "556677"};
    for (const FakeProfile profile :
         {FakeProfile::Seccos, FakeProfile::Des0, FakeProfile::Rdh2, FakeProfile::Pkcs12}) {
        // Replaced before makeBox so that the box of this profile writes to its own trace.
        logger = makeHeapObject<Logger>();
        auto box = makeBox(profile);
        box->setPin(ByteArray(std::string(secrets[0])));
        box->setNewPin(ByteArray(std::string(secrets[1])));
        box->setDigitalPin(ByteArray(std::string(secrets[2])));
        box->setPuk(ByteArray(std::string(secrets[3])));
        box->setDigitalPuk(ByteArray(std::string(secrets[4])));
        box->verifyPin();
        box->changePin();
        // Verifying and changing the PIN do not ask for the PUKs, so further requests are sent
        // straight to the callback.
        for (const int32_t request : {14, 15, 4}) {
            ZsTest::pinAnswerOf(*box, request);
        }
        const std::string trace = logger->getTraceText();
        // Proves that a PUK request went through the callback and left its line; without it the
        // search for secrets could pass simply because nothing was asked.
        EXPECT_NE(trace.find("SecurityBox::secapiGetPINCallback:sec_enter_puk_: 8"),
                  std::string::npos);
        for (const char* secret : secrets) {
            EXPECT_EQ(trace.find(secret), std::string::npos) << secret << " in\n" << trace;
        }
    }
}

} // namespace
