#pragma once

#include "Common/Objects/HeapObjectWeakPtr.h"

#include <functional>
#include <type_traits>
#include <utility>

namespace SecurityApi {

// Argument type of callbacks that take none.
struct NullType {};

// Counted callable with one argument. Once reset, or once the bound object
// is gone, invoking it does nothing.
template <class Arg> class Callback : public HeapObject {
public:
    virtual void invoke(Arg arg) = 0;
    virtual void reset() = 0;

    void invoke() requires std::is_same_v<Arg, NullType> { invoke(NullType{}); }
};

namespace detail {
template <class Owner, class Arg> struct MemberOf {
    using type = void (Owner::*)(Arg);
};
template <class Owner> struct MemberOf<Owner, NullType> {
    using type = void (Owner::*)();
};
} // namespace detail

// Binds a member function of an owner object through a weak pointer.
template <class Owner, class Arg> class CallbackImpl : public Callback<Arg> {
public:
    using Member = typename detail::MemberOf<Owner, Arg>::type;

    CallbackImpl(Owner* owner, Member member) : owner_(owner), member_(member) {}

    void invoke(Arg arg) override
    {
        if (member_ == nullptr) {
            return;
        }
        // Keeps the owner alive for the duration of the call; null once the
        // owner's last reference has gone, even while its destructor runs.
        const HeapObjectPtr<Owner> keep = owner_.lock();
        if (!keep) {
            return;
        }
        Owner* owner = keep.get();
        if constexpr (std::is_same_v<Arg, NullType>) {
            (owner->*member_)();
        } else {
            (owner->*member_)(std::move(arg));
        }
    }
    using Callback<Arg>::invoke;

    void reset() override
    {
        owner_.reset();
        member_ = nullptr;
    }

private:
    HeapObjectWeakPtr<Owner> owner_;
    Member member_;
};

// Binds a plain function object; used where no owner object is involved.
template <class Arg> class FunctionCallback : public Callback<Arg> {
public:
    explicit FunctionCallback(std::function<void(Arg)> fn) : fn_(std::move(fn)) {}

    void invoke(Arg arg) override
    {
        if (fn_) {
            fn_(std::move(arg));
        }
    }
    using Callback<Arg>::invoke;
    void reset() override { fn_ = nullptr; }

private:
    std::function<void(Arg)> fn_;
};

template <class Owner, class Arg>
HeapObjectPtr<Callback<Arg>> makeCallback(Owner* owner,
                                          typename CallbackImpl<Owner, Arg>::Member member)
{
    return HeapObjectPtr<Callback<Arg>>(new CallbackImpl<Owner, Arg>(owner, member));
}

} // namespace SecurityApi
