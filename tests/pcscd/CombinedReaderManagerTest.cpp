/*
 * Checks how a CardReaderManager merges the PC/SC readers of a running pcscd with CT-API terminals
 * named in a configuration file. The service, the simulator and the file are set up once; each
 * sharing mode then gets a new manager, which lists the readers and looks some up by name.
 */
#include "CardCommon/CardReaderManager.h"
#include "PcscReader/PCSCCardReader.h"

#include "pcscd/PcscDaemon.h"
#include "support/CtApiCardRig.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

// Two CT-API terminals of the simulator: "Terminal A", and one named like
// the second vpcd reader, which the PC/SC side must win.
std::string writeConfiguration(const ZsTest::TempDir& dir)
{
    // Both terminals load the same simulator library.
    const std::string library = ZsTest::CtApiSimulator::libraryPath();
    const std::string path = (dir.path() / "dizudovo.ini").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anyone gets the path.
    std::ofstream(path, std::ios::binary)
        << "[CardReader]\nTerminal A=Active\n"
        << PcscDaemon::readerName(1) << "=Active\n[Terminal A]\nCtDllName=" << library
        << "\nStandard=CTAPI32\n[" << PcscDaemon::readerName(1) << "]\nCtDllName=" << library
        << "\nTerminal=2\nStandard=CTAPI32\n";
    return path;
}

// Collects the readers in the manager's own order, which the test relies on. startEnumeration()
// has to come before the first hasNextCardReader().
std::vector<HeapObjectPtr<AbstractCardReader>> listed(CardReaderManager& manager)
{
    std::vector<HeapObjectPtr<AbstractCardReader>> readers;
    manager.startEnumeration();
    while (manager.hasNextCardReader()) {
        readers.push_back(manager.getNextCardReader());
    }
    return readers;
}

} // namespace

TEST(CombinedReaderManager, PcscReadersOfARealServiceComeBeforeTheTerminals)
{
    PcscDaemon daemon;
    daemon.start();
    ZsTest::CtApiSimulator simulator;
    ZsTest::TempDir dir;
    const std::string configuration = writeConfiguration(dir);

    // Runs once without flags and once shared; nothing but the mode of the PC/SC reader may
    // differ.
    for (const int32_t flags : {0, CardReaderManager::FLAG_SHARED}) {
        ZsTest::ScriptedCallbacks host;
        auto manager = makeHeapObject<CardReaderManager>(host.container(), flags, 3, "");
        manager->setConfigurationFile(configuration);
        const auto readers = listed(*manager);
        // Two PC/SC readers and two terminals make 4. This has to be an ASSERT because the lines
        // below index up to readers[3].
        ASSERT_EQ(readers.size(), 4u) << flags;
        EXPECT_EQ(readers[0]->getName(), PcscDaemon::readerName(0));
        EXPECT_EQ(readers[1]->getName(), PcscDaemon::readerName(1));
        EXPECT_EQ(readers[2]->getName(), "Terminal A");
        // The doubled name is listed twice, as readers 1 and 3; only the lookup by name has to
        // choose between them.
        EXPECT_EQ(readers[3]->getName(), PcscDaemon::readerName(1));
        EXPECT_TRUE(readers[0]->isPcscCardReader() && readers[1]->isPcscCardReader());
        EXPECT_TRUE(readers[2]->isCtApiCardReader() && readers[3]->isCtApiCardReader());

        const auto byName = manager->getCardReader(PcscDaemon::readerName(1));
        ASSERT_TRUE(byName);
        EXPECT_TRUE(byName->isPcscCardReader()) << flags;
        // The sharing mode is asked of the concrete reader class, hence the cast and the check for
        // null before its use.
        const auto* pcsc = dynamic_cast<const PCSCCardReader*>(byName.get());
        ASSERT_NE(pcsc, nullptr);
        EXPECT_EQ(pcsc->isSharedMode(), flags == CardReaderManager::FLAG_SHARED);
        EXPECT_TRUE(manager->getCardReader("Terminal A")->isCtApiCardReader());
    }
}
