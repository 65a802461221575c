/*
 * Asks the user for a file with the system's open-file dialog and keeps the chosen path in UTF-8.
 * execute() runs selectFileName() directly when the owner window is visible and hands it to
 * runInForeground() otherwise. selectFileName() converts the request to UTF-16, gives
 * UnicodeWrapper::getOpenFileName() a callback that forwards to dialogs_->chooseFile(), and stores
 * the converted answer before it reports success. fileName_ is shared with the reader and is only
 * touched under the operation's monitor. A BaseException on either way becomes the failure message
 * of the operation.
 */
#include "Dialog/FileNameSelectionOperation.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Threads/MutexLock.h"
#include "Core/Tools.h"
#include "UnicodeWrapper.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

// The request and both pointers are taken by value and moved into the members, so the operation
// does not depend on the caller's request object afterwards. With ownerVisible false the owner
// must not be null, because execute() dereferences it on that path.
FileNameSelectionOperation::FileNameSelectionOperation(
    FileNameSelectionRequest request, SecurityApi::HeapObjectPtr<WinHandle> owner,
    bool ownerVisible, std::shared_ptr<Platform::SystemDialogs> dialogs)
    : request_(std::move(request)), owner_(std::move(owner)), ownerVisible_(ownerVisible),
      dialogs_(std::move(dialogs))
{
}

// Returns a copy made under the monitor, so the caller holds no reference into the operation.
// Empty before a choice is stored as well as after a cancel; only the state of the operation tells
// the two apart.
std::string FileNameSelectionOperation::getFileName() const
{
    SecurityApi::MutexLock lock(monitor());
    return fileName_;
}

void FileNameSelectionOperation::execute()
{
    // Only BaseException is turned into a failed state here; an exception of another type leaves
    // execute().
    try {
        if (ownerVisible_) {
            selectFileName();
        } else {
            // The owner is dereferenced on this path, while selectFileName() itself accepts a null
            // owner and then passes no window to the dialog.
            runInForeground(*owner_, [this] { selectFileName(); });
        }
    } catch (const SecurityApi::BaseException& e) {
        setFailed(e.getMessage());
    }
}

void FileNameSelectionOperation::selectFileName()
{
    // The dialog rules give back the initial name when the user cancels;
    // a cancelled choice is the empty path here, so the last answer of the
    // dialog decides.
    bool cancelled = false;
    // Translates between two request types with the same fields: getOpenFileName() knows only the
    // UnicodeWrapper ones, the dialog implementation only the Platform ones. The lambda holds a
    // reference to the local cancelled, so it must not be kept beyond this call.
    const UnicodeWrapper::OpenFileNameDialog dialog =
        [this, &cancelled](const UnicodeWrapper::OpenFileNameRequest& request) {
            Platform::FileDialogRequest platformRequest;
            platformRequest.owner = static_cast<Platform::WindowHandle>(request.owner);
            platformRequest.flags = request.flags;
            platformRequest.filter = request.filter;
            platformRequest.filterIndex = request.filterIndex;
            platformRequest.fileName = request.fileName;
            platformRequest.maxFileName = request.maxFileName;
            platformRequest.initialDirectory = request.initialDirectory;
            const Platform::FileDialogReply reply = dialogs_->chooseFile(platformRequest);
            // Result 1 is a choice. Result 0 with extended error 0 is a cancel, while result 0
            // with a nonzero extended error is a failure of the dialog and leaves cancelled false.
            // The flag is assigned and not accumulated, so a cancel after an earlier failed call
            // still counts.
            cancelled = reply.result != 1 && reply.extendedError == 0;
            UnicodeWrapper::OpenFileNameReply result;
            result.result = reply.result;
            result.fileName = reply.fileName;
            result.extendedError = reply.extendedError;
            return result;
        };

    // Converted once and passed twice below, as the initial file name and as the initial folder.
    const std::u16string path = utf8ToWide(request_.path);
    const std::u16string chosen = UnicodeWrapper::getOpenFileName(
        dialog, owner_ ? owner_->get() : nullptr, path, path, utf8ToWide(request_.allFilesText),
        utf8ToWide(request_.filterPattern), utf8ToWide(request_.filterText), request_.mustExist,
        utf8ToWide(request_.defaultExtension));
    {
        // The lock covers only the store. The dialog has already closed by then, so getFileName()
        // never waits for the user's choice.
        SecurityApi::MutexLock lock(monitor());
        fileName_ = cancelled ? std::string() : wideToUtf8(chosen);
    }
    // Comes after the path is stored and the monitor released: whoever sees the operation
    // succeeded finds the final path. A cancel also ends here, with an empty path.
    setSucceeded();
}

} // namespace ZeroradaRudazazUdozar
