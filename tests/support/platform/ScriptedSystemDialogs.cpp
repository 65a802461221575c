/*
 * Plays the user's part in system dialogs: a test queues answers, and each dialog call notes the
 * request and the owner window, then takes the oldest answer from the queue of its own kind. With
 * an empty queue the call counts as unanswered and returns an empty reply. The clipboard is a
 * single block with its format, converted between plain and Unicode text on reading. One mutex
 * guards all of this state, so the private helpers rely on their callers holding it.
 */
#include "support/ScriptedSystemDialogs.h"

#include "platform/TextConversion.h"

#include <utility>

namespace Platform {

void ScriptedSystemDialogs::answerFile(std::u16string path)
{
    std::lock_guard lock(mutex_);
    fileAnswers_.push_back(FileAnswer{true, std::move(path), 0});
}

void ScriptedSystemDialogs::answerFileCancelled()
{
    std::lock_guard lock(mutex_);
    // The default answer, nothing chosen and error 0, is what tells a cancelled dialog from a
    // failed one.
    fileAnswers_.push_back(FileAnswer{});
}

void ScriptedSystemDialogs::answerFileError(uint32_t extendedError)
{
    std::lock_guard lock(mutex_);
    fileAnswers_.push_back(FileAnswer{false, {}, extendedError});
}

void ScriptedSystemDialogs::answerCertificate(size_t index)
{
    std::lock_guard lock(mutex_);
    certificateAnswers_.emplace_back(index);
}

void ScriptedSystemDialogs::answerCertificateCancelled()
{
    std::lock_guard lock(mutex_);
    // Queues an element that holds no index. It differs from an empty queue: the dialog still
    // returns nullopt, but unanswered_ does not grow.
    certificateAnswers_.emplace_back(std::nullopt);
}

void ScriptedSystemDialogs::answerPrinter(std::function<std::unique_ptr<PrintDevice>()> makeDevice)
{
    std::lock_guard lock(mutex_);
    // Only the function is stored; choosePrinter runs it, so no device exists before the dialog is
    // asked for.
    printAnswers_.push_back(PrintAnswer{std::move(makeDevice), 0});
}

void ScriptedSystemDialogs::answerPrinterCancelled()
{
    std::lock_guard lock(mutex_);
    printAnswers_.push_back(PrintAnswer{});
}

void ScriptedSystemDialogs::answerPrinterError(uint32_t extendedError)
{
    std::lock_guard lock(mutex_);
    printAnswers_.push_back(PrintAnswer{nullptr, extendedError});
}

void ScriptedSystemDialogs::setClipboardBusy(bool busy)
{
    std::lock_guard lock(mutex_);
    clipboardBusy_ = busy;
}

std::optional<std::pair<uint32_t, std::string>> ScriptedSystemDialogs::clipboard() const
{
    std::lock_guard lock(mutex_);
    return clipboard_;
}

void ScriptedSystemDialogs::putClipboardText(const std::string& text)
{
    std::lock_guard lock(mutex_);
    // Does not look at clipboardBusy_, so a test can change the content even while the code under
    // test is refused access.
    clipboard_ =
        std::make_pair(ClipboardFormatUnicodeText, unicodeClipboardBlock(utf8ToUtf16(text)));
}

std::optional<std::string> ScriptedSystemDialogs::clipboardText() const
{
    std::lock_guard lock(mutex_);
    const std::optional<std::string> block = clipboardIn(ClipboardFormatUnicodeText);
    if (!block) {
        return std::nullopt;
    }
    return utf16ToUtf8(unicodeClipboardText(*block));
}

// The caller must hold mutex_. Locking here would deadlock, since the public readers already hold
// it.
std::optional<std::string> ScriptedSystemDialogs::clipboardIn(uint32_t format) const
{
    if (!clipboard_) {
        return std::nullopt;
    }
    const auto& [held, bytes] = *clipboard_;
    if (held == format) {
        return bytes;
    }
    if (held == ClipboardFormatText && format == ClipboardFormatUnicodeText) {
        // Passing c_str() ends the text at its first zero byte, so the block's terminator is not
        // converted as a character.
        return unicodeClipboardBlock(ansiToUtf16(bytes.c_str()));
    }
    if (held == ClipboardFormatUnicodeText && format == ClipboardFormatText) {
        // Plain text on the clipboard ends with a zero byte, so "Hi" becomes three bytes.
        return utf16ToAnsi(unicodeClipboardText(bytes)) + '\0';
    }
    return std::nullopt;
}

std::vector<FileDialogRequest> ScriptedSystemDialogs::fileRequests() const
{
    std::lock_guard lock(mutex_);
    return fileRequests_;
}

std::vector<CertificateDialogRequest> ScriptedSystemDialogs::certificateRequests() const
{
    std::lock_guard lock(mutex_);
    return certificateRequests_;
}

std::vector<PrintDialogRequest> ScriptedSystemDialogs::printRequests() const
{
    std::lock_guard lock(mutex_);
    return printRequests_;
}

std::vector<ScriptedSystemDialogs::OwnerState> ScriptedSystemDialogs::ownerStates() const
{
    std::lock_guard lock(mutex_);
    return ownerStates_;
}

size_t ScriptedSystemDialogs::unansweredRequests() const
{
    std::lock_guard lock(mutex_);
    return unanswered_;
}

// Must run under mutex_ and while the dialog is being asked for, as the window state may change
// afterwards. The null checks keep a missing owner from matching when no window is in the
// foreground or on top.
void ScriptedSystemDialogs::noteOwner(WindowHandle owner)
{
    ownerStates_.push_back(OwnerState{owner, isWindowVisible(owner),
                                      owner != nullptr && getForegroundWindow() == owner,
                                      owner != nullptr && getTopWindow() == owner});
}

FileDialogReply ScriptedSystemDialogs::chooseFile(const FileDialogRequest& request)
{
    std::lock_guard lock(mutex_);
    fileRequests_.push_back(request);
    noteOwner(request.owner);
    if (fileAnswers_.empty()) {
        ++unanswered_;
        return {};
    }
    // Moved out before pop_front destroys the element.
    FileAnswer answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    FileDialogReply reply;
    reply.result = answer.chosen ? 1 : 0;
    reply.fileName = std::move(answer.path);
    reply.extendedError = answer.extendedError;
    return reply;
}

std::optional<size_t>
ScriptedSystemDialogs::chooseCertificate(const CertificateDialogRequest& request)
{
    std::lock_guard lock(mutex_);
    certificateRequests_.push_back(request);
    noteOwner(request.owner);
    if (certificateAnswers_.empty()) {
        ++unanswered_;
        return std::nullopt;
    }
    const std::optional<size_t> answer = certificateAnswers_.front();
    certificateAnswers_.pop_front();
    // With two certificates offered, index 2 is refused. The answer is used up all the same and
    // does not count as unanswered.
    if (answer && *answer >= request.certificates.size()) {
        return std::nullopt; // a line the dialog did not show cannot be chosen
    }
    return answer;
}

PrintDialogReply ScriptedSystemDialogs::choosePrinter(const PrintDialogRequest& request)
{
    // Declared outside the locked block, so that makeDevice runs after the mutex is released and
    // may call this object without a deadlock.
    PrintAnswer answer;
    {
        std::lock_guard lock(mutex_);
        printRequests_.push_back(request);
        noteOwner(request.owner);
        if (printAnswers_.empty()) {
            ++unanswered_;
            return {};
        }
        answer = std::move(printAnswers_.front());
        printAnswers_.pop_front();
    }
    PrintDialogReply reply;
    reply.extendedError = answer.extendedError;
    // Cancelled and failed answers carry no function, so the reply keeps its default device.
    if (answer.makeDevice) {
        reply.device = answer.makeDevice();
    }
    return reply;
}

bool ScriptedSystemDialogs::setClipboardData(WindowHandle owner, uint32_t format,
                                             const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    // A refused write leaves the earlier content in place.
    if (clipboardBusy_) {
        return false;
    }
    clipboard_ = std::make_pair(format, bytes);
    return true;
}

std::optional<std::string> ScriptedSystemDialogs::getClipboardData(WindowHandle, uint32_t format)
{
    std::lock_guard lock(mutex_);
    if (clipboardBusy_) {
        return std::nullopt;
    }
    return clipboardIn(format);
}

} // namespace Platform
