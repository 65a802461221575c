/*
 * Checks how PCSCCardReader derives a manufacturer code from the reader's name, and what it
 * concludes about a virtual reader that offers neither features nor the tunnel. The first test
 * works without a service. The second sends a command to a simulated card and then looks for
 * evidence in two places: the driver's trace lines and the card's own log.
 */
#include "PcscReader/PCSCCardReader.h"

#include "VpcdRig.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SecurityApi;

namespace {

bool anyLine(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

size_t countLines(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
}

} // namespace

TEST(PcscCapabilities, ManufacturerFromTheReaderName)
{
    // The first two names are spelled differently and still give 2, unlike names can share a code,
    // as the two rows with 3 show, and a generic name gives 0.
    const struct {
        const char* name;
        int16_t code;
    } cases[] = {
        {"REINER SCT cyberJack one", 2},
        {"ReinerSCT cyberJack RFID komfort", 2},
        {"SCM Microsystems Inc. SCR335", 3},
        {"OMNIKEY CardMan 3121", 5},
        {"Generic USB Smart Card Reader", 0},
        {"KOBIL KAAN Advanced", 1},
        {"Towitoko Chipdrive", 3},
        {"Todos Argos Mini", 4},
    };
    for (const auto& k : cases) {
        // Read without opening the reader, which needs a service.
        EXPECT_EQ(
            [&] {
                struct Probe : PCSCCardReader {
                    using PCSCCardReader::PCSCCardReader;
                    int16_t code()
                    {
                        detectCardReaderManufacturer();
                        // No connection is made here, so the state is set by hand before the
                        // getter is asked.
                        setInitialised(true);
                        return getCardReaderManufacturer();
                    }
                };
                Probe probe(k.name, 0, CallBackContainer(), "");
                return probe.code();
            }(),
            k.code)
            << k.name;
    }
}

TEST(PcscCapabilities, VpcdHasNoFeaturesAndNoFF91Tunnel)
{
    ZsTest::VpcdRig rig(false);
    auto card = ZsTest::TestCard::make("CARD-A");
    rig.insert(card);
    // The cast yields null for any other reader type, and the assertion below then ends the test
    // before the pointer is used.
    auto reader =
        HeapObjectPtr<PCSCCardReader>::retain(dynamic_cast<PCSCCardReader*>(rig.reader().get()));
    ASSERT_TRUE(reader);
    // Functional units are detected at every connection.
    EXPECT_EQ(reader->sendCardCommand(ByteArray::fromHex("00A4000C023F00"), "test").getStatusWord(),
              0x9000);
    EXPECT_FALSE(reader->hasKeypad());
    EXPECT_FALSE(reader->hasDisplay());
    const std::vector<std::string> lines = rig.traceLines();
    // vpcd offers no control codes: the feature request is refused.
    EXPECT_TRUE(anyLine(lines, "SCardControl failed. Return code: 0x8010001f")) << lines.size();
    EXPECT_TRUE(anyLine(lines, "isFF91Supported = false"));
    EXPECT_EQ(reader->featureCode(PCSCCardReader::MctReaderDirect), 0u);
    // The probe's answer is cached: no second probe.
    EXPECT_FALSE(reader->supportsSCardTransmitFF91());
    // The trace is fetched again because the earlier copy predates the second question; a count
    // still at 1 shows that no new probe was traced.
    EXPECT_EQ(countLines(rig.traceLines(), "isFF91Supported"), 1u);
    // The log holds the other commands too, so only entries equal to the whole ten-byte probe
    // count. Exactly one means the probe did reach the card, and was not repeated.
    EXPECT_EQ(
        std::count(card->log().begin(), card->log().end(),
                   CardSim::Bytes{0xFF, 0x91, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}),
        1);
}
