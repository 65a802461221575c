#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "SecurityBox/BaseSecurityBox.h"

namespace ZeroradaRudazazUdozar {

class PluginMain;

// What the init plug-in types share: the check of the page's bank data and
// bank keys before the first page, and the order in which they are written
// to the opened medium.

// The road that writes to the medium: a key file activates its bank keys
// before the user keys are read, a chip card has its user-key information
// set first.
enum class InitMediumVariant { KeyFile, ChipCard };

// Raises MissingInputParameterException for a missing or incomplete
// parameter, ContentException for a bank-key certificate that cannot be
// read (the caller decides what that ends in), and
// InvalidInputParameterFormatException for a bank key that cannot be an RSA
// key (the bank keys of the init types are taken without a check of their
// origin, so no medium ever gets one that verifies nothing). A certificate
// replaces the modulus and exponent parameters of its key.
void checkInitParameters(PluginMain& main);

// Writes user data and bank keys to the selected account of the box's
// medium, leaves both bank keys active and the user keys inactive, and puts
// the user's public keys into the outputs. Without a cipher key on the page
// the signing key stands in for it, so no medium holds an empty cipher key.
// What the medium refuses passes on; what was written before stays.
void writeInitDataToMedium(PluginMain& main, const SecurityApi::HeapObjectPtr<BaseSecurityBox>& box,
                           InitMediumVariant variant);

} // namespace ZeroradaRudazazUdozar
