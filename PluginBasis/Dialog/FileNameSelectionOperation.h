#pragma once

#include "Dialog/FileNameSelectionRequest.h"
#include "Dialog/ModalOperation.h"
#include "platform/SystemDialogs.h"

#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

// A file choice with the system's open-file dialog. The chosen path is empty
// when the user cancelled; that is no failure.
class FileNameSelectionOperation : public ModalOperation {
public:
    FileNameSelectionOperation(FileNameSelectionRequest request,
                               SecurityApi::HeapObjectPtr<WinHandle> owner, bool ownerVisible,
                               std::shared_ptr<Platform::SystemDialogs> dialogs);

    // The chosen path (UTF-8); read it after the operation has finished.
    std::string getFileName() const;

protected:
    void execute() override;

private:
    void selectFileName();

    FileNameSelectionRequest request_;
    std::string fileName_;
    SecurityApi::HeapObjectPtr<WinHandle> owner_;
    bool ownerVisible_;
    std::shared_ptr<Platform::SystemDialogs> dialogs_;
};

} // namespace ZeroradaRudazazUdozar
