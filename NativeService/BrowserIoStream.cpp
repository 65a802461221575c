/*
 * Supplies the default for streams that have no way to wait.
 */
#include "BrowserIoStream.h"

namespace ZeroradaRudazazUdozar {

BrowserIoStream::~BrowserIoStream() = default;

bool BrowserIoStream::waitForInput(int32_t)
{
    return true;
}

} // namespace ZeroradaRudazazUdozar
