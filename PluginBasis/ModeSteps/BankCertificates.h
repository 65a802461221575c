#pragma once

#include "Common/Exceptions/Raise.h"
#include "Core/PluginMain.h"

#include <functional>

namespace ZeroradaRudazazUdozar {

// The bank-key certificates of a page, read before a mode touches its
// medium. A certificate parameter that holds no X.509 certificate is a
// parameter error of the page: InvalidInputParameterFormatException from
// `source`, whose text names the parameters concerned.
namespace BankCertificates {

// The current bank keys' certificates into their modulus and exponent
// parameters (PluginMain::fillBankKeysFromCertificates).
void fillBankKeys(PluginMain& main, const SecurityApi::ErrorSource& source);
// The same for the new bank keys and their numbered groups.
void fillNewBankKeys(PluginMain& main, const SecurityApi::ErrorSource& source);
// Runs `read`, which reads the current bank keys' certificates in a way of
// its own, with the same refusal.
void readBankKeys(const std::function<void()>& read, const SecurityApi::ErrorSource& source);

} // namespace BankCertificates

} // namespace ZeroradaRudazazUdozar
