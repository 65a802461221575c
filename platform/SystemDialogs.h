#pragma once

#include "platform/PrintDevice.h"
#include "platform/WindowSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The system dialogs and the clipboard, in place of the Windows common
// dialogs, the certificate selection dialog and the clipboard functions.
// Two implementations: DesktopSystemDialogs for a person at a Linux desktop
// and ScriptedSystemDialogs for tests, which answer from a queue. The code
// that needs a dialog is handed the implementation to use; nothing chooses
// one behind its back.
namespace Platform {

// Extended error codes of the common dialogs.
inline constexpr uint32_t DialogErrorFailure = 0xFFFF;
inline constexpr uint32_t DialogErrorBufferTooSmall = 0x3003;

// Flags of the open-file dialog.
inline constexpr uint32_t FileDialogHideReadOnly = 0x00000004;
inline constexpr uint32_t FileDialogExtensionDifferent = 0x00000400;
inline constexpr uint32_t FileDialogPathMustExist = 0x00000800;
inline constexpr uint32_t FileDialogFileMustExist = 0x00001000;
inline constexpr uint32_t FileDialogEnableSizing = 0x00800000;

// Flags of the print dialog.
inline constexpr uint32_t PrintDialogNoSelection = 0x00000004;
inline constexpr uint32_t PrintDialogReturnDc = 0x00000100;
inline constexpr uint32_t PrintDialogNoWarning = 0x00000080;

// Clipboard formats: plain text is its bytes and a terminating zero byte;
// Unicode text is UTF-16 code units, each as two bytes low byte first, and
// a terminating zero unit.
inline constexpr uint32_t ClipboardFormatText = 1;
inline constexpr uint32_t ClipboardFormatUnicodeText = 13;

// A Unicode clipboard block of the text, and the text of a block up to its
// terminating zero unit (an odd last byte is ignored).
std::string unicodeClipboardBlock(std::u16string_view text);
std::u16string unicodeClipboardText(std::string_view block);

struct FileDialogRequest {
    WindowHandle owner = nullptr;
    uint32_t flags = 0;
    // Pairs of caption and pattern list ("*.p12;*.pfx"), each text followed
    // by a NUL, and one more NUL at the end.
    std::u16string filter;
    uint32_t filterIndex = 0; // 1 = the first pair
    std::u16string fileName;  // initial file name
    uint32_t maxFileName = 0; // size of the name buffer in characters, NUL included
    std::u16string initialDirectory;
};

struct FileDialogReply {
    int32_t result = 0;         // 1 when a file was chosen
    std::u16string fileName;    // the chosen path
    uint32_t extendedError = 0; // 0 with result 0: the user cancelled
};

// One line of the certificate selection dialog (UTF-8 texts).
struct CertificateChoice {
    std::string subject;
    std::string issuer;
    std::string validUntil;
};

struct CertificateDialogRequest {
    WindowHandle owner = nullptr;
    std::vector<CertificateChoice> certificates;
};

struct PrintDialogRequest {
    WindowHandle owner = nullptr;
    uint32_t flags = 0;
};

struct PrintDialogReply {
    std::unique_ptr<PrintDevice> device; // null unless the user chose a printer
    uint32_t extendedError = 0;          // 0 without a device: the user cancelled
};

class SystemDialogs {
public:
    virtual ~SystemDialogs() = default;

    virtual FileDialogReply chooseFile(const FileDialogRequest& request) = 0;
    // The index of the chosen certificate; nothing when the user chose none.
    virtual std::optional<size_t> chooseCertificate(const CertificateDialogRequest& request) = 0;
    virtual PrintDialogReply choosePrinter(const PrintDialogRequest& request) = 0;
    // Replaces the clipboard's content by the bytes in the format; false
    // when the clipboard cannot be opened (nothing changes then).
    virtual bool setClipboardData(WindowHandle owner, uint32_t format,
                                  const std::string& bytes) = 0;
    // The clipboard's content in the format; nothing when the clipboard
    // cannot be opened or holds nothing that gives that format.
    virtual std::optional<std::string> getClipboardData(WindowHandle owner, uint32_t format) = 0;
};

// The desktop implementation, shared by the whole process.
std::shared_ptr<SystemDialogs> desktopSystemDialogs();

} // namespace Platform
