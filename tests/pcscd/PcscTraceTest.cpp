#include "KeypadRig.h"
#include "VpcdRig.h"

#include "Common/Exceptions/BaseException.h"

#include "support/TestCardMedia.h"
#include "support/TraceSecrets.h"

#include <gtest/gtest.h>

using namespace SecurityApi;
using ZsTest::KeypadRig;
using ZsTest::showsAnyPart;
using ZsTest::traceShows;

namespace {

constexpr int32_t kAscii = 2;

// The test card in the rig's slot and the reader connected to it.
void startCard(KeypadRig& rig)
{
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    rig.pcscReader().initializeOnce();
    rig.pcscReader().connect();
}

} // namespace

// Commands and answers read back from the trace of a run on a real pcscd,
// by SCardTransmit on the caller's thread and through the card thread.
TEST(PcscTrace, CardCommandsHideTheirSecrets)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        ZsTest::VpcdRig rig(shared);
        ZsTest::expectCardCommandTracesHideSecrets(rig);
    }
}

// Terminal commands that carry keypad PIN entries go by SCardControl, or
// by the tunnel of a Secoder reader: their data stays out of the trace on
// both routes, whatever the reader answers.
TEST(PcscTrace, TerminalCommandsHideTheirSecrets)
{
    const char* const marker = "5EC0D1015EC0D101";
    const ByteArray verification = ByteArray::fromHex(std::string("2018010008") + marker);
    for (const char* profile : {"direct", "tunnel"}) {
        SCOPED_TRACE(profile);
        KeypadRig rig(profile);
        startCard(rig);
        try {
            rig.reader()->sendTerminalCommand(verification, "TraceSecrets");
        } catch (const BaseException&) {
            // The answer does not matter here, only what was traced.
        }
        const std::vector<std::string> lines = rig.traceLines();
        EXPECT_TRUE(traceShows(lines, "20180100"));
        EXPECT_FALSE(showsAnyPart(lines, marker));
    }
}

// PIN structures for the keypad show their own header and the header of the
// command they carry: the rest of the command stays out of the trace on
// every route.
TEST(PcscTrace, PinStructuresShowTheirHeadersOnly)
{
    const char* const verifyMarker = "5EC0E1015EC0E101";
    const char* const modifyMarker = "5EC0E1025EC0E1025EC0E1025EC0E102";
    for (const char* profile : {"direct", "startfinish", "tunnel"}) {
        SCOPED_TRACE(profile);
        KeypadRig rig(profile);
        startCard(rig);
        PCSCCardReader& reader = rig.pcscReader();
        rig.scriptKeypad({ZsTest::TestCard::kCardPin, "", 0});
        reader.verifyPinClass2AndUp(ByteArray::fromHex(std::string("0020008108") + verifyMarker), 4,
                                    4, 0, kAscii, "", 0);
        rig.scriptKeypad({ZsTest::TestCard::kCardPin, "8642", 0});
        try {
            reader.modifyPinClass2AndUp(
                ByteArray::fromHex(std::string("0024008110") + modifyMarker), 4, 4, 0, 8, kAscii,
                "", 0, 0, 0);
        } catch (const BaseException&) {
            // The card may refuse the command the keypad completed.
        }
        const std::vector<std::string> lines = rig.traceLines();
        EXPECT_TRUE(traceShows(lines, "00200081"));
        EXPECT_TRUE(traceShows(lines, "00240081"));
        EXPECT_FALSE(showsAnyPart(lines, verifyMarker));
        EXPECT_FALSE(showsAnyPart(lines, modifyMarker));
    }
}
