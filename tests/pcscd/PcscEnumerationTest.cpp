/*
 * Checks how the reader manager lists PC/SC readers against a real pcscd with two virtual readers,
 * and what it does when the readers, the service or the library are missing. The manager keeps a
 * cursor and a set of reader objects between calls; startEnumeration rewinds the one and refreshes
 * the other. Failures surface as an empty list plus a trace line at the host, so the tests check
 * both.
 */
#include "PcscReader/PcscCardReaderManager.h"
#include "PcscReader/WinscardLib.h"

#include "pcscd/PcscDaemon.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

bool traced(const ZsTest::ScriptedCallbacks& host, const std::string& part)
{
    const auto& lines = host.traceLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

HeapObjectPtr<PcscCardReaderManager> makeManager(ZsTest::ScriptedCallbacks& host)
{
    return PcscCardReaderManager::create(host.container(), 1);
}

} // namespace

TEST(PcscEnumeration, ListsBothVpcdReadersAndKeepsTheirObjects)
{
    PcscDaemon daemon;
    daemon.start();
    ZsTest::ScriptedCallbacks host;
    auto manager = makeManager(host);
    ASSERT_EQ(manager->getCardReaderCount(), 2);
    auto first = manager->getNextCardReader();
    auto second = manager->getNextCardReader();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getName(), PcscDaemon::readerName(0));
    EXPECT_EQ(second->getName(), PcscDaemon::readerName(1));
    EXPECT_TRUE(first->isPcscCardReader());
    EXPECT_FALSE(manager->hasNextCardReader());
    // Reading past the end gives null, not an exception.
    EXPECT_EQ(manager->getNextCardReader(), nullptr);
    EXPECT_TRUE(traced(host, "PCSC reader found: Virtual PCD 00 00."));
    EXPECT_TRUE(traced(host, "Detected PCSC card readers: 2."));

    manager->startEnumeration();
    // An unchanged reader keeps its object across enumerations, so pointers are compared, not
    // names.
    EXPECT_EQ(manager->getNextCardReader().get(), first.get());
    EXPECT_EQ(manager->getCardReader(PcscDaemon::readerName(1)).get(), second.get());
    // Lookup by name is case-sensitive, and with two readers -1 and 2 lie just outside the valid
    // indexes 0 and 1.
    EXPECT_EQ(manager->getCardReader("virtual pcd 00 00"), nullptr);
    EXPECT_EQ(manager->getCardReader(-1), nullptr);
    EXPECT_EQ(manager->getCardReader(2), nullptr);

    // With no readers left, pcscd answers SCARD_E_NO_READERS_AVAILABLE (8010002e), which must also
    // drop the cached objects.
    daemon.restart(false);
    manager->startEnumeration();
    EXPECT_EQ(manager->getCardReaderCount(), 0);
    EXPECT_EQ(manager->getCardReader(PcscDaemon::readerName(0)), nullptr);
    EXPECT_TRUE(traced(host, "SCardListReaders failed. Return code: 8010002e."));

    daemon.restart(true);
    manager->startEnumeration();
    auto again = manager->getCardReader(PcscDaemon::readerName(0));
    ASSERT_TRUE(again);
    // The test still holds the old object, so a new one cannot reuse its address and the
    // comparison is reliable.
    EXPECT_NE(again.get(), first.get());
}

TEST(PcscEnumeration, WithoutServiceTracesTheContextFailure)
{
    // No daemon is started here, so establishing the context already fails, with
    // SCARD_E_NO_SERVICE (8010001d).
    ZsTest::ScriptedCallbacks host;
    auto manager = makeManager(host);
    EXPECT_EQ(manager->getCardReaderCount(), 0);
    EXPECT_EQ(manager->getNextCardReader(), nullptr);
    EXPECT_TRUE(traced(host, "SCardEstablishContext failed. Return code: 8010001d."));
}

TEST(PcscEnumeration, LibraryPathRules)
{
    PcscDaemon daemon;
    daemon.start();
    // Each row expects a loaded library, even where the trace reports a failure: a path that fails
    // does not leave the reader list empty.
    const struct {
        const char* path;
        bool loaded;
        const char* line;
    } cases[] = {
        {"/nonexistent/libpcsclite.so.1", true, "WinscardLib: loading failed."},
        {"libpcsclite.so.1", true, "WinscardLib: loading was ok."},
        // A folder relative to the working directory is refused.
        {"lib/libpcsclite.so.1", true, "WinscardLib: loading failed."},
    };
    for (const auto& k : cases) {
        auto logger = makeHeapObject<ZsTest::RecordingLogger>();
        auto lib = makeHeapObject<WinscardLib>(logger, k.path);
        EXPECT_EQ(lib->isLoaded(), k.loaded) << k.path;
        EXPECT_TRUE(logger->anyLineContains(k.line)) << k.path;
        ZsTest::ScriptedCallbacks host;
        auto manager = makeManager(host);
        // Set before the first count, because that call triggers the listing.
        manager->libraryPath = k.path;
        EXPECT_EQ(manager->getCardReaderCount(), 2) << k.path;
    }
}
