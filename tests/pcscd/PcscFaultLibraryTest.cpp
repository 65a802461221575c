#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Messages/Messages.h"
#include "PcscReader/PCSCCardReader.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "PcscReader/WinscardLib.h"

#include "VpcdRig.h"
#include "pcscd/FaultPcscScript.h"
#include "support/ExceptionMessage.h"
#include "support/RecordingLogger.h"
#include "support/TestCardMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <dlfcn.h>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

// Keeps the fault library loaded (with its script) for the test.
class FaultLibrary {
public:
    explicit FaultLibrary(const char* path) : path_(path), handle_(dlopen(path, RTLD_NOW))
    {
        EXPECT_NE(handle_, nullptr) << dlerror();
    }
    ~FaultLibrary()
    {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    ZsFaultPcscScript& script()
    {
        return *reinterpret_cast<ZsFaultPcscScriptFn>(dlsym(handle_, "zsFaultPcscScript"))();
    }
    const std::string& path() const { return path_; }

    void failNextStatus(LONG result, bool hold)
    {
        function<ZsFaultPcscFailNextStatusFn>("zsFaultPcscFailNextStatus")(
            static_cast<uint32_t>(result), hold);
    }
    bool awaitHeldStatus()
    {
        return function<ZsFaultPcscAwaitHeldStatusFn>("zsFaultPcscAwaitHeldStatus")(
            static_cast<uint32_t>(ZsTest::RecordingLogger::kWatchdog.count()));
    }
    void releaseStatus() { function<ZsFaultPcscReleaseStatusFn>("zsFaultPcscReleaseStatus")(); }
    void resetCloseCounts()
    {
        function<ZsFaultPcscResetCloseCountsFn>("zsFaultPcscResetCloseCounts")();
    }
    void holdNextDisconnect()
    {
        function<ZsFaultPcscHoldNextDisconnectFn>("zsFaultPcscHoldNextDisconnect")();
    }
    bool awaitHeldDisconnect()
    {
        return function<ZsFaultPcscAwaitHeldDisconnectFn>("zsFaultPcscAwaitHeldDisconnect")(
            static_cast<uint32_t>(ZsTest::RecordingLogger::kWatchdog.count()));
    }
    void releaseDisconnect()
    {
        function<ZsFaultPcscReleaseDisconnectFn>("zsFaultPcscReleaseDisconnect")();
    }
    uint32_t connectsBesideDisconnect()
    {
        return function<ZsFaultPcscConnectsBesideDisconnectFn>(
            "zsFaultPcscConnectsBesideDisconnect")();
    }
    ZsFaultPcscCloseCounts closeCounts()
    {
        return function<ZsFaultPcscCloseCountsFn>("zsFaultPcscCloseCounts")();
    }

private:
    template <class Fn> Fn function(const char* name)
    {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

    std::string path_;
    void* handle_;
};

bool anyLine(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

ByteArray selectMf()
{
    return ByteArray::fromHex("00A4000C023F00");
}

// A shared reader of the first vpcd reader through the fault library, with
// a card in it and its own logger.
struct SharedFaultRig {
    SharedFaultRig()
    {
        rig.insert(ZsTest::TestCard::make("CARD-A"));
        fault.resetCloseCounts();
        manager->libraryPath = fault.path();
        manager->sharedMode = true;
        manager->setLogger(logger);
        reader = manager->getCardReader(PcscDaemon::readerName(0));
    }

    // After an exit a card thread closes its connection on its own time:
    // nothing may unload the fault library, or end the process, while one
    // still calls into it.
    ~SharedFaultRig()
    {
        logger->waitForLines("CardReaderThread finished.",
                             logger->countLinesContaining("CardReaderThread started."),
                             std::chrono::seconds(30));
    }

    FaultLibrary fault{ZS_FAULT_PCSC};
    ZsTest::VpcdRig rig{true};
    ZsTest::ScriptedCallbacks host;
    HeapObjectPtr<ZsTest::RecordingLogger> logger = makeHeapObject<ZsTest::RecordingLogger>();
    HeapObjectPtr<PcscCardReaderManager> manager =
        PcscCardReaderManager::create(host.container(), 1);
    HeapObjectPtr<AbstractCardReader> reader;
};

// Whatever a check below ends with, a held SCardStatus is let go, so that
// no thread waits for it beyond the test.
class StatusRelease {
public:
    explicit StatusRelease(FaultLibrary& fault) : fault_(fault) {}
    ~StatusRelease() { fault_.releaseStatus(); }

private:
    FaultLibrary& fault_;
};

uint16_t statusOf(AbstractCardReader& reader)
{
    try {
        return reader.sendCardCommand(selectMf(), "test").getStatusWord();
    } catch (const BaseException& e) {
        ADD_FAILURE() << e.getName() << ": " << e.getMessage();
    }
    return 0;
}

void expectEachClosedOnce(FaultLibrary& fault)
{
    const ZsFaultPcscCloseCounts counts = fault.closeCounts();
    EXPECT_GT(counts.disconnects, 0u);
    EXPECT_GT(counts.releases, 0u);
    EXPECT_EQ(counts.repeatedDisconnects, 0u);
    EXPECT_EQ(counts.repeatedReleases, 0u);
}

} // namespace

TEST(PcscFaultLibrary, MissingEntryPoints)
{
    PcscDaemon daemon;
    daemon.start();
    ZsTest::ScriptedCallbacks host;
    auto manager = PcscCardReaderManager::create(host.container(), 1);
    auto cached = manager->getCardReader(PcscDaemon::readerName(0));
    ASSERT_TRUE(cached);

    // Without SCardTransmit the library counts as missing, and the cached
    // readers go.
    manager->libraryPath = ZS_FAULT_PCSC_NOTRANSMIT;
    manager->startEnumeration();
    EXPECT_EQ(manager->getCardReaderCount(), 0);
    EXPECT_TRUE(anyLine(host.traceLines(), "PCSC is deactivated"));
    manager->libraryPath.clear();
    EXPECT_NE(manager->getCardReader(PcscDaemon::readerName(0)).get(), cached.get());

    // Without SCardCancel it is loaded; only cancelling has no effect.
    auto logger = makeHeapObject<ZsTest::RecordingLogger>();
    WinscardLib noCancel(logger, ZS_FAULT_PCSC_NOCANCEL);
    EXPECT_TRUE(noCancel.isLoaded());
    SCARDCONTEXT context = 0;
    ASSERT_EQ(noCancel.SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context), 0);
    EXPECT_EQ(noCancel.SCardCancel(context), WinscardLib::kNoService);
    EXPECT_EQ(noCancel.SCardReleaseContext(context), 0);

    WinscardLib noTransmit(logger, ZS_FAULT_PCSC_NOTRANSMIT);
    EXPECT_FALSE(noTransmit.isLoaded());
    EXPECT_EQ(noTransmit.SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context),
              WinscardLib::kNoService);
    EXPECT_EQ(noTransmit.getT0Pci(), nullptr);
}

TEST(PcscFaultLibrary, ListChangedBetweenTheTwoCallsEmptiesTheList)
{
    PcscDaemon daemon;
    daemon.start();
    FaultLibrary fault(ZS_FAULT_PCSC);
    ZsTest::ScriptedCallbacks host;
    auto manager = PcscCardReaderManager::create(host.container(), 1);
    manager->libraryPath = fault.path();
    auto cached = manager->getCardReader(PcscDaemon::readerName(0));
    ASSERT_TRUE(cached);
    fault.script().listChanged = true;
    manager->startEnumeration();
    EXPECT_EQ(manager->getCardReaderCount(), 0);
    EXPECT_TRUE(anyLine(host.traceLines(), "SCardListReaders failed. Return code: 80100008."));
    fault.script().listChanged = false;
    manager->startEnumeration();
    EXPECT_NE(manager->getCardReader(PcscDaemon::readerName(0)).get(), cached.get());
}

TEST(PcscFaultLibrary, FailingTransactionOfASharedConnectIsInUse)
{
    FaultLibrary fault(ZS_FAULT_PCSC);
    ZsTest::VpcdRig rig(true);
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    // A manager of its own: the rig's reader keeps the standard library.
    ZsTest::ScriptedCallbacks host;
    auto manager = PcscCardReaderManager::create(host.container(), 1);
    manager->libraryPath = fault.path();
    manager->sharedMode = true;
    auto first = manager->getCardReader(PcscDaemon::readerName(0));
    ASSERT_TRUE(first);
    fault.script().beginTransactionResult = static_cast<uint32_t>(SCARD_E_SHARING_VIOLATION);
    try {
        first->sendCardCommand(selectMf(), "test");
        ADD_FAILURE() << "connected without its transaction";
    } catch (const CardReaderCommunicationException& e) {
        EXPECT_EQ(e.getCode(), 2);
        EXPECT_NE(e.getMessage().find(PcscDaemon::readerName(0) + " in use"), std::string::npos)
            << e.getMessage();
    }
    fault.script().beginTransactionResult = 0;
    EXPECT_EQ(first->sendCardCommand(selectMf(), "test").getStatusWord(), 0x9000);
    first->ctExit();
}

TEST(PcscFaultLibrary, FeatureLists)
{
    const struct {
        const char* features;
        const char* pinProperties;
        bool keypad;
        bool display;
        uint32_t readerDirect;
    } cases[] = {
        // Direct verify and modify: a keypad; the default direct-command code.
        {"060400313530070400313534", "", true, false, 0x42000001},
        // Start/finish without key polling: no keypad.
        {"010442000001020442000002030442000003040442000004", "", false, false, 0x42000001},
        // ... with key polling: a keypad.
        {"01044200000102044200000203044200000304044200000405044200000A", "", true, false,
         0x42000001},
        // An entry of length 2 is skipped and the walk goes on.
        {"0802AABB060400313530070400313534080442000D48", "", true, false, 0x42000D48},
        // An entry that runs past the end ends the walk.
        {"06040031353007080031", "", false, false, 0x42000001},
        // PIN properties with a display layout, and without one.
        {"0A0442000D4A", "02100700", false, true, 0x42000001},
        {"0A0442000D4A", "00000700", false, false, 0x42000001},
        // PIN properties of a wrong length are ignored.
        {"0A0442000D4A", "021007", false, false, 0x42000001},
    };
    for (const auto& k : cases) {
        FaultLibrary fault(ZS_FAULT_PCSC);
        ZsTest::VpcdRig rig(false);
        rig.manager->libraryPath = fault.path();
        rig.manager->startEnumeration();
        auto reader = HeapObjectPtr<PCSCCardReader>::retain(dynamic_cast<PCSCCardReader*>(
            rig.manager->getCardReader(PcscDaemon::readerName(1)).get()));
        ASSERT_TRUE(reader);
        ZsFaultPcscScript& script = fault.script();
        script.scriptFeatures = true;
        const ByteArray features = ByteArray::fromHex(k.features);
        std::copy(features.get(), features.get() + features.size(), script.features);
        script.featuresLength = features.size();
        const ByteArray pin = ByteArray::fromHex(k.pinProperties);
        std::copy(pin.get(), pin.get() + pin.size(), script.pinProperties);
        script.pinPropertiesLength = pin.size();
        script.pinPropertiesCode = 0x42000D4A;
        PcscFixture::VpcdCard second(static_cast<uint16_t>(rig.daemon.vpcdPort() + 1));
        second.insert(ZsTest::TestCard::make("CARD-B"));
        ASSERT_TRUE(PcscDaemon::waitForCardState(PcscDaemon::readerName(1), true));
        reader->sendCardCommand(selectMf(), "test");
        EXPECT_EQ(reader->hasKeypad(), k.keypad) << k.features;
        EXPECT_EQ(reader->hasDisplay(), k.display) << k.features << " " << k.pinProperties;
        EXPECT_EQ(reader->featureCode(PCSCCardReader::MctReaderDirect), k.readerDirect)
            << k.features;
        reader->ctExit();
        second.remove();
    }
}

// The keep-alive of a shared connection finds the card gone and the card
// thread closes the connection; a reset afterwards starts over with a new
// one, and nothing is closed twice.
TEST(PcscFaultLibrary, CardLostBeforeAResetIsClosedOnce)
{
    SharedFaultRig r;
    ASSERT_EQ(statusOf(*r.reader), 0x9000);
    r.fault.failNextStatus(SCARD_W_REMOVED_CARD, false);
    ASSERT_TRUE(r.logger->waitForLines("CardReaderThread finished."));
    try {
        r.reader->resetCard();
    } catch (const BaseException& e) {
        ADD_FAILURE() << e.getName() << ": " << e.getMessage();
    }
    EXPECT_EQ(statusOf(*r.reader), 0x9000);
    r.reader->ctExit();
    expectEachClosedOnce(r.fault);
}

// A reset stops the card thread while its keep-alive is under way, and the
// keep-alive then finds the card gone: the reset's connection stays open,
// the next command goes through it, and nothing is closed twice.
TEST(PcscFaultLibrary, ResetDuringAFailingKeepAliveKeepsItsConnection)
{
    SharedFaultRig r;
    ASSERT_EQ(statusOf(*r.reader), 0x9000);
    {
        StatusRelease release(r.fault);
        r.fault.failNextStatus(SCARD_W_REMOVED_CARD, true);
        ASSERT_TRUE(r.fault.awaitHeldStatus());
        try {
            r.reader->resetCard();
        } catch (const BaseException& e) {
            ADD_FAILURE() << e.getName() << ": " << e.getMessage();
        }
    }
    // The stopped thread has seen its failed keep-alive and ended.
    ASSERT_TRUE(r.logger->waitForLines("CardReaderThread finished."));
    EXPECT_EQ(statusOf(*r.reader), 0x9000);
    r.reader->ctExit();
    // The exit's card thread closes the connection on its own time.
    ASSERT_TRUE(r.logger->waitForLines("CardReaderThread: sCardReleaseContext finished"));
    expectEachClosedOnce(r.fault);
}

// After an exit the card thread disconnects the old connection with a card
// reset on its own time. Were the next connection made while that reset is
// under way, pcscd would reset the card under it and its first command
// would fail; so the next connect waits for the old disconnect. The held
// disconnect is let go as soon as the next connect begins; a few rounds
// make sure that a connect not waiting for it would meet it.
TEST(PcscFaultLibrary, ConnectAfterAnExitWaitsForTheOldDisconnect)
{
    SharedFaultRig r;
    ASSERT_EQ(statusOf(*r.reader), 0x9000);
    uint32_t connectsBeside = 0;
    for (int round = 0; round < 5; ++round) {
        const size_t started = r.logger->countLinesContaining(" started TimeoutThread ");
        r.fault.holdNextDisconnect();
        std::thread releaser([&r, started] {
            EXPECT_TRUE(r.fault.awaitHeldDisconnect());
            EXPECT_TRUE(r.logger->waitForLines(" started TimeoutThread ", started + 1));
            r.fault.releaseDisconnect();
        });
        r.reader->ctExit();
        EXPECT_EQ(statusOf(*r.reader), 0x9000) << "round " << round;
        releaser.join();
        connectsBeside += r.fault.connectsBesideDisconnect();
    }
    EXPECT_EQ(connectsBeside, 0u);
    r.reader->ctExit();
    expectEachClosedOnce(r.fault);
}

// Connecting reads the card's ATR by SCardStatus, traces it and returns it,
// and a card gone by then fails the connection itself, before any command
// reaches the card: the ATR is read at every connection, not when someone
// asks for it.
TEST(PcscFaultLibrary, ConnectingReadsTracesAndChecksTheAtr)
{
    FaultLibrary fault{ZS_FAULT_PCSC};
    ZsTest::VpcdRig rig{false};
    const auto card = ZsTest::TestCard::make("CARD-A");
    rig.insert(card);
    ZsTest::ScriptedCallbacks host;
    auto manager = PcscCardReaderManager::create(host.container(), 1);
    manager->libraryPath = fault.path();
    auto reader = manager->getCardReader(PcscDaemon::readerName(0));
    auto* pcsc = dynamic_cast<PCSCCardReader*>(reader.get());
    ASSERT_NE(pcsc, nullptr);
    const CardSim::Bytes bytes = card->atr();
    const ByteArray atr(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pcsc->initializeOnce();
    EXPECT_EQ(pcsc->connect(), atr);
    EXPECT_TRUE(anyLine(host.traceLines(), "ATR:  " + atr.toHexString()));
    pcsc->ctExit();

    pcsc->initializeOnce();
    card->clearLog();
    fault.failNextStatus(SCARD_W_REMOVED_CARD, false);
    EXPECT_EQ(ZsTest::messageOf<InitMediaException>([&] { pcsc->connect(); }),
              formatMessage(MessageId::SCardConnectNoChipcardInserted));
    EXPECT_TRUE(anyLine(host.traceLines(), "SCardStatus: no chipcard inserted."));
    EXPECT_TRUE(card->log().empty());
    pcsc->ctExit();
}
