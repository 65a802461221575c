#include "PluginWorkerThreadContext.h"

namespace ZeroradaRudazazUdozar {

// The dialog goes before the main, as they were made the other way round.
PluginWorkerThreadContext::~PluginWorkerThreadContext() = default;

} // namespace ZeroradaRudazazUdozar
