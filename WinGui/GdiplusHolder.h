#pragma once

#include "platform/Gdi.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The token of one start of GDI+; GDI+ is shut down with it on release and
// when the holder goes.
class GdiplusHolder {
public:
    GdiplusHolder() = default;
    ~GdiplusHolder();

    GdiplusHolder(const GdiplusHolder&) = delete;
    GdiplusHolder& operator=(const GdiplusHolder&) = delete;

    bool isHeld() const noexcept { return held_; }
    // Starts GDI+ (version 1, no debug callback, no background thread, no
    // external codecs) unless a token is held; the start's status.
    int32_t start();
    // Shuts GDI+ down with the token and forgets it; nothing without one.
    void release() noexcept;

private:
    Platform::GdiplusToken token_ = 0;
    bool held_ = false;
};

} // namespace ZeroradaRudazazUdozar
