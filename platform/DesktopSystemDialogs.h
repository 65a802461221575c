#pragma once

#include "platform/SystemDialogs.h"

// The system dialogs of a Linux desktop, made with the desktop's own tools:
// "zenity" shows the file chooser and the lists of certificates and
// printers, "xclip" takes and gives the clipboard, "lpstat" names the
// printers. The desktop's clipboard holds one text, in UTF-8: Unicode text
// is converted both ways, plain text passes as it is.
// Without a display or without the tool, a dialog ends as cancelled by the
// user and the clipboard stays as it is.
namespace Platform {

// Extended error of the print dialog when there is nowhere to print.
inline constexpr uint32_t PrintDialogErrorNoPrinter = 0x1008;

class DesktopSystemDialogs : public SystemDialogs {
public:
    FileDialogReply chooseFile(const FileDialogRequest& request) override;
    std::optional<size_t> chooseCertificate(const CertificateDialogRequest& request) override;
    PrintDialogReply choosePrinter(const PrintDialogRequest& request) override;
    bool setClipboardData(WindowHandle owner, uint32_t format, const std::string& bytes) override;
    std::optional<std::string> getClipboardData(WindowHandle owner, uint32_t format) override;
};

} // namespace Platform
