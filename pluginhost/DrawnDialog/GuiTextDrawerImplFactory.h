#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "GuiTextDrawerImpl.h"
#include "WinHandle.h"

namespace ZeroradaRudazazUdozar {

// Makes the text drawers of one plug-in window, each over a drawing
// context of its own, so that each keeps its own font.
class GuiTextDrawerImplFactory : public SecurityApi::HeapObject {
public:
    explicit GuiTextDrawerImplFactory(SecurityApi::HeapObjectPtr<WinHandle> window);
    ~GuiTextDrawerImplFactory() override;

    // SimpleException "Error in GetDC (errorCode=<n>)" when the window
    // gives no device context.
    SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> create() const;

private:
    SecurityApi::HeapObjectPtr<WinHandle> window_;
};

} // namespace ZeroradaRudazazUdozar
