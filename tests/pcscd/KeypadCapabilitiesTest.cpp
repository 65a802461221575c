/*
 * Runs one PC/SC service with a reader for each of six profiles and compares what the driver finds
 * out about each with a table row. The rows share the rig, so the loop takes the readers in turn:
 * insert a card, wait until the service reports it, connect, compare, then end with ctExit.
 */
#include "KeypadRig.h"

#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <reader.h>

#include <algorithm>

using namespace SecurityApi;
using ZsTest::KeypadRig;

// Every profile's reader is listed, and what the reader learns about it
// follows the profile.
TEST(KeypadDriver, ReadersAndCapabilitiesFollowTheirProfiles)
{
    const struct {
        const char* profile;
        bool keypad;
        bool display;
        int16_t manufacturer;
        uint32_t readerDirect;
    } cases[] = {
        {"direct", true, true, 2, PcscDriver::controlCodeOf(PcscDriver::kMctReaderDirect)},
        {"kobil", true, false, 1, SCARD_CTL_CODE(1)},
        {"startfinish", true, false, 3, PcscDriver::controlCodeOf(PcscDriver::kMctReaderDirect)},
        {"nokey", false, false, 5, SCARD_CTL_CODE(1)},
        {"tunnel", true, true, 0, 0},
        {"t0", true, false, 0, SCARD_CTL_CODE(1)},
    };
    std::vector<std::string> others;
    for (const auto& k : cases) {
        others.push_back(k.profile);
    }
    // The rig takes its first profile as a separate argument, so that one must leave this list:
    // one plus five others give the six readers counted below.
    others.erase(others.begin());
    KeypadRig rig(cases[0].profile, false, others);
    EXPECT_EQ(PcscFixture::PcscDaemon::readerNames().size(), std::size(cases));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.profile);
        const std::string name = KeypadRig::readerNameOf(k.profile);
        ASSERT_FALSE(name.empty());
        rig.server.reader(k.profile).insert(ZsTest::TestCard::make("CARD-A"));
        ASSERT_TRUE(PcscFixture::PcscDaemon::waitForCardState(name, true));
        auto reader = rig.manager->getCardReader(name);
        auto& pcsc = dynamic_cast<PCSCCardReader&>(*reader);
        pcsc.initializeOnce();
        pcsc.connect();
        EXPECT_EQ(reader->hasKeypad(), k.keypad);
        EXPECT_EQ(reader->hasDisplay(), k.display);
        EXPECT_EQ(reader->getCardReaderManufacturer(), k.manufacturer);
        // The expected code is the reader's own for direct and startfinish, the default
        // SCARD_CTL_CODE(1) for kobil, nokey and t0, and 0 for tunnel.
        EXPECT_EQ(pcsc.featureCode(PCSCCardReader::MctReaderDirect), k.readerDirect);
        reader->ctExit();
    }
}
