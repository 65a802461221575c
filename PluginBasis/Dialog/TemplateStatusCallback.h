#pragma once

#include "Common/HeapObjectPtr.h"
#include "Common/HeapObjectWeakPtr.h"
#include "Dialog/AbstractStatusCallback.h"

#include <cstdint>
#include <memory>

namespace ZeroradaRudazazUdozar {

// A status handler bound weakly to a member function of a mode object of
// class Main that takes the status value.
template <class Main> class TemplateStatusCallback final : public AbstractStatusCallback {
public:
    using MemberFunction = void (Main::*)(int32_t);

    TemplateStatusCallback(Main* target, MemberFunction memberFunction)
        : target_(target), memberFunction_(memberFunction)
    {
    }
    TemplateStatusCallback(const TemplateStatusCallback& other)
        : AbstractStatusCallback(), target_(other.target_), memberFunction_(other.memberFunction_)
    {
    }

    static std::unique_ptr<AbstractStatusCallback> create(Main* target,
                                                          MemberFunction memberFunction)
    {
        return std::make_unique<TemplateStatusCallback>(target, memberFunction);
    }

    void invoke(int32_t status) override
    {
        Main* main = target_.get();
        if (main == nullptr || memberFunction_ == nullptr) {
            return;
        }
        const SecurityApi::HeapObjectPtr<Main> keep =
            SecurityApi::HeapObjectPtr<Main>::retain(main);
        (main->*memberFunction_)(status);
    }

    std::unique_ptr<AbstractStatusCallback> clone() const override
    {
        return std::make_unique<TemplateStatusCallback>(*this);
    }

    SecurityApi::HeapObject* target() const override { return target_.get(); }

private:
    SecurityApi::HeapObjectWeakPtr<Main> target_;
    MemberFunction memberFunction_;
};

} // namespace ZeroradaRudazazUdozar
