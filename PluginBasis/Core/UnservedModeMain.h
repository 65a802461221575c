#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/ModeTable.h"
#include "Core/PluginMain.h"
#include "SecurityBox/SecurityBoxFactory.h"

#include <span>

namespace ZeroradaRudazazUdozar {

// The run of a page whose plug-in type this program knows but whose mode
// class it does not carry. It starts like every run (the parameter checks,
// the dialog size, "guiSetup") and then ends at once: return code 904 with
// a text naming the type and the mode, and the message
// ErrorOperationNotSupported for the page, posted to the return URL as a
// parameter error is. A host uses it so that no page waits for an answer
// that never comes.
class UnservedModeMain final : public PluginMain {
public:
    // The stand-in for what the main factory over `rows` could not make:
    // null when "Type" names no plug-in type or the rows have none for it.
    static SecurityApi::HeapObjectPtr<PluginMain>
    createFor(const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
              const SecurityApi::HeapObjectPtr<Logger>& logger, std::span<const ModeRow> rows);

    UnservedModeMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                     SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                     SecurityApi::HeapObjectPtr<Logger> logger);
    ~UnservedModeMain() override;

    void start() override;
    void finish() override;
    bool isKeyFileMode() const override { return false; }
    // Parameter errors end with their return codes, anything else on the
    // unclassified-error page.
    void handlePendingException() override;
    // There is none: NotSupportedException.
    SecurityApi::HeapObjectPtr<BaseSecurityBox> getSecurityBox() override;
};

} // namespace ZeroradaRudazazUdozar
