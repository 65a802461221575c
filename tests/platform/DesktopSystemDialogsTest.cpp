/*
 * Tests the file, certificate and print dialogs and the clipboard, which work by running desktop
 * tools such as zenity, lpstat and xclip. FakeTools puts shell scripts in the place of these tools
 * and makes their folder the whole PATH, so no real window opens. A test installs a tool with a
 * prepared answer and exit code, calls the dialog, and then checks both the reply and the
 * arguments and input that the script recorded. Installing a tool again replaces its answer for
 * the next call, while the records of the last run stay until the tool runs again.
 */
#include "platform/DesktopSystemDialogs.h"

#include "platform/ChildProcess.h"
#include "platform/PostScriptPrintDevice.h"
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
using namespace std::literals;

using ZsTest::readTestFile;

namespace {

// Stand-ins for the desktop's tools in a folder that is the whole PATH.
// Each records its arguments (one per line) and its input beside itself,
// prints the prepared answer and exits with the prepared code.
class FakeTools {
public:
    // Members are initialized in the order of their declaration, so cat is looked up in the real
    // PATH before path_ replaces it. With path_ declared ahead of cat_, the lookup would search
    // only the empty folder.
    FakeTools() : cat_(findExecutable("cat")), path_("PATH", dir_.path().string())
    {
        if (cat_.empty()) {
            throw std::runtime_error("cat is needed by the fake tools");
        }
    }

    void install(const std::string& tool, const std::string& answer, int exitCode = 0)
    {
        const fs::path folder = dir_.path();
        ZsTest::writeTestFile(folder / (tool + ".answer"), answer);
        // The script reads its input to the end before it answers, so a caller that never closes
        // the input would wait for good. It calls cat by its full path because the PATH it
        // inherits holds only the fake tools.
        const std::string script = "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   (folder / (tool + ".args")).string() + "'\n" + cat_ + " > '" +
                                   (folder / (tool + ".stdin")).string() + "'\n" + cat_ + " '" +
                                   (folder / (tool + ".answer")).string() + "'\n" + "exit " +
                                   std::to_string(exitCode) + "\n";
        ZsTest::writeTestFile(folder / tool, script, fs::perms::owner_all);
    }

    // The script creates the .args file even when it gets no arguments, so the file alone shows a
    // run. Installing does not remove it: after a second install this still tells of the earlier
    // run.
    bool ran(const std::string& tool) const { return fs::exists(dir_.path() / (tool + ".args")); }
    std::string arguments(const std::string& tool) const
    {
        return readTestFile(dir_.path() / (tool + ".args"));
    }
    std::string input(const std::string& tool) const
    {
        return readTestFile(dir_.path() / (tool + ".stdin"));
    }
    const fs::path& folder() const { return dir_.path(); }

private:
    ZsTest::TempDir dir_;
    std::string cat_;
    ScopedEnvironment path_;
};

// Fixes both display variables, so the outcome does not depend on the session the tests run in.
// Nothing connects to display :42, since the tools are scripts.
class DesktopDialogs : public ::testing::Test {
protected:
    ScopedEnvironment display{"DISPLAY", ":42"};
    ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    FakeTools tools;
    DesktopSystemDialogs dialogs;
};

FileDialogRequest keyFileRequest(bool mustExist)
{
    FileDialogRequest request;
    request.flags = FileDialogPathMustExist | (mustExist ? FileDialogFileMustExist : 0);
    // Pairs of a label and its patterns, each ended by a zero, with one more zero behind the list.
    // The s suffix keeps the zeros inside the text; without it the string would end after "Key
    // files".
    request.filter = u"Key files\0*.p12;*.pfx\0All files\0*.*\0\0"s;
    request.filterIndex = 1;
    request.fileName = u"/nowhere/key.p12";
    request.initialDirectory = u"/nowhere/key.p12";
    request.maxFileName = 261;
    return request;
}

TEST_F(DesktopDialogs, WithoutADisplayEveryDialogIsCancelledAndNoToolRuns)
{
    // Covers the fixture's DISPLAY for this test. The tools are installed all the same, so that
    // the checks at the end show that they were not asked.
    ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
    tools.install("zenity", "/chosen\n");
    tools.install("xclip", "");

    const FileDialogReply file = dialogs.chooseFile(keyFileRequest(true));
    EXPECT_EQ(file.result, 0);
    EXPECT_EQ(file.extendedError, 0u);
    EXPECT_FALSE(dialogs.chooseCertificate(CertificateDialogRequest{nullptr, {{"a", "b", "c"}}}));
    const PrintDialogReply print = dialogs.choosePrinter(PrintDialogRequest{});
    EXPECT_EQ(print.device, nullptr);
    EXPECT_EQ(print.extendedError, 0u);
    EXPECT_FALSE(dialogs.setClipboardData(nullptr, ClipboardFormatText, std::string("x\0", 2)));
    EXPECT_FALSE(tools.ran("zenity"));
    EXPECT_FALSE(tools.ran("xclip"));
}

// Here a display is named but the folder in PATH holds no tool, and the replies are those of a
// cancelled dialog.
TEST_F(DesktopDialogs, WithoutTheToolsEveryDialogIsCancelled)
{
    EXPECT_EQ(dialogs.chooseFile(keyFileRequest(true)).result, 0);
    EXPECT_FALSE(dialogs.chooseCertificate(CertificateDialogRequest{nullptr, {{"a", "b", "c"}}}));
    EXPECT_EQ(dialogs.choosePrinter(PrintDialogRequest{}).device, nullptr);
    EXPECT_FALSE(dialogs.setClipboardData(nullptr, ClipboardFormatText, std::string("x\0", 2)));
}

TEST_F(DesktopDialogs, TheFileChooserGetsTheFiltersAndTheInitialName)
{
    tools.install("zenity", "/home/anna/chosen.p12\n");
    const FileDialogReply reply = dialogs.chooseFile(keyFileRequest(true));
    EXPECT_EQ(reply.result, 1);
    EXPECT_EQ(reply.fileName, u"/home/anna/chosen.p12");
    // Semicolons between patterns become spaces, and "*.*" becomes "*", because in the Windows
    // filter it also means names without a dot, which the literal pattern would leave out.
    EXPECT_EQ(tools.arguments("zenity"), "--file-selection\n"
                                         "--filename=/nowhere/key.p12\n"
                                         "--file-filter=Key files | *.p12 *.pfx\n"
                                         "--file-filter=All files | *\n");
}

TEST_F(DesktopDialogs, ANameThatNeedNotExistIsChosenInTheSaveForm)
{
    tools.install("zenity", "/home/anna/new\n");
    FileDialogRequest request = keyFileRequest(false);
    request.fileName.clear();
    // With no file name, the folder is the starting point. It is passed with a slash added, so
    // that the chooser opens inside the folder instead of selecting it in its parent.
    request.initialDirectory = tools.folder().u16string();
    request.filterIndex = 2; // the selected filter comes first
    dialogs.chooseFile(request);
    EXPECT_EQ(tools.arguments("zenity"),
              "--file-selection\n--save\n--filename=" + tools.folder().string() +
                  "/\n"
                  "--file-filter=All files | *\n"
                  "--file-filter=Key files | *.p12 *.pfx\n");
}

TEST_F(DesktopDialogs, ClosingTheChooserCancelsAndAnOverlongNameIsAnError)
{
    // zenity exits with 1 when its window is closed or cancelled, which is no error: extendedError
    // stays 0.
    tools.install("zenity", "", 1);
    FileDialogReply reply = dialogs.chooseFile(keyFileRequest(true));
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.extendedError, 0u);

    // The slash and 260 letters make 261 characters, and the terminating zero makes 262, one more
    // than the maxFileName of 261 in the request.
    tools.install("zenity", "/" + std::string(260, 'a') + "\n");
    reply = dialogs.chooseFile(keyFileRequest(true));
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.extendedError, DialogErrorBufferTooSmall);
}

TEST_F(DesktopDialogs, CertificatesAreListedOnTheToolsInputNotItsArguments)
{
    tools.install("zenity", "2\n");
    CertificateDialogRequest request;
    // The second subject looks like an option and contains a line break. On the input it cannot
    // act as an option, and the break becomes a space, since each line there is one cell: an extra
    // line would shift the cells behind it.
    request.certificates = {{"Anna", "Bank CA", "2031-01-01"},
                            {"--help\nBob", "Bank CA", "2032-02-02"}};
    // The tool answers with the row number, which counts from 1, and the reply is the index, which
    // counts from 0: "2" gives 1.
    EXPECT_EQ(dialogs.chooseCertificate(request), std::optional<size_t>(1));
    EXPECT_EQ(tools.input("zenity"), "1\nAnna\nBank CA\n2031-01-01\n"
                                     "2\n--help Bob\nBank CA\n2032-02-02\n");
    EXPECT_EQ(tools.arguments("zenity").find("Anna"), std::string::npos);

    // With two rows, 3 lies behind the last and 0 before the first; text that is no number and an
    // empty answer choose nothing either.
    for (const std::string answer : {"3\n", "0\n", "x\n", ""}) {
        tools.install("zenity", answer);
        EXPECT_FALSE(dialogs.chooseCertificate(request)) << answer;
    }
    // The exit code outweighs the answer: row 1 would be valid, but the tool reports a cancelled
    // dialog.
    tools.install("zenity", "1\n", 1);
    EXPECT_FALSE(dialogs.chooseCertificate(request));
}

TEST_F(DesktopDialogs, ThePrintDialogOffersThePrintersAndThePrintFile)
{
    ZsTest::SettingsSandbox settings;
    SettingsKey key;
    ASSERT_EQ(createSettingsKey(SettingsHive::CurrentUser, u"Software\\Quenor\\Zantrel-Sign",
                                SettingsKeyAllAccess, key, nullptr),
              SettingsSuccess);
    const std::u16string file = u"/tmp/zs-print.ps";
    // The size is in bytes, two for each UTF-16 unit: the 16 characters of the name give 32.
    setSettingsValue(key, u"PrintFile", SettingsTypeString, file.data(),
                     static_cast<uint32_t>(file.size() * 2));

    tools.install("lp", "");
    tools.install("lpstat", "office\nlab\n");
    // The rows are the printers in the order of lpstat, then the print file from the settings. Row
    // 2 is therefore "lab", and row 3 below is the file.
    tools.install("zenity", "2\n");
    PrintDialogReply reply = dialogs.choosePrinter(PrintDialogRequest{});
    auto* device = dynamic_cast<PostScriptPrintDevice*>(reply.device.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->destination().kind, PrintDestination::Kind::Printer);
    EXPECT_EQ(device->destination().printer, "lab");
    EXPECT_EQ(tools.input("zenity"),
              "1\nPrinter office\n2\nPrinter lab\n3\nPostScript file /tmp/zs-print.ps\n");

    tools.install("zenity", "3\n");
    reply = dialogs.choosePrinter(PrintDialogRequest{});
    // The reply owns its device, so the pointer from the first reply ended with the assignment
    // above and has to be fetched again.
    device = dynamic_cast<PostScriptPrintDevice*>(reply.device.get());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->destination().kind, PrintDestination::Kind::File);
    EXPECT_EQ(device->destination().file, "/tmp/zs-print.ps");

    tools.install("zenity", "", 1);
    reply = dialogs.choosePrinter(PrintDialogRequest{});
    EXPECT_EQ(reply.device, nullptr);
    EXPECT_EQ(reply.extendedError, 0u);
}

TEST_F(DesktopDialogs, TextGoesToTheClipboardToolWithoutItsTerminatingZero)
{
    tools.install("xclip", "");
    // The length of 5 counts the terminating zero, which the string would otherwise lack; the tool
    // gets the 4 bytes in front of it, with the line end unchanged.
    EXPECT_TRUE(dialogs.setClipboardData(nullptr, ClipboardFormatText, std::string("a\r\nb\0", 5)));
    EXPECT_EQ(tools.arguments("xclip"), "-selection\nclipboard\n-in\n");
    EXPECT_EQ(tools.input("xclip"), "a\r\nb");

    tools.install("xclip", "", 1);
    EXPECT_FALSE(dialogs.setClipboardData(nullptr, ClipboardFormatText, std::string("c\0", 2)));
}

TEST_F(DesktopDialogs, UnicodeTextGoesToTheClipboardToolInUtf8)
{
    tools.install("xclip", "");
    EXPECT_TRUE(dialogs.setClipboardData(nullptr, ClipboardFormatUnicodeText,
                                         unicodeClipboardBlock(u"\u00e4\U0001F600\r\nb")));
    // U+00E4 becomes the two bytes C3 A4. U+1F600, a surrogate pair in UTF-16, must become the
    // single four-byte sequence F0 9F 98 80, not two sequences of three bytes.
    EXPECT_EQ(tools.input("xclip"), "\xc3\xa4\xf0\x9f\x98\x80\r\nb");
    // A format that is neither of the two text formats is refused, although xclip is installed and
    // would succeed.
    EXPECT_FALSE(dialogs.setClipboardData(nullptr, 2, "x"));
}

TEST_F(DesktopDialogs, TheClipboardToolGivesTheClipboardsText)
{
    tools.install("xclip", "\xc3\xa4 \xf0\x9f\x98\x80");
    const std::optional<std::string> unicode =
        dialogs.getClipboardData(nullptr, ClipboardFormatUnicodeText);
    ASSERT_TRUE(unicode);
    EXPECT_EQ(*unicode, unicodeClipboardBlock(u"\u00e4 \U0001F600"));
    EXPECT_EQ(tools.arguments("xclip"), "-selection\nclipboard\n-out\n-target\nUTF8_STRING\n");
    // The text format gives the tool's UTF-8 bytes as they are, with a terminating zero added; the
    // s suffix keeps that zero in the expected value.
    EXPECT_EQ(dialogs.getClipboardData(nullptr, ClipboardFormatText),
              "\xc3\xa4 \xf0\x9f\x98\x80\0"s);

    // Nothing offers text on the clipboard.
    tools.install("xclip", "", 1);
    EXPECT_FALSE(dialogs.getClipboardData(nullptr, ClipboardFormatUnicodeText));
    ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
    // This xclip would answer with text, so the empty result comes from the missing display alone.
    tools.install("xclip", "text");
    EXPECT_FALSE(dialogs.getClipboardData(nullptr, ClipboardFormatUnicodeText));
}

} // namespace
