// The XML writer: transcoding, escaping, refused control characters, the
// flush threshold and the replacement of the output file.
#include "writer/XmlWriter.h"
#include "base/FileAccessException.h"
#include "base/ParameterException.h"
#include "support/PaymorphMessage.h"
#include "support/TestPaths.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace Paymorph;

namespace {

// Copies the pending bytes into a string of its own, so the result stays valid after the writer
// flushes or is released. Bytes already flushed to a file are no longer part of it.
std::string bufferOf(const XmlWriter& writer)
{
    return std::string(writer.getBuffer().view());
}

// Builds the string from a std::string and not from a C string, so the length goes along. The
// control character test depends on this: its text with a zero byte has to reach the writer whole,
// not cut off at that byte.
PaymorphString bytes(const std::string& text)
{
    return PaymorphString::create(text);
}

// Lists whatever is in the folder, so a leftover working file would show up next to the expected
// names. The iterator gives no fixed order: a caller that expects more than one name has to sort
// the result.
std::vector<std::string> filesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The stream is a temporary that is destroyed at the end of the statement, which flushes and
// closes it. The content is therefore on disk before the caller goes on.
void writeOldContent(const std::filesystem::path& path)
{
    std::ofstream(path, std::ios::binary) << "old content";
}

// Lets a table row choose the writer method. Name only transcodes, while Text and Attribute also
// escape, each with its own set of characters.
enum class Operation { Name, Text, Attribute };

// The input holds ISO-8859-1 bytes and the expected text the UTF-8 bytes the buffer must contain
// afterwards.
struct TranscodeCase {
    Operation operation;
    std::string input;
    std::string expected;
};

// A byte from 0x80 up becomes two: 0xE4 gives 0xC0 + (0xE4 >> 6) = 0xC3 and 0x80 + (0xE4 & 0x3F) =
// 0xA4. Text escapes the ampersand, both angle brackets and the carriage return, which a parser
// would otherwise turn into a line feed. Attributes also escape the double quote, tab and line
// feed, since a parser turns raw white space there into blanks, but they leave the closing bracket
// alone.
const TranscodeCase kTranscodeCases[] = {
    {Operation::Text, "\xE4", "\xC3\xA4"},
    {Operation::Text, "\xA0", "\xC2\xA0"},
    {Operation::Text, "\x80", "\xC2\x80"},
    {Operation::Text, "\xFF", "\xC3\xBF"},
    {Operation::Text, "M\xFCller & <S\xF6hne>", "M\xC3\xBCller &amp; &lt;S\xC3\xB6hne&gt;"},
    {Operation::Text, "a\nb\tc\"d'e", "a\nb\tc\"d'e"},
    {Operation::Text, "a\rb", "a&#xD;b"},
    {Operation::Attribute, "\t\n\r\"&<", "&#x9;&#xA;&#xD;&quot;&amp;&lt;"},
    {Operation::Attribute, "a>b'c", "a>b'c"},
    {Operation::Attribute, "\xE4&", "\xC3\xA4&amp;"},
    {Operation::Name, "&<\">\r", "&<\">\r"},
    {Operation::Name, "\xE4", "\xC3\xA4"},
    {Operation::Text, "", ""},
};

// A template because each writer method exists for C strings and for PaymorphString: the type of
// the argument picks the overload, so one switch serves both forms.
template <class Text> void apply(XmlWriter& writer, Operation operation, const Text& text)
{
    switch (operation) {
    case Operation::Name:
        writer.writeName(text);
        break;
    case Operation::Text:
        writer.writeText(text);
        break;
    case Operation::Attribute:
        writer.writeAttributeText(text);
        break;
    }
}

TEST(XmlWriter, TranscodesAndEscapesEachOperationInBothArgumentForms)
{
    for (const TranscodeCase& row : kTranscodeCases) {
        SCOPED_TRACE(row.input);
        // Each form gets a new writer, so the buffer holds the result of a single call and nothing
        // from the row before.
        const auto fromCString = XmlWriter::create();
        apply(*fromCString, row.operation, row.input.c_str());
        EXPECT_EQ(bufferOf(*fromCString), row.expected);
        const auto fromString = XmlWriter::create();
        apply(*fromString, row.operation, bytes(row.input));
        EXPECT_EQ(bufferOf(*fromString), row.expected);
    }
}

TEST(XmlWriter, NullCStringAppendsNothing)
{
    const auto writer = XmlWriter::create();
    // The cast selects the C string overload. Null counts as an empty text here: no byte is added
    // and no exception is raised, which would end the test.
    writer->writeText(static_cast<const char*>(nullptr));
    writer->writeAttributeText(static_cast<const char*>(nullptr));
    writer->writeName(static_cast<const char*>(nullptr));
    EXPECT_EQ(bufferOf(*writer), "");
}

// Bytes below 0x20 other than tab, line feed and carriage return make a file
// that no XML parser reads: such a text is refused and appends nothing.
TEST(XmlWriter, ControlCharactersInTextAndAttributesAreRefused)
{
    std::vector<std::string> texts;
    // Runs through 0 to 31 without 9, 10 and 13, which leaves 29 texts.
    for (int byte = 0; byte < 0x20; ++byte) {
        if (byte != 0x09 && byte != 0x0A && byte != 0x0D) {
            // The control byte follows a byte to transcode and one to escape. A writer that
            // appended as it went and noticed the control byte late would leave these in the
            // buffer. Adding the byte as a char keeps zero as part of the text.
            texts.push_back(std::string("ok \xE4 & ") + static_cast<char>(byte) + " after");
        }
    }
    for (const std::string& text : texts) {
        for (const Operation operation : {Operation::Text, Operation::Attribute}) {
            // Seven bytes stand before the control byte, so it is at index 7. It is traced as a
            // number because it cannot be printed.
            SCOPED_TRACE(static_cast<int>(text[7]));
            const auto writer = XmlWriter::create();
            // Gives the buffer some content first, so the check below also notices a refusal that
            // clears the buffer instead of leaving it as it was.
            writer->writeText("before");
            EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>(
                          [&] { apply(*writer, operation, bytes(text)); }),
                      "Text mit Steuerzeichen kann nicht als XML geschrieben werden.");
            EXPECT_EQ(bufferOf(*writer), "before");
        }
    }
}

// Names are transcoded but neither escaped nor refused, so it is up to the caller to pass legal
// ones.
TEST(XmlWriter, NamesPassControlCharactersUnchanged)
{
    const auto writer = XmlWriter::create();
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the escape and the b would become the single byte 0x1B.
    writer->writeName("a\x01"
                      "b");
    EXPECT_EQ(bufferOf(*writer), "a\x01"
                                 "b");
}

// The name only labels a failure. The function gets a new empty writer, so the expected bytes are
// the entire buffer.
struct MarkupCase {
    const char* name;
    std::function<void(XmlWriter&)> write;
    const char* expected;
};

// beginStartTag leaves the tag open so that attributes can follow, and writeAttribute brings its
// own leading blank. Together, InstdAmt and Ccy with the value EUR make <InstdAmt Ccy="EUR", and
// the closing bracket is still to be appended as markup.
const MarkupCase kMarkupCases[] = {
    {"start tag", [](XmlWriter& w) { w.writeStartTag("MsgId"); }, "<MsgId>"},
    {"unfinished start tag", [](XmlWriter& w) { w.beginStartTag("InstdAmt"); }, "<InstdAmt"},
    {"end tag", [](XmlWriter& w) { w.writeEndTag("MsgId"); }, "</MsgId>"},
    {"end tag of a string", [](XmlWriter& w) { w.writeEndTag(PaymorphString("Nm")); }, "</Nm>"},
    {"text element", [](XmlWriter& w) { w.writeTextElement("PmtMtd", "D&D"); },
     "<PmtMtd>D&amp;D</PmtMtd>"},
    {"attribute", [](XmlWriter& w) { w.writeAttribute("Ccy", "E\"U>R"); }, " Ccy=\"E&quot;U>R\""},
    {"attribute of a string", [](XmlWriter& w) { w.writeAttribute("Ccy", PaymorphString("<")); },
     " Ccy=\"&lt;\""},
    {"markup",
     [](XmlWriter& w) {
         // The char and the string form both add their argument unescaped, so the brackets arrive
         // as they are.
         w.appendMarkup('<');
         w.appendMarkup("</");
     },
     "<</"},
};

TEST(XmlWriter, MarkupOperationsWriteExactBytes)
{
    for (const MarkupCase& row : kMarkupCases) {
        SCOPED_TRACE(row.name);
        const auto writer = XmlWriter::create();
        row.write(*writer);
        EXPECT_EQ(bufferOf(*writer), row.expected);
    }
}

TEST(XmlWriter, WithoutAFileTheBufferKeepsEverything)
{
    const auto writer = XmlWriter::create();
    const std::string chunk(50000, 'x');
    // The buffer holds 100000 bytes after the second call, well above the flush threshold. From
    // there on each call could flush, but with no file open the bytes have to stay: 5 * 50000 =
    // 250000.
    for (int i = 0; i < 5; ++i) {
        writer->writeText(chunk.c_str());
    }
    // An explicit flush without a file must keep the bytes as well, not drop them.
    writer->flush();
    EXPECT_EQ(writer->getBuffer().length(), 250000);
}

TEST(XmlWriter, FlushesOnlyAboveTheThresholdAfterAnOperation)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path target = dir.path() / "out.xml";
    const auto writer = XmlWriter::create();
    writer->openFile(PaymorphString(target.c_str()));
    // Exactly as many bytes as the threshold, 61440. The limit itself does not flush yet; it takes
    // one byte more.
    const std::string exactly(XmlWriter::FLUSH_THRESHOLD, 'a');
    writer->writeText(exactly.c_str());
    EXPECT_EQ(writer->getBuffer().length(), 61440);
    // Now 61441 bytes are pending. The check comes after the append, so the new byte goes out with
    // the rest and the buffer is empty.
    writer->writeText("b");
    EXPECT_EQ(writer->getBuffer().length(), 0);
    // Markup alone never flushes.
    writer->writeText(exactly.c_str());
    // The buffer is over the limit at 61441 bytes but stays, as appendMarkup makes no check. The
    // next name, text or attribute operation catches up on it.
    writer->appendMarkup('c');
    EXPECT_EQ(writer->getBuffer().length(), 61441);
    writer->writeName("d");
    EXPECT_EQ(writer->getBuffer().length(), 0);
    writer->flush();
    writer->closeFile();
    // The file must hold both automatic flushes in order, 61440 + 1 + 61440 + 2 bytes, with the
    // markup byte in its place ahead of the name.
    EXPECT_EQ(ZsTest::readTestFile(target), exactly + "b" + exactly + "cd");
}

TEST(XmlWriter, OpeningInAMissingFolderNamesThePath)
{
    const ZsTest::TempDir dir;
    const std::string path = (dir.path() / "missing" / "out.xml").string();
    const auto writer = XmlWriter::create();
    // The failure shows at openFile and not at a later write. The message carries the path as it
    // was given, and the writer then counts as having no file.
    EXPECT_EQ(ZsTest::paymorphMessageOf<FileAccessException>(
                  [&] { writer->openFile(PaymorphString(path.c_str())); }),
              "Error opening file for writing: " + path);
    EXPECT_FALSE(writer->isFileOpen());
}

// The file takes the target's place only when it is closed: a writer
// released before leaves the old content and no stray file.
TEST(XmlWriter, ReleasedWithItsFileOpenLeavesTheTargetAsItWas)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path target = dir.path() / "out.xml";
    writeOldContent(target);
    {
        // The inner block releases the writer at its end without a call to closeFile, so the
        // checks after it see what the release alone leaves behind.
        const auto writer = XmlWriter::create();
        writer->openFile(PaymorphString(target.c_str()));
        // 100000 bytes are more than the threshold, so writeText already flushes to disk. That the
        // target still reads as before shows that these bytes go to another file until the close.
        const std::string big(100000, 'n');
        writer->writeText(big.c_str());
        EXPECT_EQ(ZsTest::readTestFile(target), "old content");
    }
    EXPECT_EQ(ZsTest::readTestFile(target), "old content");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.xml"});
}

TEST(XmlWriter, ClosingReplacesTheTargetAndKeepsItsPermissions)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path target = dir.path() / "out.xml";
    writeOldContent(target);
    // A new file usually gets 0644 under the common umask, so 0640 afterwards can only have been
    // carried over from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const auto writer = XmlWriter::create();
    writer->openFile(PaymorphString(target.c_str()));
    writer->writeText("new");
    writer->flush();
    writer->closeFile();
    EXPECT_FALSE(writer->isFileOpen());
    EXPECT_EQ(ZsTest::readTestFile(target), "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask removes the file type bits and keeps the permission bits together with setuid,
    // setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.xml"});
}

// Names are ISO-8859-1; the file system holds their UTF-8 form.
TEST(XmlWriter, LatinOneFileNamesBecomeUtf8Names)
{
    const ZsTest::TempDir dir;
    // 0xFC is the u umlaut in ISO-8859-1. Joining paths touches no file, so the byte reaches
    // openFile unchanged, and the name on disk must have 0xC3 0xBC in its place.
    const std::string name = (dir.path() / "M\xFCller.xml").string();
    const auto writer = XmlWriter::create();
    writer->openFile(bytes(name));
    writer->writeText("x");
    writer->flush();
    writer->closeFile();
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"M\xC3\xBCller.xml"});
    EXPECT_EQ(ZsTest::readTestFile(dir.path() / "M\xC3\xBCller.xml"), "x");
}

// Writing a file in one go, as a document's writeFile does.
void writeWhole(const std::filesystem::path& target, const char* text)
{
    const auto writer = XmlWriter::create();
    writer->openFile(PaymorphString(target.c_str()));
    writer->writeText(text);
    // A short text stays below the threshold and is not flushed by itself, so it is handed to the
    // file before the close.
    writer->flush();
    writer->closeFile();
}

// stat follows links, so for a link this is the mode of the file it leads to. A failed call is
// reported with the path, and the test goes on.
unsigned modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A link the user put in place of the file stays; the file at the end of
// its chain gets the new content and keeps its mode, and a link to a file
// not there yet creates it.
TEST(XmlWriter, LinksStayAndTheFilesTheyNameAreReplaced)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path real = dir.path() / "real.xml";
    writeOldContent(real);
    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
    // The chain is out.xml to near.xml to real.xml, one link absolute and one relative. A relative
    // target counts from the folder of the link and not from the current directory, so both ways
    // of resolving are covered.
    std::filesystem::create_symlink("real.xml", dir.path() / "near.xml");
    std::filesystem::create_symlink(dir.path() / "near.xml", dir.path() / "out.xml");
    std::filesystem::create_symlink("later.xml", dir.path() / "dangling.xml");

    writeWhole(dir.path() / "out.xml", "new");
    writeWhole(dir.path() / "dangling.xml", "created");

    EXPECT_EQ(ZsTest::readTestFile(real), "new");
    EXPECT_EQ(modeOf(real), 0604u);
    EXPECT_EQ(ZsTest::readTestFile(dir.path() / "later.xml"), "created");
    for (const char* link : {"near.xml", "out.xml", "dangling.xml"}) {
        // is_symlink looks at the link itself. A replacement that renamed its file over the link
        // would leave a regular file here.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / link)) << link;
    }
    std::vector<std::string> names = filesIn(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.xml", "later.xml", "near.xml", "out.xml",
                                               "real.xml"}));
}

// A folder that takes no new file: a file the user may write there is
// written in place and keeps its mode; a new one cannot be made.
TEST(XmlWriter, AWritableFileInAFolderTheUserCannotWriteIsWrittenInPlace)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    const std::filesystem::path target = locked / "out.xml";
    writeOldContent(target);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // Runs without privileges because root may create files in a folder of any mode, and the case
    // would not arise.
    ZsTest::runUnprivileged(dir.path(), [&] {
        // 0555 forbids creating, renaming and removing entries, so a new file cannot take the
        // target's place. The file's own mode still lets its owner write to it. The folder gets
        // 0755 back at the end, so it can be cleaned up.
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        writeWhole(target, "new");
        EXPECT_EQ(ZsTest::readTestFile(target), "new");
        EXPECT_EQ(modeOf(target), 0640u);
        EXPECT_EQ(filesIn(locked), std::vector<std::string>{"out.xml"});

        // This file does not exist, so there is nothing to write in place, and openFile fails with
        // its usual message.
        const std::string fresh = (locked / "new.xml").string();
        EXPECT_EQ(ZsTest::paymorphMessageOf<FileAccessException>(
                      [&] { XmlWriter::create()->openFile(PaymorphString(fresh.c_str())); }),
                  "Error opening file for writing: " + fresh);
        ::chmod(locked.c_str(), 0755);
    });
}

TEST(XmlWriter, AFailedReplacementReportsAClosingError)
{
    const ZsTest::TempDir dir;
    const std::filesystem::path folder = dir.path() / "gone";
    std::filesystem::create_directory(folder);
    const auto writer = XmlWriter::create();
    writer->openFile(PaymorphString((folder / "out.xml").c_str()));
    writer->writeText("x");
    writer->flush();
    // The content was flushed before, so what is left to fail is the step that puts the file in
    // place: its folder is gone.
    std::filesystem::remove_all(folder);
    const std::string message =
        ZsTest::paymorphMessageOf<FileAccessException>([&] { writer->closeFile(); });
    // Searching backwards from position 0 can match at the start only, so this tests for a prefix.
    // The reason behind it depends on the system, so the next check merely asks that there is one.
    EXPECT_EQ(message.rfind("Error closing file. ", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("Error closing file. ").size());
    // A failed close also ends the use of the file; the writer does not stay half open.
    EXPECT_FALSE(writer->isFileOpen());
}

} // namespace
