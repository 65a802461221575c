/*
 * Checks how CT-API terminals are read from an ini file and offered as readers. The fixture writes
 * configurations into a temporary directory, with the simulator library in place of @DLL@, and
 * collects trace lines from the host. Most tests set the path first and then count, enumerate or
 * look up terminals. Results and traces together show which entries were dropped, defaulted or
 * lowered to the class limit.
 */
#include "CardCommon/CtApiCardReaderManager.h"
#include "CardCommon/CtApiCardReader.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"

#include "support/CtApiCardRig.h"
#include "support/ExceptionMessage.h"
#include "support/ScriptedCallbacks.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace SecurityApi;
using ZsTest::CtApiSimulator;

namespace {

// Replaces each occurrence of a text that must not be empty, since an empty one would match
// forever.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.replace(at, what.size(), with);
        // Skips the inserted text. When "\n" becomes "\r\n", a search from the old position would
        // find the same line feed again and never finish.
        at += with.size();
    }
    return text;
}

// Written with CR LF, as the file comes from Windows installers.
std::string withCrLf(const std::string& text)
{
    return replaced(text, "\n", "\r\n");
}

// Terminals in every form the configuration takes; @DLL@ is the simulator.
constexpr const char* kConfiguration = R"(; terminals of this machine
[CardReader]
Kobil = active
Reiner=Active
Off=inactive
NoStandard=Active
NoDll=Active
Quoted="ACTIVE"
Zero=Active

[Kobil]
CtDllName = @DLL@
Port=2
Terminal=3
PinEntry=0
Standard=ctapi32

[reiner]
CtDllName=@DLL@
PinEntry=7
Standard="CTAPI32"

[NoStandard]
CtDllName=@DLL@

[NoDll]
Standard=CTAPI32

[Quoted]
CtDllName=@DLL@
Terminal=4
PinEntry=1
Standard=CTAPI32

[Zero]
CtDllName=@DLL@
Terminal=0
Standard=CTAPI32
)";

class CtApiCardReaderManagerTest : public ::testing::Test {
protected:
    std::string writeConfiguration(const std::string& text,
                                   const std::string& name = "dizudovo.ini")
    {
        const std::string path = (temp_.path() / name).string();
        // Binary mode keeps the CR LF pairs as they are on platforms that would otherwise
        // translate line ends.
        std::ofstream(path, std::ios::binary)
            << withCrLf(replaced(text, "@DLL@", CtApiSimulator::libraryPath()));
        return path;
    }

    // Compares whole trace lines, so part of a line does not count as a match.
    bool traced(const std::string& text) const
    {
        const auto& lines = host_.traceLines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    ZsTest::TempDir temp_;
    ZsTest::ScriptedCallbacks host_;
};

struct Expected {
    const char* name;
    int32_t port;
    int32_t terminal;
    int16_t pinEntryMode;
};

} // namespace

TEST_F(CtApiCardReaderManagerTest, ListsActiveCtApi32TerminalsInFileOrder)
{
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    manager->setConfigurationFile(writeConfiguration(kConfiguration));
    // Kobil, Reiner, Quoted and Zero remain. Off is inactive, NoStandard and NoDll each lack a
    // required value.
    EXPECT_EQ(manager->getCardReaderCount(), 4);
    // Reiner finds its settings in [reiner], so section names ignore case. It sets no port or
    // terminal, and both become 1; its PinEntry of 7 is lowered to 2. Quoted shows that quotes
    // around a value are dropped.
    const Expected expected[] = {{"Kobil", 2, 3, 0}, {"Reiner", 1, 1, 2}, {"Quoted", 1, 4, 1}};
    for (const Expected& k : expected) {
        ASSERT_TRUE(manager->hasNextCardReader()) << k.name;
        const HeapObjectPtr<AbstractCardReader> reader = manager->getNextCardReader();
        ASSERT_TRUE(reader) << k.name;
        EXPECT_EQ(reader->getName(), k.name);
        EXPECT_TRUE(reader->isCtApiCardReader());
        EXPECT_EQ(reader->getCtApiDllName(), CtApiSimulator::libraryPath());
        EXPECT_EQ(reader->getPort(), k.port) << k.name;
        EXPECT_EQ(reader->getTerminal(), k.terminal) << k.name;
        EXPECT_EQ(reader->getPinEntryMode(), k.pinEntryMode) << k.name;
    }
    // Terminal 0 is listed, but no reader can be made for it.
    ASSERT_TRUE(manager->hasNextCardReader());
    // The failed call still moves past the entry, so the enumeration is at its end afterwards and
    // does not stick at this terminal.
    EXPECT_EQ(ZsTest::exactMessageOf<ParameterException>([&] { manager->getNextCardReader(); }),
              formatMessage(MessageId::TerminalNumber0));
    EXPECT_FALSE(manager->hasNextCardReader());
    EXPECT_FALSE(manager->getNextCardReader());

    EXPECT_TRUE(traced(formatMessage(MessageId::CtApiCardReaderNotActive)));
    EXPECT_EQ(std::count(host_.traceLines().begin(), host_.traceLines().end(),
                         formatMessage(MessageId::CtApiDriverDllNotDefinedNoCtapi32)),
              2);
    // The type is traced as spelled in the file, and Kobil's PinEntry=0 shows up as class 1.
    EXPECT_TRUE(traced(formatMessage(MessageId::CtApiCardreaderDllTypePortTerminalClass, "Kobil",
                                     CtApiSimulator::libraryPath(), "ctapi32", 2, 3, 1)));
    EXPECT_TRUE(traced("| [CardReader]"));
    // Limit 3 forces nothing, not even for Reiner, whose value was out of range.
    EXPECT_FALSE(traced(formatMessage(MessageId::ForcingCardReaderClass, 3)));
}

TEST_F(CtApiCardReaderManagerTest, ReadersByNameAreNewObjectsEachTime)
{
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    manager->setConfigurationFile(writeConfiguration(kConfiguration));
    const auto first = manager->getCardReader("Reiner");
    const auto second = manager->getCardReader("Reiner");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    // The section lookup ignores case, but the reader's name does not.
    EXPECT_FALSE(manager->getCardReader("reiner")); // names match exactly
    EXPECT_FALSE(manager->getCardReader("Off"));
}

TEST_F(CtApiCardReaderManagerTest, ClassLimitLowersEveryTerminal)
{
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 1);
    manager->setConfigurationFile(writeConfiguration(kConfiguration));
    for (const char* name : {"Kobil", "Reiner", "Quoted"}) {
        EXPECT_EQ(manager->getCardReader(name)->getPinEntryMode(), AbstractCardReader::kPinOnPc)
            << name;
    }
    // Two traces for three names: Kobil already has mode 0, so just Reiner and Quoted are lowered.
    EXPECT_EQ(std::count(host_.traceLines().begin(), host_.traceLines().end(),
                         formatMessage(MessageId::ForcingCardReaderClass, 1)),
              2);
}

TEST_F(CtApiCardReaderManagerTest, KeyListIsCutAtItsBuffer)
{
    // 250 keys of 11 bytes each fill the 2551-byte list; the terminal after
    // them is never seen.
    std::string text = "[CardReader]\nFirst=Active\n";
    // Counting from 1000 keeps each name at ten characters, or 11 bytes with its terminator. 250
    // of them need 2750 bytes, more than the list holds, so Late falls outside it.
    for (int i = 0; i < 250; ++i) {
        text += "Filler" + std::to_string(1000 + i) + "=Off\n";
    }
    text += "Late=Active\n[First]\nCtDllName=@DLL@\nStandard=CTAPI32\n"
            "[Late]\nCtDllName=@DLL@\nStandard=CTAPI32\n";
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    manager->setConfigurationFile(writeConfiguration(text));
    EXPECT_EQ(manager->getCardReaderCount(), 1);
    EXPECT_TRUE(manager->getCardReader("First"));
    EXPECT_FALSE(manager->getCardReader("Late"));
}

TEST_F(CtApiCardReaderManagerTest, ValuesLongerThanNineCharactersNeverMatchActive)
{
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    // Both near misses begin with an accepted word, so a comparison by prefix would let them in. A
    // fails at its state; B is active despite its capitals and fails at its Standard value.
    manager->setConfigurationFile(writeConfiguration(
        "[CardReader]\nA=Activated\nB=ACTIVE\n[A]\nCtDllName=@DLL@\nStandard=CTAPI32\n"
        "[B]\nCtDllName=@DLL@\nStandard=CTAPI32x\n"));
    EXPECT_EQ(manager->getCardReaderCount(), 0);
}

TEST_F(CtApiCardReaderManagerTest, MissingFileListsNothing)
{
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    const std::string path = (temp_.path() / "absent.ini").string();
    // A missing file is not an error: the list is empty and a trace names the path.
    manager->setConfigurationFile(path);
    EXPECT_EQ(manager->getCardReaderCount(), 0);
    EXPECT_FALSE(manager->hasNextCardReader());
    EXPECT_TRUE(traced(formatMessage(MessageId::CardReaderConfigFileMissing, path)));
}

TEST_F(CtApiCardReaderManagerTest, FileBesideTheMachineSettingsIsReadOnceUntilAPathIsSet)
{
    ZsTest::SettingsSandbox sandbox;
    // An output stream does not create directories, so the parent must exist before the file is
    // written.
    std::filesystem::create_directories(sandbox.machineFile().parent_path());
    const std::string beside = (sandbox.machineFile().parent_path() / "dizudovo.ini").string();
    EXPECT_EQ(CtApiCardReaderManager::defaultConfigurationFile(), beside);
    const std::string one = "[CardReader]\nOne=Active\n[One]\nCtDllName=@DLL@\nStandard=CTAPI32\n";
    // Written with plain line feeds, unlike the fixture's files, so both line endings are covered.
    std::ofstream(beside, std::ios::binary)
        << replaced(one, "@DLL@", CtApiSimulator::libraryPath());

    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    EXPECT_EQ(manager->getCardReaderCount(), 1);
    EXPECT_EQ(manager->getConfigurationFile(), beside);
    // With the file gone, the count can stay at 1 only if the list was kept. startEnumeration
    // therefore must not read the file again.
    std::filesystem::remove(beside);
    manager->startEnumeration();
    EXPECT_EQ(manager->getCardReaderCount(), 1);

    const std::string other = writeConfiguration(kConfiguration, "other.ini");
    // Setting a path replaces the list already read, so the count goes from 1 to 4.
    manager->setConfigurationFile(other);
    EXPECT_EQ(manager->getCardReaderCount(), 4);
    EXPECT_EQ(manager->getConfigurationFile(), other);
}

TEST_F(CtApiCardReaderManagerTest, FileLinesAreTracedInChunksOfAtMost255Characters)
{
    // One semicolon and 299 letters make 300 characters, which split into chunks of 255 and 45.
    const std::string comment = std::string(1, ';').append(299, 'c');
    auto manager = makeHeapObject<CtApiCardReaderManager>(host_.container(), 3);
    manager->setConfigurationFile(writeConfiguration(comment + "\n[CardReader]\n"));
    EXPECT_EQ(manager->getCardReaderCount(), 0);
    EXPECT_TRUE(traced("| " + comment.substr(0, 255)));
    // The rest gets its own "| " prefix, and the exact match shows that the carriage return is not
    // traced.
    EXPECT_TRUE(traced("| " + comment.substr(255)));
    EXPECT_TRUE(traced("| [CardReader]"));
}
