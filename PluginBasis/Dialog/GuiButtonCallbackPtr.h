#pragma once

#include "Dialog/AbstractGuiButtonCallback.h"

#include <memory>
#include <utility>

namespace ZeroradaRudazazUdozar {

// The owning place of at most one step. Copying stores a clone of the other
// holder's step (nothing when it is empty) and only then deletes the step
// held before, so a holder may be assigned a copy of itself.
class GuiButtonCallbackPtr {
public:
    GuiButtonCallbackPtr() noexcept = default;
    explicit GuiButtonCallbackPtr(std::unique_ptr<AbstractGuiButtonCallback> callback) noexcept
        : callback_(std::move(callback))
    {
    }

    GuiButtonCallbackPtr(const GuiButtonCallbackPtr& other)
        : callback_(other.callback_ ? other.callback_->clone() : nullptr)
    {
    }
    GuiButtonCallbackPtr(GuiButtonCallbackPtr&&) noexcept = default;

    GuiButtonCallbackPtr& operator=(const GuiButtonCallbackPtr& other)
    {
        std::unique_ptr<AbstractGuiButtonCallback> copy =
            other.callback_ ? other.callback_->clone() : nullptr;
        callback_ = std::move(copy);
        return *this;
    }
    GuiButtonCallbackPtr& operator=(GuiButtonCallbackPtr&&) noexcept = default;

    ~GuiButtonCallbackPtr() = default;

    void reset() noexcept { callback_.reset(); }

    AbstractGuiButtonCallback* get() const noexcept { return callback_.get(); }
    AbstractGuiButtonCallback* operator->() const noexcept { return callback_.get(); }
    AbstractGuiButtonCallback& operator*() const noexcept { return *callback_; }
    explicit operator bool() const noexcept { return callback_ != nullptr; }
    bool isEmpty() const noexcept { return callback_ == nullptr; }

    // Runs the held step; nothing when the holder is empty.
    void invoke() const
    {
        if (callback_) {
            callback_->invoke();
        }
    }

    // True when both hold a step and the two steps are equal; an empty
    // holder equals nothing.
    bool equals(const GuiButtonCallbackPtr& other) const
    {
        return callback_ && other.callback_ && callback_->equals(*other.callback_);
    }

private:
    std::unique_ptr<AbstractGuiButtonCallback> callback_;
};

} // namespace ZeroradaRudazazUdozar
