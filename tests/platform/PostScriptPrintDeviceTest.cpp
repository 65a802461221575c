/*
 * Prints small documents through the PostScript device and checks where they go and what they
 * contain. The destination comes from the settings, the data folder or an lp program on the PATH,
 * so the tests replace these with sandboxed ones. A job runs from startDocument through its pages
 * to endDocument, whose result tells whether the output was delivered. A file destination is read
 * back as text, while a printer destination is played by a shell script that records what it
 * receives.
 */
#include "platform/PostScriptPrintDevice.h"

#include "platform/ChildProcess.h"
#include "platform/Settings.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Platform;
using ZsTest::ScopedEnvironment;
namespace fs = std::filesystem;

using ZsTest::readTestFile;

namespace {

// Stores the print file in the current user's settings, so a SettingsSandbox must be alive in the
// calling test.
void setPrintFile(const std::u16string& file)
{
    SettingsKey key;
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software\\Quenor\\Zantrel-Sign",
                                SettingsKeyAllAccess, key, nullptr),
              SettingsSuccess);
    // The size is counted in bytes, two for each UTF-16 unit, and leaves out the terminating zero.
    setSettingsValue(key, u"PrintFile", SettingsTypeString, file.data(),
                     static_cast<uint32_t>(file.size() * 2));
}

// One page with one line of text.
int32_t printOnePage(PrintDevice& device, std::u16string_view text)
{
    // A positive number means the job has started; zero or less ends the helper before a page is
    // opened.
    if (device.startDocument(u"Test job") <= 0) {
        return PrintJobError;
    }
    device.startPage();
    // The height of -50 is in device units. At 300 units per inch that is 50 * 72 / 300 = 12
    // points, the size the file test looks for.
    const FontHandle font =
        device.createFont(FontDescription{-50, 0, 0, 0, FontWeightBold, false, false, false, 0, 8,
                                          0, 4, FontPitchVariable, u"TIMES"});
    device.selectFont(font);
    device.drawText(text, DeviceRect{0, 0, 2000, 100}, DrawTextLeft);
    device.endPage();
    // The results of the page calls are dropped, so a cancelled or failed job must still show up
    // here.
    return device.endDocument();
}

TEST(PostScriptPrintDevice, ThePrintFileComesFromTheSettingsElseFromTheDataFolder)
{
    ZsTest::SettingsSandbox settings;
    ScopedEnvironment dataHome("XDG_DATA_HOME", "/home/anna/data");
    EXPECT_EQ(printFilePath(), "/home/anna/data/zantrel-sign/print.ps");
    setPrintFile(u"/srv/prints/letter.ps");
    EXPECT_EQ(printFilePath(), "/srv/prints/letter.ps");
}

TEST(PostScriptPrintDevice, TheDefaultDestinationIsLpWhenItIsThereElseTheFile)
{
    ZsTest::TempDir tools;
    ZsTest::SettingsSandbox settings;
    // The PATH holds nothing but an empty folder, so an lp installed on the machine cannot be
    // found.
    ScopedEnvironment path("PATH", tools.path().string());
    setPrintFile(u"/srv/letter.ps");
    PrintDestination destination = defaultPrintDestination();
    EXPECT_EQ(destination.kind, PrintDestination::Kind::File);
    EXPECT_EQ(destination.file, "/srv/letter.ps");

    ZsTest::writeTestFile(tools.path() / "lp", "#!/bin/sh\n", fs::perms::owner_all);
    // The destination is worked out anew on each call, so the lp added a moment ago is seen. The
    // empty printer name means that no particular printer is chosen.
    destination = defaultPrintDestination();
    EXPECT_EQ(destination.kind, PrintDestination::Kind::Printer);
    EXPECT_EQ(destination.printer, "");
}

TEST(PostScriptPrintDevice, ADocumentIsWrittenWholeToThePrintFile)
{
    ZsTest::TempDir dir;
    // The folder "out" does not exist yet, and the device has to create it.
    const fs::path file = dir.path() / "out/letter.ps";
    PostScriptPrintDevice device({PrintDestination::Kind::File, {}, file.string()});
    ASSERT_EQ(printOnePage(device, u"(Gr\u00FC\u00DFe) \\ \u20AC"), 1);

    const std::string ps = readTestFile(file);
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Title: Test job\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Pages: 1\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Page: 1 1\n"), std::string::npos);
    // Latin-1 in octal, PostScript's special characters escaped, the rest '?'.
    EXPECT_NE(ps.find("(\\(Gr\\374\\337e\\) \\\\ ?) show"), std::string::npos);
    EXPECT_NE(ps.find("/ZsTimes-Bold 12.00 selectfont"), std::string::npos);
    // The closing comment is six bytes long with its line feed; finding it at the very end shows
    // that the file was not cut short.
    EXPECT_EQ(ps.substr(ps.size() - 6), "%%EOF\n");
    // The comparison is exact: the owner may read and write, and no one else has access to the
    // printed letter.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PostScriptPrintDevice, ACancelledJobWritesNothing)
{
    ZsTest::TempDir dir;
    const fs::path file = dir.path() / "letter.ps";
    PostScriptPrintDevice device({PrintDestination::Kind::File, {}, file.string()});
    int calls = 0;
    // The first call returns true and lets the job go on, the second returns false and cancels it.
    device.setAbortProcedure([&](int32_t) { return ++calls < 2; });
    EXPECT_EQ(printOnePage(device, u"text"), PrintJobError);
    EXPECT_GE(calls, 2);
    // Not even a partial file may remain, although the job had already begun when it was
    // cancelled.
    EXPECT_FALSE(fs::exists(file));
}

TEST(PostScriptPrintDevice, AFileThatCannotBeWrittenFailsTheJob)
{
    ZsTest::TempDir dir;
    // A regular file stands where the folder should be, so the path cannot be created whatever
    // rights the test runs with.
    ZsTest::writeTestFile(dir.path() / "blocker", "a file, not a folder");
    PostScriptPrintDevice device(
        {PrintDestination::Kind::File, {}, (dir.path() / "blocker/letter.ps").string()});
    EXPECT_EQ(printOnePage(device, u"text"), PrintJobError);
}

TEST(PostScriptPrintDevice, APrinterGetsTheJobThroughLp)
{
    ZsTest::TempDir tools;
    // The path of cat must be found before the PATH is replaced below. The script then calls it by
    // its full path, since only the tools folder can be searched.
    const std::string cat = findExecutable("cat");
    ASSERT_FALSE(cat.empty());
    const fs::path args = tools.path() / "lp.args";
    const fs::path input = tools.path() / "lp.stdin";
    ZsTest::writeTestFile(tools.path() / "lp",
                          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                              args.string() + "'\n" + cat + " > '" + input.string() + "'\n",
                          fs::perms::owner_all);
    ScopedEnvironment path("PATH", tools.path().string());

    PostScriptPrintDevice device({PrintDestination::Kind::Printer, "lab", {}});
    ASSERT_EQ(printOnePage(device, u"text"), 1);
    EXPECT_EQ(readTestFile(args), "-s\n-t\nTest job\n-d\nlab\n");
    EXPECT_EQ(readTestFile(input).rfind("%!PS-Adobe-3.0\n", 0), 0u);

    // A spooler that refuses the job fails it.
    ZsTest::writeTestFile(tools.path() / "lp", "#!/bin/sh\nexit 1\n", fs::perms::owner_all);
    // The same device takes a second job after a finished one, and the exit code 1 of lp becomes
    // the job's error.
    EXPECT_EQ(printOnePage(device, u"text"), PrintJobError);
}

// Calls out of order are refused: a page or an end without a document, a second document inside
// the first, and the end of a page that was not begun. The refusals leave the open document
// intact, so it can still be aborted.
TEST(PostScriptPrintDevice, PagesAndDocumentsMustNest)
{
    // Nothing is written to this path, because the only document started is aborted. Starting it
    // succeeds all the same, so the destination is not tested at that point.
    PostScriptPrintDevice device({PrintDestination::Kind::File, {}, "/nonexistent/x.ps"});
    EXPECT_EQ(device.startPage(), PrintJobError);
    EXPECT_EQ(device.endDocument(), PrintJobError);
    EXPECT_EQ(device.startDocument(u"a"), 1);
    EXPECT_EQ(device.startDocument(u"b"), PrintJobError);
    EXPECT_EQ(device.endPage(), PrintJobError);
    EXPECT_EQ(device.abortDocument(), 1);
    EXPECT_EQ(device.getDeviceCaps(CapsLogPixelsY), 300);
    // The height of an A4 sheet: 297 mm / 25.4 * 300 = 3507.9, rounded to 3508.
    EXPECT_EQ(device.getDeviceCaps(CapsPhysicalHeight), 3508);
}

// Ghostscript reads the Latin-1 letters back as they were drawn; a hyphen
// stays a hyphen (PostScript's Latin-1 encoding would draw a minus sign).
TEST(PostScriptPrintDevice, LatinLettersAndHyphensArePrintedAsWritten)
{
    const std::string gs = findExecutable("gs");
    if (gs.empty()) {
        GTEST_SKIP() << "Ghostscript (gs, Debian package ghostscript) is not installed";
    }
    ZsTest::TempDir dir;
    const fs::path file = dir.path() / "out.ps";
    PostScriptPrintDevice device({PrintDestination::Kind::File, {}, file.string()});
    ASSERT_EQ(printOnePage(device, u"INI-Brief: Schl\u00FCssel f\u00FCr \u00C4rger"), 1);
    const fs::path text = dir.path() / "out.txt";
    // Ghostscript's txtwrite device turns the page back into text, so this checks the characters
    // as an interpreter understands them and not just the bytes in the file.
    const ChildProcessResult result =
        runChildProcess({gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                         "-sOutputFile=" + text.string(), file.string()},
                        "", true);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(readTestFile(text).find("INI-Brief: Schl\u00FCssel f\u00FCr \u00C4rger"),
              std::string::npos)
        << readTestFile(text);
}

} // namespace
