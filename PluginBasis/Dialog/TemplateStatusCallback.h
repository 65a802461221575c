#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"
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
        if (memberFunction_ == nullptr) {
            return;
        }
        // Null once the target's last reference has gone, even while its
        // destructor runs.
        const SecurityApi::HeapObjectPtr<Main> keep = target_.lock();
        if (!keep) {
            return;
        }
        (keep.get()->*memberFunction_)(status);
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
