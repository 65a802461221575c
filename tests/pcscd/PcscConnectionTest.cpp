#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "PcscReader/PCSCCardReader.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "VpcdRig.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <winscard.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

using Clock = std::chrono::steady_clock;

// Another program's connection to the first vpcd reader.
class OtherClient {
public:
    explicit OtherClient(DWORD shareMode)
    {
        EXPECT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_),
                  SCARD_S_SUCCESS);
        DWORD protocol = 0;
        EXPECT_EQ(SCardConnect(context_, PcscDaemon::readerName(0).c_str(), shareMode,
                               SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol),
                  SCARD_S_SUCCESS);
    }
    ~OtherClient()
    {
        SCardDisconnect(card_, SCARD_LEAVE_CARD);
        SCardReleaseContext(context_);
    }
    SCARDHANDLE card() const { return card_; }

private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
};

ByteArray selectMf()
{
    return ByteArray::fromHex("00A4000C023F00");
}

bool waitForLine(ZsTest::RecordingLogger& logger, const std::string& part)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!logger.anyLineContains(part) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return logger.anyLineContains(part);
}

} // namespace

TEST(PcscConnection, ExchangesApdusExclusiveAndShared)
{
    for (const bool shared : {false, true}) {
        ZsTest::VpcdRig rig(shared);
        rig.insert(ZsTest::TestCard::make("CARD-A"));
        auto reader = rig.reader();
        EXPECT_EQ(reader->sendCardCommand(selectMf(), "test").getStatusWord(), 0x9000) << shared;
        EXPECT_TRUE(reader->isCardPresent()) << shared;
        EXPECT_FALSE(reader->hasKeypad()) << shared;
        EXPECT_TRUE(reader->isControlCommandSupported()) << shared;
    }
}

TEST(PcscConnection, CardHeldExclusivelyByAnotherIsInUseAtOnce)
{
    for (const bool shared : {false, true}) {
        ZsTest::VpcdRig rig(shared);
        rig.insert(ZsTest::TestCard::make("CARD-A"));
        OtherClient other(SCARD_SHARE_EXCLUSIVE);
        try {
            rig.reader()->sendCardCommand(selectMf(), "test");
            ADD_FAILURE() << "connected beside an exclusive holder";
        } catch (const CardReaderCommunicationException& e) {
            // The sharing violation itself, not the end of the reader's
            // connect wait (that one reads "connect timeout"): the reader
            // did not wait for the holder.
            EXPECT_EQ(e.getCode(), 2);
            EXPECT_NE(e.getMessage().find(PcscDaemon::readerName(0) + " in use"), std::string::npos)
                << e.getMessage();
            EXPECT_EQ(e.getMessage().find("connect timeout"), std::string::npos) << e.getMessage();
        }
    }
}

TEST(PcscConnection, SharedConnectBehindATransactionTimesOutAndLetsGo)
{
    ZsTest::VpcdRig rig(true);
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    auto reader = rig.reader();
    Clock::time_point begin;
    {
        OtherClient other(SCARD_SHARE_SHARED);
        ASSERT_EQ(SCardBeginTransaction(other.card()), SCARD_S_SUCCESS);
        begin = Clock::now();
        try {
            reader->sendCardCommand(selectMf(), "test");
            ADD_FAILURE() << "connected behind a transaction";
        } catch (const CardReaderCommunicationException& e) {
            EXPECT_EQ(e.getCode(), 2);
            EXPECT_NE(e.getMessage().find("connect timeout"), std::string::npos) << e.getMessage();
        }
        // It waited its whole connect wait, and gave up while the other
        // program still held the transaction (a hang would meet ctest's
        // timeout instead).
        EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(2900));
        SCardEndTransaction(other.card(), SCARD_LEAVE_CARD);
    }
    // The abandoned thread lets go of the card once its connect returns:
    // it disconnects (resetting the card) and releases its context. Only
    // then does another program's exclusive connection prove it; one made
    // before could win the card while the thread still waits for it, and
    // the thread's late reset would then hit the reader's next connection.
    ASSERT_TRUE(waitForLine(*rig.logger, "ConnectThread: sCardReleaseContext finished"));
    SCARDCONTEXT context = 0;
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context),
              SCARD_S_SUCCESS);
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    EXPECT_EQ(SCardConnect(context, PcscDaemon::readerName(0).c_str(), SCARD_SHARE_EXCLUSIVE,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol),
              SCARD_S_SUCCESS);
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    // And the reader itself connects again.
    EXPECT_EQ(reader->sendCardCommand(selectMf(), "test").getStatusWord(), 0x9000);
}

TEST(PcscConnection, NoCardIsInitMedia)
{
    ZsTest::VpcdRig rig(false);
    EXPECT_FALSE(rig.reader()->isCardPresent());
    EXPECT_THROW(rig.reader()->sendCardCommand(selectMf(), "test"), InitMediaException);
}

size_t threadCount()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

// Worker threads end on their own after their hand-over; the finisher joins
// them (and then itself) in the background.
bool waitForThreadCount(size_t count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (threadCount() > count && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return threadCount() <= count;
}

// 100 connects, not 1,000: each shared connect starts three threads and
// makes some ten pcscd round trips besides the card reset of the previous
// disconnect, so under ASan 1,000 of them took 8 s on a lightly loaded
// machine and over 30 s on a busy one. A thread left behind per connect
// shows at 100 as well.
TEST(PcscConnection, ManyConnectsLeaveNoThread)
{
    ZsTest::VpcdRig rig(true);
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    auto reader = rig.reader();
    reader->isCardPresent();
    reader->ctExit();
    const size_t before = threadCount();
    for (int i = 0; i < 100; ++i) {
        reader->ctExit();
        ASSERT_EQ(reader->sendCardCommand(selectMf(), "test").getStatusWord(), 0x9000);
    }
    reader->ctExit();
    EXPECT_TRUE(waitForThreadCount(before)) << threadCount() << " threads, " << before << " before";
}

TEST(PcscConnection, SharedCardPulledWhileIdleEndsTheCardThread)
{
    ZsTest::VpcdRig rig(true);
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    auto reader = rig.reader();
    ASSERT_EQ(reader->sendCardCommand(selectMf(), "test").getStatusWord(), 0x9000);
    rig.remove();
    // The keep-alive notices within its period and closes the connection.
    ASSERT_TRUE(waitForLine(*rig.logger, "CardReaderThread: sCardReleaseContext finished"));
    EXPECT_TRUE(rig.logger->anyLineContains(
        "CardReaderThread: keepAlive: sCardStatus finished rc=0x801000"));
    EXPECT_THROW(reader->sendCardCommand(selectMf(), "test"), InitMediaException);
    EXPECT_TRUE(rig.logger->anyLineContains("sCardTransmit aborted  with previous error (2)."));
    reader->ctExit();
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    EXPECT_EQ(reader->sendCardCommand(selectMf(), "test").getStatusWord(), 0x9000);
}

TEST(PcscConnectionDeathTest, ExitBesideABlockedConnectThreadIsClean)
{
    // pcscd belongs to this process; the child only talks to it.
    ZsTest::VpcdRig rig(true);
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            OtherClient other(SCARD_SHARE_SHARED);
            SCardBeginTransaction(other.card());
            ZsTest::ScriptedCallbacks host;
            auto manager = PcscCardReaderManager::create(host.container(), 1);
            manager->sharedMode = true;
            auto reader = manager->getCardReader(PcscDaemon::readerName(0));
            try {
                reader->sendCardCommand(selectMf(), "test");
            } catch (const CardReaderCommunicationException&) {
            }
            // The abandoned connect thread still waits for the transaction.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
