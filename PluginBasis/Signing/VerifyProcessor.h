#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "SecurityBox/BaseSecurityBox.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The bank's signature over the plug-in parameters ("BankSignature"), with
// which a bank page protects the texts shown and the data signed against a
// page that was changed on its way.
//
// The signed bytes are parameter values in a fixed order, concatenated
// without separators; some are taken Base64-decoded, the others as text,
// and an absent parameter adds nothing. The bank computes its signature
// over exactly these bytes, so the order and the decoding are a contract
// with every bank server and must not change.
namespace VerifyProcessor {

// The signed bytes of a normal run.
std::string buildSignedParameterText(const SecurityApi::HeapObjectPtr<Logger>& logger,
                                     const SecurityApi::HeapObjectPtr<InputParameters>& parameters);
// The signed bytes of an initialisation in software (bank keys from the
// page).
SecurityApi::ByteArray
buildInitSignedParameterText(const SecurityApi::HeapObjectPtr<Logger>& logger,
                             const SecurityApi::HeapObjectPtr<InputParameters>& parameters);

// Returns when the bank signature over the normal run's bytes is valid,
// else throws: BankKeysNotFoundException when the page names another bank
// signing key than the medium holds; the box's InvalidSignatureException
// when the medium holds the key; CertificateKeySignatureException (an
// InvalidInputParameterFormatException by name) when the key comes from the
// page's certificate. `uncheckedKey` goes to the box's verifySignature
// unchanged.
void verifyBankSignature(const SecurityApi::HeapObjectPtr<Logger>& logger,
                         const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                         const SecurityApi::HeapObjectPtr<BaseSecurityBox>& box, bool uncheckedKey);

// Returns when the bank signature over an initialisation's bytes is valid
// with the key of the page (modulus and exponent, or the certificate when
// the medium keeps no bank keys); throws
// InvalidInputParameterFormatException otherwise.
void verifyInitSignatureInSoftware(const SecurityApi::HeapObjectPtr<Logger>& logger,
                                   const SecurityApi::HeapObjectPtr<InputParameters>& parameters,
                                   const SecurityApi::HeapObjectPtr<BaseSecurityBox>& box);

// The value of a decimal text the way C's atol reads it: leading white
// space and one sign allowed, digits up to the first other character, 0
// without digits. Values beyond the range of long saturate.
long parseDecimalPrefix(const std::string& text);

} // namespace VerifyProcessor

} // namespace ZeroradaRudazazUdozar
