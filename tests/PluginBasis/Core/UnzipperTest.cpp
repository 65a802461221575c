/*
 * Builds small archives in memory with makeZip and checks how Unzipper reads them: whole entries,
 * data that is no archive, wrong checksums and entries that would unpack too far. Valid archives
 * pass through the unzipper helper, and refusals are mostly compared by the exact text of the
 * ZipException. Two tests read a good entry after failed ones, so an error has to leave the reader
 * able to go on.
 */
#include "Core/Unzipper.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/ZipException.h"
#include "support/ExceptionMessage.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::makeHeapObject;
using ZsTest::makeZip;
using ZsTest::ZipEntry;

using ZsTest::messageOf;

namespace {

auto unzipper(const std::vector<ZipEntry>& entries)
{
    return makeHeapObject<Unzipper>(ByteArray(makeZip(entries)));
}

} // namespace

TEST(Unzipper, ReadsWholeEntries)
{
    // The content mixes the index with its higher bits, so it does not simply repeat every 256
    // bytes: index 0 gives 0, while index 256 gives 7936 ^ 2 = 7938, whose low byte is 2. A
    // misplaced block would therefore show up in the comparison.
    std::string image(100000, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 31) ^ (i >> 7));
    }
    const auto zip = unzipper({{"parameters.xml", "<properties/>"},
                               {"logo.png", image},
                               {"stored.bin", "stored bytes", false},
                               {"empty.txt", ""}});
    // Entry names are found whatever their case, here and in the LOGO.PNG lookup below.
    EXPECT_TRUE(zip->hasEntry("Parameters.XML"));
    EXPECT_EQ(zip->readEntry("parameters.xml"), ByteArray(std::string("<properties/>")));
    EXPECT_EQ(zip->readEntry("LOGO.PNG"), ByteArray(image));
    EXPECT_EQ(zip->readEntry("stored.bin"), ByteArray(std::string("stored bytes")));

    // An empty entry and a missing one both read as no bytes. Only hasEntry tells them apart.
    EXPECT_TRUE(zip->hasEntry("empty.txt"));
    EXPECT_TRUE(zip->readEntry("empty.txt").empty());
    EXPECT_FALSE(zip->hasEntry("missing.txt"));
    EXPECT_TRUE(zip->readEntry("missing.txt").empty());
}

TEST(Unzipper, NonArchiveIsRefused)
{
    EXPECT_EQ(messageOf<ZipException>(
                  [] { makeHeapObject<Unzipper>(ByteArray(std::string("PK but no zip"))); }),
              "ZIP file content is invalid");
}

TEST(Unzipper, ChecksumErrorIsRaisedAndTheArchiveStaysUsable)
{
    // The fourth value replaces the checksum stored for the entry. The mismatch is reported when
    // the entry is closed, after its content has been unpacked.
    const auto zip = unzipper({{"bad.txt", "content", true, 0xDEADBEEF}, {"good.txt", "fine"}});
    EXPECT_EQ(messageOf<ZipException>([&] { zip->readEntry("bad.txt"); }),
              "Function 'unzCloseCurrentFile' failed: error=UNZ_CRCERROR");
    EXPECT_EQ(zip->readEntry("good.txt"), ByteArray(std::string("fine")));
}

TEST(Unzipper, EntriesThatWouldUnpackTooFarAreRefused)
{
    const std::string atLimit(Unzipper::MaxEntrySize, 'z');
    const std::string overLimit(Unzipper::MaxEntrySize + 1, 'z');
    // The last value of an entry overrides its declared size. The limit itself is still accepted
    // and one byte more is not, while a declared 0x7FFFFFFF already counts as exceeding 2G
    // although the entry holds four bytes.
    const auto zip = unzipper({
        {"limit.bin", atLimit},
        {"over.bin", overLimit},
        {"claims-2g.bin", "tiny", false, std::nullopt, 0x7FFFFFFF},
        {"claims-4g.bin", "tiny", true, std::nullopt, 0xFFFFFFFF},
        // Declares less than it holds: never unpacked past the declared
        // size, so the checksum of the whole content does not match.
        {"understated.bin", overLimit, true, std::nullopt, 1000},
        {"after.txt", "still readable"},
    });
    EXPECT_EQ(zip->readEntry("limit.bin").size(), Unzipper::MaxEntrySize);
    EXPECT_EQ(messageOf<ZipException>([&] { zip->readEntry("over.bin"); }),
              "ZIP entry exceeds 16M");
    EXPECT_EQ(messageOf<ZipException>([&] { zip->readEntry("claims-2g.bin"); }),
              "ZIP entry exceeds 2G");
    EXPECT_EQ(messageOf<ZipException>([&] { zip->readEntry("claims-4g.bin"); }),
              "ZIP entry exceeds 2G");
    EXPECT_EQ(messageOf<ZipException>([&] { zip->readEntry("understated.bin"); }),
              "Function 'unzCloseCurrentFile' failed: error=UNZ_CRCERROR");
    EXPECT_EQ(zip->readEntry("after.txt"), ByteArray(std::string("still readable")));
}

TEST(Unzipper, ExceptionNamesTheReader)
{
    const auto zip = unzipper({{"big", "x", false, std::nullopt, 0x80000000}});
    try {
        zip->readEntry("big");
        FAIL() << "no exception";
    } catch (const SecurityApi::BaseException& e) {
        // Caught by its base class, so the name has to identify the concrete exception type.
        EXPECT_TRUE(e.is(ZipException::Name));
        EXPECT_EQ(e.getSourceFile(), "PluginBasis/Unzipper");
    }
}
