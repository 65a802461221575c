/*
 * Defines a command's constructor and destructor; its texts start out empty.
 */
#include "CardModes/SecMsgToCardCommand.h"

namespace ZeroradaRudazazUdozar {

SecMsgToCardCommand::SecMsgToCardCommand() = default;

SecMsgToCardCommand::~SecMsgToCardCommand() = default;

} // namespace ZeroradaRudazazUdozar
