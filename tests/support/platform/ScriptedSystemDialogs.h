#pragma once

#include "platform/SystemDialogs.h"

#include <deque>
#include <functional>
#include <mutex>

// System dialogs that answer from queues a test fills beforehand, and
// record what they were asked and what the owner window looked like at
// that moment. A request without a queued answer is answered as cancelled
// and counted. Used by tests only; they hand it to the code under test.
namespace Platform {

class ScriptedSystemDialogs : public SystemDialogs {
public:
    // How the owner window looked when a dialog was asked for.
    struct OwnerState {
        WindowHandle window = nullptr;
        bool visible = false;
        bool foreground = false;
        bool top = false;
    };

    // Answers of the open-file dialog.
    void answerFile(std::u16string path);
    void answerFileCancelled();
    void answerFileError(uint32_t extendedError);

    // Answers of the certificate dialog.
    void answerCertificate(size_t index);
    void answerCertificateCancelled();

    // Answers of the print dialog: a device is made by the function when
    // the dialog is asked for.
    void answerPrinter(std::function<std::unique_ptr<PrintDevice>()> makeDevice);
    void answerPrinterCancelled();
    void answerPrinterError(uint32_t extendedError);

    // While busy, the clipboard cannot be opened (another program holds it).
    void setClipboardBusy(bool busy);
    // What was put on the clipboard last, in the format it was put there.
    std::optional<std::pair<uint32_t, std::string>> clipboard() const;
    // Another program puts the text (UTF-8) on the clipboard as Unicode text.
    void putClipboardText(const std::string& text);
    // The clipboard as Unicode text in UTF-8, as a reader gets it.
    std::optional<std::string> clipboardText() const;

    std::vector<FileDialogRequest> fileRequests() const;
    std::vector<CertificateDialogRequest> certificateRequests() const;
    std::vector<PrintDialogRequest> printRequests() const;
    std::vector<OwnerState> ownerStates() const;
    size_t unansweredRequests() const;

    FileDialogReply chooseFile(const FileDialogRequest& request) override;
    std::optional<size_t> chooseCertificate(const CertificateDialogRequest& request) override;
    PrintDialogReply choosePrinter(const PrintDialogRequest& request) override;
    bool setClipboardData(WindowHandle owner, uint32_t format, const std::string& bytes) override;
    // As Windows does, plain and Unicode text each give the other format.
    std::optional<std::string> getClipboardData(WindowHandle owner, uint32_t format) override;

private:
    std::optional<std::string> clipboardIn(uint32_t format) const;

    struct FileAnswer {
        bool chosen = false;
        std::u16string path;
        uint32_t extendedError = 0;
    };
    struct PrintAnswer {
        std::function<std::unique_ptr<PrintDevice>()> makeDevice;
        uint32_t extendedError = 0;
    };

    void noteOwner(WindowHandle owner);

    mutable std::mutex mutex_;
    std::deque<FileAnswer> fileAnswers_;
    std::deque<std::optional<size_t>> certificateAnswers_;
    std::deque<PrintAnswer> printAnswers_;
    std::vector<FileDialogRequest> fileRequests_;
    std::vector<CertificateDialogRequest> certificateRequests_;
    std::vector<PrintDialogRequest> printRequests_;
    std::vector<OwnerState> ownerStates_;
    size_t unanswered_ = 0;
    bool clipboardBusy_ = false;
    std::optional<std::pair<uint32_t, std::string>> clipboard_;
};

} // namespace Platform
