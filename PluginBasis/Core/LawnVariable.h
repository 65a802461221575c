#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The PC/SC library the reader searches load in place of the installed
// one: the environment variable "ZANTREL_SIGN_LAWN" (an absolute path or a
// bare library name, which the reader manager checks), or the empty text
// when it is not set. A set value is logged at debug level.
std::string getLawnVariable(const SecurityApi::HeapObjectPtr<Logger>& logger);

} // namespace ZeroradaRudazazUdozar
