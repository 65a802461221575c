#pragma once

#include "CardMain/CardMain.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"

namespace ZeroradaRudazazUdozar {

class OutputParameters;

// What the signing card modes share beyond the card flow.
namespace CardModeSupport {

// The transaction description as the page message of every page; nothing
// for a Secoder run that hides it from the pages.
Optional<Msg> pageMessageFor(const CardMain& main);
// The Secoder's display width, reader id, interface version and chipTAN
// support in the outputs, when the reader is a Secoder.
void writeSecoderReaderOutputs(BaseSecurityBox& box, OutputParameters& output);

} // namespace CardModeSupport

} // namespace ZeroradaRudazazUdozar
