/*
 * Replaces a label's text and repaints it, and tells whether the text's preferred width has
 * reached the label's own, an exact fit counting as full.
 */
#include "GuiMessageSetter.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

GuiMessageSetter::GuiMessageSetter(SecurityApi::HeapObjectPtr<GuiLabel> label)
    : label_(std::move(label))
{
}

GuiMessageSetter::~GuiMessageSetter() = default;

void GuiMessageSetter::set(const GuiString& message)
{
    label_->setText(message.getText().value_or(std::string()));
    label_->invalidateAll();
}

bool GuiMessageSetter::isFull()
{
    return label_->getPreferredWidth() >= label_->getWidth();
}

} // namespace ZeroradaRudazazUdozar
