/*
 * Checks the wrappers for the open-file dialog and for window creation. The dialog is passed in as
 * a function, so ScriptedDialog can stand in for it: it stores every request and answers with
 * prepared replies, and the tests then look at the requests, the returned name or the exception.
 * The rules covered are the filter text, the flags, the default extension and the single retry
 * after a failure. The last test creates real platform windows and checks parent, instance and
 * position.
 */
#include "UnicodeWrapper.h"

#include "Common/Exceptions/SimpleException.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using UnicodeWrapper::OpenFileNameReply;
using UnicodeWrapper::OpenFileNameRequest;

namespace {

// Plays the platform's open-file dialog: records what it is shown with and
// answers from a script.
class ScriptedDialog {
public:
    // The script needs one reply for each expected call, since function takes the front reply
    // without checking that one is left.
    explicit ScriptedDialog(std::deque<OpenFileNameReply> replies) : replies_(std::move(replies)) {}

    // The returned function holds a pointer to this object, so the object must outlive it and must
    // not be moved.
    UnicodeWrapper::OpenFileNameDialog function()
    {
        return [this](const OpenFileNameRequest& request) {
            requests.push_back(request);
            OpenFileNameReply reply = replies_.front();
            replies_.pop_front();
            return reply;
        };
    }

    std::vector<OpenFileNameRequest> requests;

private:
    std::deque<OpenFileNameReply> replies_;
};

// A text with embedded NULs, taken whole from its literal.
template <size_t N> std::u16string withNuls(const char16_t (&literal)[N])
{
    // N includes the NUL the compiler adds to the literal, so N - 1 drops that one and keeps those
    // written out. Building the string from the pointer alone would stop at the first NUL.
    return std::u16string(literal, N - 1);
}

// A result of 1 stands for a confirmed dialog.
OpenFileNameReply chosen(std::u16string path)
{
    return {1, std::move(path), 0};
}

// Result and path are the same for a cancel and a failure; only the error code, zero here, tells
// them apart.
const OpenFileNameReply kCancelled{0, u"", 0};
const OpenFileNameReply kFailed{0, u"", 0x3002}; // a bad file name

} // namespace

TEST(UnicodeWrapper, DialogIsSetUpWithTheSystemsRules)
{
    // The filter is a list of label and pattern, each ended by a NUL, with one more NUL closing
    // the list. The caption entry appears only if caption and pattern are both given, and the
    // entry for all files only if it has a label; with neither, a single NUL is left. Requiring an
    // existing file adds 0x1000 to the flags: 0x800C04 becomes 0x801C04.
    struct Case {
        std::u16string allFiles, pattern, caption;
        bool mustExist;
        std::u16string filter;
        uint32_t flags;
    } cases[] = {
        {u"All files", u"*.p12;*.pfx", u"PKCS#12", false,
         withNuls(u"PKCS#12\0*.p12;*.pfx\0All files\0*.*\0\0"), 0x800C04},
        {u"All files", u"*.key", u"", true, withNuls(u"All files\0*.*\0\0"), 0x801C04},
        {u"All files", u"", u"Keys", false, withNuls(u"All files\0*.*\0\0"), 0x800C04},
        {u"", u"*.key", u"Keys", false, withNuls(u"Keys\0*.key\0\0"), 0x800C04},
        {u"", u"", u"", false, std::u16string(1, u'\0'), 0x800C04},
    };
    for (const Case& c : cases) {
        ScriptedDialog dialog({kCancelled});
        // Only the address matters; it has to arrive in the request unchanged.
        int owner = 0;
        UnicodeWrapper::getOpenFileName(dialog.function(), &owner, u"C:\\a.key", u"C:\\keys",
                                        c.allFiles, c.pattern, c.caption, c.mustExist, u"key");
        ASSERT_EQ(dialog.requests.size(), 1u);
        const OpenFileNameRequest& request = dialog.requests.front();
        EXPECT_EQ(request.filter, c.filter);
        EXPECT_EQ(request.flags, c.flags);
        EXPECT_EQ(request.filterIndex, 1u);
        // Room for 260 characters and the closing NUL.
        EXPECT_EQ(request.maxFileName, 261u);
        EXPECT_EQ(request.fileName, u"C:\\a.key");
        EXPECT_EQ(request.initialDirectory, u"C:\\keys");
        EXPECT_EQ(request.owner, &owner);
    }
}

TEST(UnicodeWrapper, LongInitialNameIsCut)
{
    ScriptedDialog dialog({kCancelled});
    const std::u16string longName(300, u'x');
    // The cut affects only what the dialog is shown. A cancel still returns all 300 characters of
    // the caller's name.
    EXPECT_EQ(UnicodeWrapper::getOpenFileName(dialog.function(), nullptr, longName, u"", u"All",
                                              u"", u"", false, u"key"),
              longName);
    EXPECT_EQ(dialog.requests.front().fileName, std::u16string(260, u'x'));
}

TEST(UnicodeWrapper, TypedNameGetsTheDefaultExtension)
{
    // The extension is added when the last part of the path has none: the dot in x.dir belongs to
    // a folder and does not count, with backslashes as with slashes. A dot at the end is used and
    // not doubled, so "a." becomes a.key. Nothing is added when the file must exist, when there is
    // no default extension or when the name is empty.
    struct Case {
        std::u16string typed;
        bool mustExist;
        std::u16string defaultExtension;
        std::u16string result;
    } cases[] = {
        {u"C:\\keys\\a", false, u"key", u"C:\\keys\\a.key"},
        {u"C:\\keys\\a.", false, u"key", u"C:\\keys\\a.key"},
        {u"C:\\x.dir\\a", false, u"key", u"C:\\x.dir\\a.key"},
        {u"C:\\keys\\a.txt", false, u"key", u"C:\\keys\\a.txt"},
        {u"/home/anna/x.dir/a", false, u"key", u"/home/anna/x.dir/a.key"},
        {u"/home/anna/a.p12", false, u"key", u"/home/anna/a.p12"},
        {u"a", false, u"key", u"a.key"},
        {u"C:\\keys\\a", true, u"key", u"C:\\keys\\a"},
        {u"C:\\keys\\a", false, u"", u"C:\\keys\\a"},
        {u"", false, u"key", u""},
    };
    for (const Case& c : cases) {
        ScriptedDialog dialog({chosen(c.typed)});
        EXPECT_EQ(UnicodeWrapper::getOpenFileName(dialog.function(), nullptr, u"start", u"", u"",
                                                  u"", u"", c.mustExist, c.defaultExtension),
                  c.result);
    }
}

TEST(UnicodeWrapper, CancelGivesBackTheInitialName)
{
    // Cancelling is no error: the caller gets its own name back, and no exception is thrown.
    ScriptedDialog dialog({kCancelled});
    EXPECT_EQ(UnicodeWrapper::getOpenFileName(dialog.function(), nullptr, u"C:\\start.key", u"C:\\",
                                              u"All", u"", u"", false, u"key"),
              u"C:\\start.key");
}

TEST(UnicodeWrapper, FailureRetriesOnceWithoutInitialNameAndFolder)
{
    // An initial name or folder the dialog cannot use must not block the user, so the second
    // attempt goes out with both empty and its answer counts.
    ScriptedDialog retried({kFailed, chosen(u"C:\\b.key")});
    EXPECT_EQ(UnicodeWrapper::getOpenFileName(retried.function(), nullptr, u"Z:\\gone\\a.key",
                                              u"Z:\\gone", u"All", u"", u"", true, u""),
              u"C:\\b.key");
    ASSERT_EQ(retried.requests.size(), 2u);
    EXPECT_EQ(retried.requests[1].fileName, u"");
    EXPECT_EQ(retried.requests[1].initialDirectory, u"");

    // A folder alone is enough reason for the second attempt. When that fails too, the error is
    // thrown instead of trying again.
    ScriptedDialog failedTwice({kFailed, kFailed});
    try {
        UnicodeWrapper::getOpenFileName(failedTwice.function(), nullptr, u"", u"Z:\\gone", u"All",
                                        u"", u"", true, u"");
        FAIL() << "no exception";
    } catch (const SecurityApi::SimpleException& e) {
        // The code is written in decimal: 0x3002 is 12290.
        EXPECT_EQ(e.getMessage(), "Error in GetOpenFileNameW (errorCode=12290)");
        EXPECT_EQ(e.getSourceFile(), "WinGui/UnicodeWrapper");
    }
    EXPECT_EQ(failedTwice.requests.size(), 2u);

    // With name and folder already empty, a second attempt would be the same as the first, so the
    // failure is thrown after one call.
    ScriptedDialog failedEmpty({kFailed});
    EXPECT_THROW(UnicodeWrapper::getOpenFileName(failedEmpty.function(), nullptr, u"", u"", u"All",
                                                 u"", u"", true, u""),
                 SecurityApi::SimpleException);
    EXPECT_EQ(failedEmpty.requests.size(), 1u);
}

namespace {

// Its address serves as the module instance; the value is not used.
int wrapperInstance;

// Adds no behaviour of its own, so the windows act by the platform's defaults.
intptr_t wrapperProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam)
{
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

TEST(UnicodeWrapper, CreateWindowExMakesAChildOfTheParentWithTheGivenInstance)
{
    // Both classes must be registered before a window of them can be created.
    Platform::registerWindowClass(
        Platform::WindowClass{u"zs-wrapper-parent", wrapperProcedure, true, nullptr});
    Platform::registerWindowClass(
        Platform::WindowClass{u"ZantrelSignPluginControl", wrapperProcedure, true, nullptr});
    const Platform::WindowHandle parent = UnicodeWrapper::createWindowEx(
        u"zs-wrapper-parent", u"Br\u00F6wser", Platform::WindowStylePopup, 10, 20, 300, 200,
        nullptr, nullptr, &wrapperInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(Platform::getWindowText(parent), u"Br\u00F6wser");

    const Platform::WindowHandle child = UnicodeWrapper::createWindowEx(
        u"ZantrelSignPluginControl", u"",
        Platform::WindowStyleChild | Platform::WindowStyleVisible | 0x100, 0, 0, 300, 200, parent,
        nullptr, &wrapperInstance, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Platform::getParent(child), parent);
    EXPECT_EQ(Platform::getWindowInstance(child), &wrapperInstance);
    Platform::DeviceRect rect;
    Platform::getWindowRect(child, rect);
    // The child sits at 0, 0 within its parent, but the rectangle is in screen coordinates: the
    // parent's 10, 20 plus the size 300 by 200 gives 310 and 220.
    EXPECT_EQ(rect, (Platform::DeviceRect{10, 20, 310, 220}));

    // A failed creation returns null without throwing, and the reason is left in the platform's
    // last error.
    EXPECT_EQ(UnicodeWrapper::createWindowEx(u"zs-no-such-class", u"", 0, 0, 0, 1, 1, nullptr,
                                             nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(Platform::getLastWindowError(), Platform::WindowErrorClassNotFound);
    // Destroying the parent takes the child with it, so the child needs no clean-up of its own.
    Platform::destroyWindow(parent);
    EXPECT_FALSE(Platform::isWindow(child));
}

} // namespace
