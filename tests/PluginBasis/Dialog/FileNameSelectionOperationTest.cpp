/*
 * Runs the file selection operation against scripted dialog answers and checks both sides: the
 * request that reaches the system dialog and the path that comes back. Answers are queued first,
 * then select creates, starts and awaits one operation, and afterwards the recorded requests and
 * window states can be read. The tests cover the filter, cancelling, the single retry after a
 * dialog error, the default extension and the state of the owner window.
 */
#include "Dialog/FileNameSelectionOperation.h"

#include "Common/Exceptions/SimpleException.h"
#include "Dialog/GuiOperationFactory.h"
#include "support/ScriptedSystemDialogs.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using namespace std::literals;

namespace {

class FileSelection : public ::testing::Test {
protected:
    // What the dialog implementation does: run the operation, wait, read.
    std::string select(const FileNameSelectionRequest& request)
    {
        auto operation = factory->createFileNameSelectionOperation(request);
        operation->start(nullptr, nullptr);
        // The file name is read only after the operation has completed, and a dialog that failed
        // finally shows up as an exception out of select.
        operation->waitForCompletion();
        return operation->getFileName();
    }

    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    // Shares the scripted dialogs declared above, so what the tests queue there is what the
    // operations receive.
    HeapObjectPtr<GuiOperationFactory> factory = makeHeapObject<GuiOperationFactory>(dialogs);
};

FileNameSelectionRequest keyFileRequest()
{
    FileNameSelectionRequest request;
    request.path = "/home/anna/keys/old.p12";
    request.allFilesText = "All files";
    request.filterPattern = "*.p12;*.pfx";
    request.filterText = "PKCS#12 key files";
    request.mustExist = true;
    return request;
}

TEST_F(FileSelection, TheDialogOffersTheFilterThenAllFilesAndSelectsTheFirst)
{
    dialogs->answerFile(u"/home/anna/keys/anna.p12");
    EXPECT_EQ(select(keyFileRequest()), "/home/anna/keys/anna.p12");

    const auto requests = dialogs->fileRequests();
    ASSERT_EQ(requests.size(), 1u);
    const Platform::FileDialogRequest& shown = requests[0];
    // The filter is a list of caption and pattern pairs, each part ended by a zero and the whole
    // list by one more. The s suffix is needed, since a plain literal would be cut at its first
    // zero.
    EXPECT_EQ(shown.filter, u"PKCS#12 key files\0*.p12;*.pfx\0All files\0*.*\0\0"s);
    // The dialog counts filters from 1, so this is the key file filter and not "All files".
    EXPECT_EQ(shown.filterIndex, 1u);
    EXPECT_EQ(shown.fileName, u"/home/anna/keys/old.p12");
    // The directory receives the full initial path, file name included, not just its folder.
    EXPECT_EQ(shown.initialDirectory, u"/home/anna/keys/old.p12");
    // Room for 260 characters and the terminating zero, which matches the length at which a long
    // initial path is cut.
    EXPECT_EQ(shown.maxFileName, 261u);
    EXPECT_EQ(shown.owner, factory->getOwner()->get());
    EXPECT_EQ(shown.flags, Platform::FileDialogEnableSizing | Platform::FileDialogPathMustExist |
                               Platform::FileDialogHideReadOnly |
                               Platform::FileDialogExtensionDifferent |
                               Platform::FileDialogFileMustExist);
}

TEST_F(FileSelection, AFilterWithoutCaptionIsLeftOut)
{
    FileNameSelectionRequest request = keyFileRequest();
    request.filterText.clear();
    dialogs->answerFile(u"/x");
    select(request);
    // The pattern goes together with its missing caption, as a lone pattern would shift the pairs
    // that follow.
    EXPECT_EQ(dialogs->fileRequests().at(0).filter, u"All files\0*.*\0\0"s);
}

TEST_F(FileSelection, CancellingGivesTheEmptyPathNotTheInitialOne)
{
    dialogs->answerFileCancelled();
    // The initial path is filled in by the request, so returning it here would look like a choice
    // by the user.
    EXPECT_EQ(select(keyFileRequest()), "");
    EXPECT_EQ(dialogs->fileRequests().size(), 1u);
}

TEST_F(FileSelection, ADialogErrorIsRetriedOnceWithoutTheInitialPath)
{
    // An initial path that the dialog cannot take would make it fail again and again. The second
    // attempt therefore starts with an empty name and directory.
    dialogs->answerFileError(Platform::DialogErrorBufferTooSmall);
    dialogs->answerFile(u"/home/anna/other.p12");
    EXPECT_EQ(select(keyFileRequest()), "/home/anna/other.p12");
    const auto requests = dialogs->fileRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].fileName, u"");
    EXPECT_EQ(requests[1].initialDirectory, u"");

    // A second error ends the operation as failed.
    dialogs->answerFileError(12);
    dialogs->answerFileError(12);
    try {
        select(keyFileRequest());
        FAIL() << "no exception";
    } catch (const SecurityApi::SimpleException& e) {
        EXPECT_EQ(e.getMessage(), "Error in GetOpenFileNameW (errorCode=12)");
    }
    // Two requests from the first selection and two from the failed one, so there is no third
    // attempt.
    EXPECT_EQ(dialogs->fileRequests().size(), 4u);
}

TEST_F(FileSelection, ATypedNameGetsTheDefaultExtensionWhenItHasNone)
{
    // Only a dot after the last separator starts an extension, so the dots in an.na and my.keys do
    // not count. A trailing dot is used rather than doubled: "new." becomes "new.key". When the
    // file must exist, the name stays as typed, since an added extension could point to another
    // file.
    const struct {
        const char16_t* typed;
        bool mustExist;
        const char* expected;
    } cases[] = {
        {u"C:\\keys\\anna", false, "C:\\keys\\anna.key"},
        {u"/home/anna/new.", false, "/home/anna/new.key"},
        {u"/home/anna/new.rdh", false, "/home/anna/new.rdh"},
        {u"/home/an.na/new", false, "/home/an.na/new.key"},
        {u"C:\\my.keys\\anna", false, "C:\\my.keys\\anna.key"},
        {u"/home/anna/new", true, "/home/anna/new"},
    };
    for (const auto& c : cases) {
        FileNameSelectionRequest request = keyFileRequest();
        request.mustExist = c.mustExist;
        request.defaultExtension = "key";
        dialogs->answerFile(c.typed);
        EXPECT_EQ(select(request), c.expected);
    }
}

TEST_F(FileSelection, AnOverlongInitialPathIsCutTo260Characters)
{
    FileNameSelectionRequest request = keyFileRequest();
    // 301 characters with the slash, of which the first 260 are expected to remain.
    request.path = "/" + std::string(300, 'k');
    dialogs->answerFileCancelled();
    select(request);
    EXPECT_EQ(dialogs->fileRequests().at(0).fileName.size(), 260u);
}

TEST_F(FileSelection, AHiddenOwnerIsBroughtToTheFrontForTheDialogOnly)
{
    const Platform::WindowHandle owner = factory->getOwner()->get();
    dialogs->answerFile(u"/a");
    select(keyFileRequest());
    // Recorded while the dialog was open, in contrast to the visibility asked for afterwards,
    // which shows that the owner is hidden again.
    const auto states = dialogs->ownerStates();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].window, owner);
    EXPECT_TRUE(states[0].visible);
    EXPECT_TRUE(states[0].foreground);
    EXPECT_TRUE(states[0].top);
    EXPECT_FALSE(Platform::isWindowVisible(owner));

    // Also when the dialog fails.
    dialogs->answerFileError(1);
    dialogs->answerFileError(1);
    FileNameSelectionRequest request = keyFileRequest();
    request.path.clear();
    EXPECT_THROW(select(request), SecurityApi::SimpleException);
    EXPECT_FALSE(Platform::isWindowVisible(owner));
}

TEST_F(FileSelection, AVisibleOwnerIsLeftAsItIs)
{
    Platform::registerWindowClass(Platform::WindowClass{u"zs-host", nullptr, true});
    const Platform::WindowHandle host =
        Platform::createWindow(u"zs-host", u"host", 0, 0, 0, 100, 100, nullptr);
    // Replaces the factory of the fixture, so select now uses the host window as the owner.
    factory = makeHeapObject<GuiOperationFactory>(makeHeapObject<WinHandle>(host, true), dialogs);
    dialogs->answerFile(u"/a");
    EXPECT_EQ(select(keyFileRequest()), "/a");
    const auto states = dialogs->ownerStates();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].window, host);
    // The host was created without being shown. A factory given a window takes it for visible
    // without asking, so the operation neither shows it nor brings it to the front.
    EXPECT_FALSE(states[0].visible);
    EXPECT_FALSE(states[0].foreground);
}

} // namespace
