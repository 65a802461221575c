/*
 * Pairs one GDI+ startup with one shutdown, using held_ so that repeated starts or releases do no
 * harm.
 */
#include "GdiplusHolder.h"

namespace ZeroradaRudazazUdozar {

GdiplusHolder::~GdiplusHolder()
{
    release();
}

int32_t GdiplusHolder::start()
{
    if (held_) {
        return Platform::GdiplusOk;
    }
    Platform::GdiplusStartupInput input;
    input.version = 1;
    input.suppressBackgroundThread = true;
    input.suppressExternalCodecs = true;
    const int32_t status = Platform::gdiplusStartup(token_, input);
    // A failed start leaves held_ false: release then skips the shutdown, and a later start tries
    // again.
    held_ = status == Platform::GdiplusOk;
    return status;
}

void GdiplusHolder::release() noexcept
{
    if (held_) {
        Platform::gdiplusShutdown(token_);
        token_ = 0;
        held_ = false;
    }
}

} // namespace ZeroradaRudazazUdozar
