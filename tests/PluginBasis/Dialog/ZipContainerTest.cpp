/*
 * Reads entries from ZIP archives held in memory and checks the failures at each stage:
 * construction, locating, opening, reading and closing. The calls go in the order locateFile,
 * openCurrentFile, readCurrentFile until it gives 0, closeCurrentFile. Archives come from makeZip,
 * and some tests then damage the bytes to make one particular stage fail.
 */
#include "Dialog/ZipContainer.h"

#include "Dialog/ZipException.h"
#include "support/ExceptionMessage.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using ZsTest::makeZip;

namespace {

ByteArray bytes(const std::string& text)
{
    return ByteArray(text);
}

// Reads the current entry to its end in small pieces.
std::string readToEnd(ZipContainer& zip)
{
    std::string content;
    // Small enough that "some content", 12 bytes, needs more than one read.
    char buffer[7];
    while (const uint32_t n = zip.readCurrentFile(buffer, sizeof buffer)) {
        content.append(buffer, n);
    }
    return content;
}

std::string messageOf(const std::function<void()>& action)
{
    return ZsTest::messageOf<ZipException>(action, [](const ZipException& e) {
        EXPECT_EQ(e.getName(), "ZipException");
        EXPECT_EQ(e.getSourceFile(), "PluginBasis/MinizipAccess");
    });
}

} // namespace

TEST(ZipContainer, ReadsEntriesOfAnArchiveInMemory)
{
    const std::string text = "<properties>\n  <entry key=\"a\">b</entry>\n</properties>\n";
    // The explicit length 6 keeps the zero byte inside the string; the false asks makeZip to store
    // the entry undeflated.
    ZipContainer zip(bytes(makeZip(
        {{"parameters.xml", text}, {"images/logo.png", std::string("\x89PNG\0\x01", 6), false}})));

    ASSERT_TRUE(zip.locateFile("PARAMETERS.XML")); // letter case is ignored
    zip.openCurrentFile();
    EXPECT_EQ(zip.getCurrentFileSize(), text.size());
    EXPECT_EQ(readToEnd(zip), text);
    EXPECT_EQ(zip.readCurrentFile(nullptr, 0), 0u);
    zip.closeCurrentFile();

    ASSERT_TRUE(zip.locateFile("images/logo.png"));
    zip.openCurrentFile();
    EXPECT_EQ(readToEnd(zip), std::string("\x89PNG\0\x01", 6));
    zip.closeCurrentFile();

    EXPECT_FALSE(zip.locateFile("missing.xml"));
    // A missing name is an ordinary false, but a name of 300 characters is an error.
    EXPECT_EQ(messageOf([&] { zip.locateFile(std::string(300, 'a')); }),
              "Function 'unzLocateFile' failed: error=UNZ_PARAMERROR");
}

TEST(ZipContainer, NonArchivesFailAtConstruction)
{
    const std::string valid = makeZip({{"a", "b"}});
    // An end record without an archive comment has 22 bytes.
    for (const std::string& content :
         {std::string(), std::string("not a zip archive at all"), std::string(1000, '\0'),
          valid.substr(0, valid.size() - 22) /* without its end record */}) {
        EXPECT_EQ(messageOf([&] { ZipContainer zip(bytes(content)); }),
                  "ZIP file content is invalid");
    }
}

TEST(ZipContainer, ChecksumMismatchFailsAtClosing)
{
    for (const bool deflate : {true, false}) {
        ZipContainer zip(bytes(makeZip({{"a.txt", "some content", deflate, 0x12345678}})));
        ASSERT_TRUE(zip.locateFile("a.txt"));
        zip.openCurrentFile();
        // minizip compares the checksum at closing, and only once the entry is read to its end, so
        // this read is part of the setup.
        EXPECT_EQ(readToEnd(zip), "some content");
        EXPECT_EQ(messageOf([&] { zip.closeCurrentFile(); }),
                  "Function 'unzCloseCurrentFile' failed: error=UNZ_CRCERROR");
    }
}

TEST(ZipContainer, EntryPointingPastTheEndFailsCleanly)
{
    // The central directory sends the reader past the end of the bytes;
    // reading there gives nothing and minizip reports a damaged archive.
    std::string archive = makeZip({{"a.txt", "content"}});
    const size_t directory = archive.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(directory, std::string::npos);
    // The field is little-endian, so F0 FF gives offset 65520, far behind the end of this small
    // archive. The name in the directory is untouched, which is why locateFile still succeeds.
    archive[directory + 42] = '\xF0'; // local header offset, lowest byte
    archive[directory + 43] = '\xFF';
    ZipContainer zip(bytes(archive));
    ASSERT_TRUE(zip.locateFile("a.txt"));
    EXPECT_EQ(messageOf([&] { zip.openCurrentFile(); }),
              "Function 'unzOpenCurrentFile' failed: error=UNZ_BADZIPFILE");
}

TEST(ZipContainer, ArchiveCutShortFailsWhileReading)
{
    // The entry claims more stored bytes than the archive holds.
    std::string archive = makeZip({{"a.bin", std::string(5000, 'q'), false}});
    const size_t directory = archive.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(directory, std::string::npos);
    // Offsets 18 and 22 lie in the local header at the start, the other two in the central
    // directory; both must agree or opening would already fail. Byte 2 of a little-endian size
    // counts 65536 each, so 0x10 adds 1 MiB and 5000 becomes 1053576.
    for (const size_t sizeField : {size_t(18), size_t(22), directory + 20, directory + 24}) {
        archive[sizeField + 2] = '\x10'; // compressed and uncompressed size + 1 MiB
    }
    ZipContainer zip(bytes(archive));
    ASSERT_TRUE(zip.locateFile("a.bin"));
    zip.openCurrentFile();
    EXPECT_EQ(messageOf([&] { readToEnd(zip); }),
              "Function 'unzReadCurrentFile' failed: errno=61 (No data available)");
}
