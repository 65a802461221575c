/*
 * Checks the manager that offers PC/SC readers and CT-API terminals as one list. The fixture hands
 * it a factory that records its arguments and supplies a fixed list of PC/SC readers, while the
 * CT-API side reads a configuration file written for the test and loads the simulator library.
 * Flags choose the sides and how readers are prepared. The tests follow enumeration, lookup by
 * name, the passing on of settings and the errors raised by drivers.
 */
#include "CardCommon/CardReaderManager.h"
#include "Common/Exceptions/DllLoaderException.h"
#include "Common/Messages/Messages.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "support/CtApiCardRig.h"
#include "support/ExceptionMessage.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace SecurityApi;
using ZsTest::CtApiSimulator;

namespace {

// A reader that remembers how it was prepared.
class PreparedReader : public ZsTest::SimulatedCardReader {
public:
    PreparedReader(CardSim::CardSlot& slot, const std::string& name)
        : SimulatedCardReader(slot, {name, false, false})
    {
    }
    void setProtocolT0Allowed(bool allowed) override { t0Allowed = allowed; }
    void setSharedMode(bool shared) override { sharedMode = shared; }

    // Both fields stay empty until their setter is called, so a test can tell a setting that was
    // never made from one made as false.
    std::optional<bool> t0Allowed;
    std::optional<bool> sharedMode;
};

// Stands in for the PC/SC side: a fixed list of readers by name.
class ListedReaderManager : public AbstractCardReaderManager, public Logger::Invoker {
public:
    explicit ListedReaderManager(std::vector<std::string> names)
        : AbstractCardReaderManager(CallBackContainer()), names_(std::move(names))
    {
    }

    void startEnumeration() override { cursor_ = 0; }
    // Past the end this returns null and leaves the cursor where it is, so asking again is
    // harmless.
    HeapObjectPtr<AbstractCardReader> getNextCardReader() override
    {
        return cursor_ < names_.size() ? reader(names_[cursor_++]) : nullptr;
    }
    int32_t getCardReaderCount() override { return static_cast<int32_t>(names_.size()); }
    bool hasNextCardReader() override { return cursor_ < names_.size(); }
    // Lookup does not touch the cursor, so it can be mixed with a running enumeration.
    HeapObjectPtr<AbstractCardReader> getCardReader(const std::string& name) override
    {
        return std::find(names_.begin(), names_.end(), name) != names_.end() ? reader(name)
                                                                             : nullptr;
    }
    // Counted, not used: the tests expect the configuration file to go to the CT-API side and this
    // count to stay 0.
    void setConfigurationFile(const std::string& /*path*/) override { ++configurationCalls; }

    int32_t configurationCalls = 0;

private:
    HeapObjectPtr<AbstractCardReader> reader(const std::string& name)
    {
        return makeHeapObject<PreparedReader>(slot_, name);
    }

    std::vector<std::string> names_;
    size_t cursor_ = 0;
    CardSim::CardSlot slot_;
};

class CardReaderManagerTest : public ::testing::Test {
protected:
    // The factory runs inside the CardReaderManager constructor and stores what it was given in
    // the fixture. After several calls of make, pcsc_ and the recorded values belong to the latest
    // manager that asked for a PC/SC side.
    HeapObjectPtr<CardReaderManager> make(int32_t flags, int32_t readerClass = 3)
    {
        auto manager = makeHeapObject<CardReaderManager>(
            host_.container(), flags, readerClass, "/opt/pcsc/libpcsclite.so.1",
            [this](const CallBackContainer&, int32_t givenClass, const std::string& path) {
                pcscClass_ = givenClass;
                pcscPath_ = path;
                // "Shared Name" is also a terminal in the written configuration, which makes the
                // clash of names testable.
                pcsc_ = makeHeapObject<ListedReaderManager>(
                    std::vector<std::string>{"PC/SC Reader 0", "Shared Name"});
                return HeapObjectPtr<AbstractCardReaderManager>(pcsc_);
            });
        // Without a CT-API side there is nothing to configure, so no file is written.
        if (manager->getCtApiManager()) {
            manager->setConfigurationFile(writeConfiguration());
        }
        return manager;
    }

    std::string writeConfiguration()
    {
        const std::string path = (temp_.path() / "dizudovo.ini").string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            << "[CardReader]\nTerminal A=Active\nShared Name=Active\n"
               "[Terminal A]\nCtDllName="
            << CtApiSimulator::libraryPath()
            << "\nStandard=CTAPI32\n[Shared Name]\nCtDllName=" << CtApiSimulator::libraryPath()
            << "\nTerminal=2\nStandard=CTAPI32\n";
        return path;
    }

    ZsTest::TempDir temp_;
    ZsTest::ScriptedCallbacks host_;
    HeapObjectPtr<ListedReaderManager> pcsc_;
    int32_t pcscClass_ = 0;
    std::string pcscPath_;
};

// Reads from the current position to the end and does not rewind, so a second call on the same
// manager needs startEnumeration first. It also checks that the exhausted manager gives null.
std::vector<std::string> namesOf(CardReaderManager& manager)
{
    std::vector<std::string> names;
    while (manager.hasNextCardReader()) {
        names.push_back(manager.getNextCardReader()->getName());
    }
    EXPECT_FALSE(manager.getNextCardReader());
    return names;
}

} // namespace

TEST_F(CardReaderManagerTest, PcscReadersComeFirstThenTheTerminals)
{
    // Flags 0 and FLAG_SHARED name neither side, and both sides are still created.
    for (const int32_t flags : {0, 3, CardReaderManager::FLAG_SHARED}) {
        auto manager = make(flags, 2);
        ASSERT_TRUE(manager->getPcscManager()) << flags;
        ASSERT_TRUE(manager->getCtApiManager()) << flags;
        EXPECT_EQ(pcscClass_, 2);
        EXPECT_EQ(pcscPath_, "/opt/pcsc/libpcsclite.so.1");
        // Two readers from each side; the shared name is not merged, so it counts twice.
        EXPECT_EQ(manager->getCardReaderCount(), 4) << flags;
        manager->startEnumeration();
        EXPECT_EQ(namesOf(*manager), (std::vector<std::string>{"PC/SC Reader 0", "Shared Name",
                                                               "Terminal A", "Shared Name"}))
            << flags;
        EXPECT_EQ(pcsc_->configurationCalls, 0);
    }
}

TEST_F(CardReaderManagerTest, NameKnownToBothGivesThePcscReader)
{
    auto manager = make(0);
    // Enumeration yields both readers of this name, but lookup stops at the PC/SC one.
    const auto shared = manager->getCardReader("Shared Name");
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->isCtApiCardReader());
    const auto terminal = manager->getCardReader("Terminal A");
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(terminal->isCtApiCardReader());
    EXPECT_FALSE(manager->getCardReader("Unknown"));
}

TEST_F(CardReaderManagerTest, ReadersAreHandedOutPrepared)
{
    // An empty shared value means setSharedMode must not be called at all, which differs from
    // calling it with false. T0 permission is always set: true by default, false with
    // FLAG_T1_ONLY. The last row shows that the flags combine.
    const struct {
        int32_t flags;
        bool t0Allowed;
        std::optional<bool> shared;
    } cases[] = {
        {0, true, std::nullopt},
        {CardReaderManager::FLAG_T1_ONLY, false, std::nullopt},
        {CardReaderManager::FLAG_SHARED, true, true},
        {CardReaderManager::FLAG_PCSC | CardReaderManager::FLAG_SHARED |
             CardReaderManager::FLAG_T1_ONLY,
         false, true},
    };
    auto logger = makeHeapObject<ZsTest::RecordingLogger>();
    for (const auto& k : cases) {
        auto manager = make(k.flags);
        // The logger is set after construction but before a reader is fetched. It must reach the
        // PC/SC manager at once and then each reader handed out.
        manager->setLogger(logger);
        EXPECT_EQ(pcsc_->getLogger().get(), logger.get()) << k.flags;
        const auto reader = manager->getCardReader("PC/SC Reader 0");
        // The manager returns the abstract type; the recorded settings are found on the test's own
        // reader class.
        auto* prepared = dynamic_cast<PreparedReader*>(reader.get());
        ASSERT_NE(prepared, nullptr);
        EXPECT_EQ(prepared->t0Allowed, k.t0Allowed) << k.flags;
        EXPECT_EQ(prepared->sharedMode, k.shared) << k.flags;
        EXPECT_EQ(prepared->getLogger().get(), logger.get()) << k.flags;
    }
}

TEST_F(CardReaderManagerTest, WithoutTheCtApiSideOnlyPcscReadersCount)
{
    auto manager = make(CardReaderManager::FLAG_PCSC);
    EXPECT_FALSE(manager->getCtApiManager());
    // With no CT-API side this call must have no effect; in particular, it must not be passed on
    // to the PC/SC manager.
    manager->setConfigurationFile(writeConfiguration());
    EXPECT_EQ(pcsc_->configurationCalls, 0);
    EXPECT_EQ(manager->getCardReaderCount(), 2);
    // A new manager starts at its first reader, so no startEnumeration is needed here.
    EXPECT_EQ(namesOf(*manager), (std::vector<std::string>{"PC/SC Reader 0", "Shared Name"}));

    auto ctApiOnly = make(CardReaderManager::FLAG_CTAPI);
    EXPECT_FALSE(ctApiOnly->getPcscManager());
    EXPECT_EQ(ctApiOnly->getCardReaderCount(), 2);
}

TEST_F(CardReaderManagerTest, DriverFailuresPassThrough)
{
    // Throws from within the manager's constructor; the exception must come out with its message
    // unchanged.
    const auto failing = [](const CallBackContainer&, int32_t,
                            const std::string& path) -> HeapObjectPtr<AbstractCardReaderManager> {
        throw DllLoaderException(formatMessage(MessageId::DynamicLinkLibraryCannotLoaded, path),
                                 path, __LINE__, "test");
    };
    EXPECT_EQ(ZsTest::exactMessageOf<DllLoaderException>([&] {
                  CardReaderManager manager(host_.container(), 0, 3, "libmissing.so", failing);
              }),
              formatMessage(MessageId::DynamicLinkLibraryCannotLoaded, "libmissing.so"));
    auto manager = make(CardReaderManager::FLAG_CTAPI);
    const std::string path = (temp_.path() / "bad.ini").string();
    std::ofstream(path) << "[CardReader]\nT=Active\n[T]\nCtDllName=/nonexistent/lib.so\n"
                           "Standard=CTAPI32\n";
    // Setting the path must not raise, although the library named in the file does not exist. The
    // error is expected when the terminal is requested and its driver is loaded.
    manager->setConfigurationFile(path);
    EXPECT_EQ(ZsTest::exactMessageOf<DllLoaderException>([&] { manager->getCardReader("T"); }),
              formatMessage(MessageId::DynamicLinkLibraryCannotLoaded, "/nonexistent/lib.so"));
}

TEST(CardReaderManagerPcsc, TheLibraryManagerOfPcscLiteTakesTheGivenLibraryPath)
{
    // No factory is given here, so the manager creates its standard PC/SC side, and the cast below
    // confirms its type.
    const auto manager = makeHeapObject<CardReaderManager>(
        CallBackContainer(), CardReaderManager::FLAG_PCSC, 3, "/opt/readers/libpcsclite.so.1");
    const auto* pcsc = dynamic_cast<const PcscCardReaderManager*>(manager->getPcscManager().get());
    ASSERT_NE(pcsc, nullptr);
    EXPECT_EQ(pcsc->libraryPath, "/opt/readers/libpcsclite.so.1");
    EXPECT_FALSE(manager->getCtApiManager());
}
