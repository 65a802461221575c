#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/FileNameSelectionRequest.h"
#include "WinHandle.h"
#include "platform/SystemDialogs.h"

#include <cstdint>
#include <memory>

namespace ZeroradaRudazazUdozar {

class Clipboard;
class FileNameSelectionOperation;
class PrintOperation;
class WinCertSelectionOperation;

// The show command the program was started with (0 until the program's
// entry stores it); the service window is shown with it once.
void setShowCommand(int32_t showCommand);
int32_t getShowCommand();

// Makes the operations that need system dialogs, all on one owner window:
// the hidden service window of the native host, or a visible window of the
// host. The system dialogs come from the given implementation: the
// desktop's unless a test hands in its own.
class GuiOperationFactory : public SecurityApi::HeapObject {
public:
    static constexpr char16_t ServiceWindowClass[] = u"Zantrel-Sign Service";
    static constexpr char16_t ServiceWindowTitle[] = u"Zantrel-Sign";

    // Creates the hidden service window as the owner.
    GuiOperationFactory();
    explicit GuiOperationFactory(std::shared_ptr<Platform::SystemDialogs> dialogs);
    // Uses a visible window of the host as the owner; no window is made.
    explicit GuiOperationFactory(
        SecurityApi::HeapObjectPtr<WinHandle> window,
        std::shared_ptr<Platform::SystemDialogs> dialogs = Platform::desktopSystemDialogs());
    ~GuiOperationFactory() override;

    SecurityApi::HeapObjectPtr<Clipboard> createClipboard() const;
    SecurityApi::HeapObjectPtr<FileNameSelectionOperation>
    createFileNameSelectionOperation(const FileNameSelectionRequest& request) const;
    SecurityApi::HeapObjectPtr<WinCertSelectionOperation> createCertificateSelectionOperation(
        SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger) const;
    SecurityApi::HeapObjectPtr<PrintOperation> createPrintOperation() const;

    const SecurityApi::HeapObjectPtr<WinHandle>& getOwner() const noexcept { return owner_; }
    bool isOwnerVisible() const noexcept { return ownerVisible_; }
    const std::shared_ptr<Platform::SystemDialogs>& getDialogs() const noexcept { return dialogs_; }

private:
    SecurityApi::HeapObjectPtr<WinHandle> owner_;
    bool ownerVisible_;
    std::shared_ptr<Platform::SystemDialogs> dialogs_;
};

} // namespace ZeroradaRudazazUdozar
