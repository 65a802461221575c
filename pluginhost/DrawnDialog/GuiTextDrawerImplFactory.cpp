/*
 * Holds the window handle and, on each create call, builds a new DrawingContext on it and hands
 * that context to a new GuiTextDrawerImpl.
 */
#include "GuiTextDrawerImplFactory.h"

#include "DrawingContext.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

GuiTextDrawerImplFactory::GuiTextDrawerImplFactory(SecurityApi::HeapObjectPtr<WinHandle> window)
    : window_(std::move(window))
{
}

GuiTextDrawerImplFactory::~GuiTextDrawerImplFactory() = default;

SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> GuiTextDrawerImplFactory::create() const
{
    return SecurityApi::makeHeapObject<GuiTextDrawerImpl>(
        SecurityApi::makeHeapObject<DrawingContext>(window_, nullptr));
}

} // namespace ZeroradaRudazazUdozar
