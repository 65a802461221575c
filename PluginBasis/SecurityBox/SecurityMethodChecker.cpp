/*
 * Anchors the abstract checker's destructor in one translation unit.
 */
#include "SecurityBox/SecurityMethodChecker.h"

namespace ZeroradaRudazazUdozar {

SecurityMethodChecker::~SecurityMethodChecker() = default;

} // namespace ZeroradaRudazazUdozar
