#include "BrowserIoStream.h"

namespace ZeroradaRudazazUdozar {

BrowserIoStream::~BrowserIoStream() = default;

} // namespace ZeroradaRudazazUdozar
