/*
 * Anchors the abstract factory's destructor in one translation unit.
 */
#include "SecurityBox/SecurityBoxFactory.h"

namespace ZeroradaRudazazUdozar {

SecurityBoxFactory::~SecurityBoxFactory() = default;

} // namespace ZeroradaRudazazUdozar
