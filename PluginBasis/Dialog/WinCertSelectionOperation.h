#pragma once

#include "Common/Media/Logger.h"
#include "Dialog/ModalOperation.h"
#include "platform/SystemDialogs.h"

#include <memory>
#include <string>

namespace ZeroradaRudazazUdozar {

// The user chooses a certificate of the personal store; the result is its
// SHA-1 thumbprint. Choosing none is no failure of the operation: the
// result is asked for then.
class WinCertSelectionOperation : public ModalOperation {
public:
    WinCertSelectionOperation(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger,
                              SecurityApi::HeapObjectPtr<WinHandle> owner, bool ownerVisible,
                              std::shared_ptr<Platform::SystemDialogs> dialogs);

    // The thumbprint of the chosen certificate (40 hexadecimal characters);
    // UserBreakException "user cancelled WinCertSelectionOperation" when
    // none was chosen.
    std::string getResult() const;

protected:
    void execute() override;
    // Opens the store and lets the user choose; finishes the operation.
    virtual void select();

private:
    std::string thumbprint_;
    SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger_;
    SecurityApi::HeapObjectPtr<WinHandle> owner_;
    bool ownerVisible_;
    std::shared_ptr<Platform::SystemDialogs> dialogs_;
};

} // namespace ZeroradaRudazazUdozar
