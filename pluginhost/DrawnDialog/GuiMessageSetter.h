#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/GuiString.h"
#include "GuiLabel.h"

namespace ZeroradaRudazazUdozar {

// Puts message texts into one label, for the status animation.
class GuiMessageSetter : public SecurityApi::HeapObject {
public:
    explicit GuiMessageSetter(SecurityApi::HeapObjectPtr<GuiLabel> label);
    ~GuiMessageSetter() override;

    // The label shows the message's text (empty without one) and repaints.
    virtual void set(const GuiString& message);
    // The text needs at least the label's width.
    virtual bool isFull();

private:
    SecurityApi::HeapObjectPtr<GuiLabel> label_;
};

} // namespace ZeroradaRudazazUdozar
