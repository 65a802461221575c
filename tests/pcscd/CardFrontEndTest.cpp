/*
 * Moves simulated cards between two vpcd readers and one driver reader of a shared front end, and
 * asks pcscd after the moves which reader holds a card.
 */
#include "support/CardFrontEnd.h"
#include "support/SeccosCardImage.h"

#include "pcscd/PcscDaemon.h"

#include <gtest/gtest.h>

using PcscFixture::PcscDaemon;

namespace {

std::shared_ptr<CardSim::SimulatedCard> seccosCard(uint8_t generation)
{
    ZsTest::SeccosImage::Options options;
    options.generation = generation;
    return ZsTest::SeccosImage::make(options);
}

// Both vpcd readers and a driver reader take, give back and swap cards,
// each change seen by pcscd in that reader alone.
TEST(CardFrontEnd, CardsMoveBetweenVpcdAndDriverReaders)
{
    ZsTest::CardFrontEnd front({"nokey"});
    const std::string first = front.vpcdReaderName(0);
    const std::string second = front.vpcdReaderName(1);
    const std::string driver = front.driverReaderName("nokey");
    // Equal names would make the two state checks below look at the same reader.
    EXPECT_NE(first, second);
    EXPECT_EQ(PcscDaemon::readerNames().size(), 3u);

    const auto seccos5 = seccosCard(5);
    const auto seccos6 = seccosCard(6);
    front.insert(1, seccos5);
    EXPECT_TRUE(PcscDaemon::waitForCardState(second, true));
    EXPECT_TRUE(PcscDaemon::waitForCardState(first, false));
    // swap() hands back the card that was in the reader, and the reader has to end up occupied
    // again.
    EXPECT_EQ(front.swap(1, seccos6), seccos5);
    EXPECT_TRUE(PcscDaemon::waitForCardState(second, true));
    // The removed card object goes straight into the other reader, so the last line must get back
    // the very same one.
    front.insertInto("nokey", front.remove(1));
    EXPECT_TRUE(PcscDaemon::waitForCardState(driver, true));
    EXPECT_TRUE(PcscDaemon::waitForCardState(second, false));
    EXPECT_EQ(front.removeFrom("nokey"), seccos6);
}

} // namespace
