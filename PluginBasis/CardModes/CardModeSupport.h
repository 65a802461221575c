#pragma once

#include "CardMain/CardMain.h"
#include "Core/InputParameterChecker.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"

namespace ZeroradaRudazazUdozar {

class OutputParameters;

// What the signing card modes share beyond the card flow.
namespace CardModeSupport {

// The transaction description as the page message of every page; nothing
// for a Secoder run that hides it from the pages.
Optional<Msg> pageMessageFor(const CardMain& main);
// The mode-check options of the sign, login, upload and secure-messaging
// modes: a Secoder where the factory makes Secoder boxes; digital
// signatures always allowed, since the card decides whether it makes them.
ModeCheckOptions modeCheckOptionsFor(const CardMain& main);
// The Secoder's display width, reader id, interface version and chipTAN
// support in the outputs, when the reader is a Secoder.
void writeSecoderReaderOutputs(BaseSecurityBox& box, OutputParameters& output);
// The card's identity in the outputs: user id, CID, security method, card
// type, reader class and whether the card and signature PINs are initial.
void writeCardIdentity(BaseSecurityBox& box, OutputParameters& output);
// With the mode flag "ActivateUserKeys", activates the user keys when the
// cipher key or the signing key is not active. Both public keys are read
// first, so that a card without them fails before any key state changes.
void activateUserKeysWhenAsked(const InputParameters& input, BaseSecurityBox& box);

} // namespace CardModeSupport

} // namespace ZeroradaRudazazUdozar
