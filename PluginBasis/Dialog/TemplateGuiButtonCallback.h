#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"
#include "Dialog/AbstractGuiButtonCallback.h"
#include "Dialog/GuiButtonCallbackPtr.h"

#include <memory>
#include <typeinfo>

namespace ZeroradaRudazazUdozar {

// A step bound weakly to a member function of a mode object of class Main
// (a HeapObject). Invoking it keeps the object alive for the duration of the
// call, so a step may end the run and drop the last outside reference.
template <class Main> class TemplateGuiButtonCallback final : public AbstractGuiButtonCallback {
public:
    using MemberFunction = void (Main::*)();

    TemplateGuiButtonCallback(Main* target, MemberFunction memberFunction)
        : target_(target), memberFunction_(memberFunction)
    {
    }

    // The step as its owning holder.
    static GuiButtonCallbackPtr create(Main* target, MemberFunction memberFunction)
    {
        return GuiButtonCallbackPtr(
            std::make_unique<TemplateGuiButtonCallback>(target, memberFunction));
    }

    bool matches(const SecurityApi::HeapObject* target, const std::type_info& targetType,
                 const void* memberFunction, size_t memberFunctionSize) const override
    {
        if (targetType != typeid(Main) || memberFunctionSize != sizeof(MemberFunction) ||
            memberFunction == nullptr) {
            return false;
        }
        const SecurityApi::HeapObject* own = this->target();
        return own != nullptr && own == target &&
               *static_cast<const MemberFunction*>(memberFunction) == memberFunction_;
    }

    bool equals(const AbstractGuiButtonCallback& other) const override
    {
        return other.matches(target(), typeid(Main), &memberFunction_, sizeof(MemberFunction));
    }

    const std::type_info& targetType() const override { return typeid(Main); }

    void invoke() override
    {
        if (memberFunction_ == nullptr) {
            return;
        }
        // Null once the target's last reference has gone, even while its
        // destructor runs.
        const SecurityApi::HeapObjectPtr<Main> keep = target_.lock();
        if (!keep) {
            return;
        }
        (keep.get()->*memberFunction_)();
    }

    SecurityApi::HeapObject* target() const override { return target_.get(); }

    std::unique_ptr<AbstractGuiButtonCallback> clone() const override
    {
        return std::make_unique<TemplateGuiButtonCallback>(*this);
    }

    TemplateGuiButtonCallback(const TemplateGuiButtonCallback& other)
        : AbstractGuiButtonCallback(), target_(other.target_),
          memberFunction_(other.memberFunction_)
    {
    }

private:
    SecurityApi::HeapObjectWeakPtr<Main> target_;
    MemberFunction memberFunction_;
};

} // namespace ZeroradaRudazazUdozar
