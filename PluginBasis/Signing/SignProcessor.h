#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/OutputParameters.h"
#include "Core/SecurityMethod.h"
#include "Dialog/Optional.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SigningInterface.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// What the sign, login and upload modes sign and what they report: the data
// to sign from the page's order data, templates or hash values, the
// signatures made through a SigningInterface over the medium's box, and the
// result fields with the identity of the medium and the user's public keys.
// Free operations without state; every call works on the objects handed in.
// A null logger traces nothing.
namespace SignProcessor {

template <class T> using Ptr = SecurityApi::HeapObjectPtr<T>;

// Signing objects over a box. The preparers feed the data into the hasher
// instead of signing it (for a Secoder, which signs it later); a preparer
// without a hasher refuses to sign.
Ptr<SigningInterface> makeAutSigningAdapter(Ptr<BaseSecurityBox> box);
Ptr<SigningInterface> makeDigSigningAdapter(Ptr<BaseSecurityBox> box);
Ptr<SigningInterface> makeAutSigningPreparer(Ptr<BaseSecurityBox> box,
                                             Ptr<SecurityApi::Hasher> hasher);
Ptr<SigningInterface> makeDigSigningPreparer(Ptr<BaseSecurityBox> box,
                                             Ptr<SecurityApi::Hasher> hasher);

// Signs the run's data, from the first source the page gives: the numbered
// "OrderData" (each filled with the new public keys, hashed and signed as a
// list), else the template "SigFragment" (filled with the medium's data and
// the hash of "HashFragment"), else "SigHashValueList", else
// "SigHashValue"; then writeSignatureOutput.
void computeSignatureData(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                          const Ptr<OutputParameters>& output, const Ptr<BaseSecurityBox>& box,
                          const Ptr<SigningInterface>& signer);

// The signature types of "SecurityMethodList", one per item; an item may
// name only the authentication or only the digital type, the other coming
// from the box's method. Null when the list has no item;
// InvalidInputParameterFormatException for an item the box does not accept.
Ptr<SecurityApi::HeapArray<SecurityMethod>>
parseSecurityMethodList(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                        const Ptr<BaseSecurityBox>& box);

// The signatures the signer kept, with the time, the counter, the medium's
// identity, the security method and the user's key numbers.
void writeSignatureOutput(const Ptr<InputParameters>& input, const Ptr<OutputParameters>& output,
                          const Ptr<BaseSecurityBox>& box, const Ptr<SigningInterface>& signer);

// The current public user keys, signed, when the bank does not know them
// yet (or when forced); never on a DES card.
void addUserKeysFromSecurityBox(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                const Ptr<OutputParameters>& output,
                                const Ptr<BaseSecurityBox>& box, bool force, bool noSign);
void addUserKeysToOutputParameters(
    const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
    const Ptr<OutputParameters>& output, const Ptr<BaseSecurityBox>& box,
    const SecurityApi::ByteArray& signModulus, const SecurityApi::ByteArray& signExponent,
    Optional<uint16_t> signNumber, Optional<uint16_t> signVersion,
    const SecurityApi::ByteArray& ciphModulus, const SecurityApi::ByteArray& ciphExponent,
    Optional<uint16_t> ciphNumber, Optional<uint16_t> ciphVersion,
    const SecurityApi::ByteArray& digModulus, const SecurityApi::ByteArray& digExponent,
    Optional<uint16_t> digNumber, Optional<uint16_t> digVersion, bool noSign);
// The generated, not yet activated user keys, signed.
void addNewUserKeysFromSecurityBox(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box);
void addNewUserKeysToOutputParameters(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                      const Ptr<OutputParameters>& output,
                                      const Ptr<BaseSecurityBox>& box,
                                      const SecurityApi::PublicKeyRSA& signKey,
                                      const SecurityApi::PublicKeyRSA& ciphKey,
                                      const SecurityApi::PublicKeyRSA& digSignKey);

// "Mode:country:bank:user[:card id]:counter:template" with the decoded
// "SigFragment"; the card id only on a chip card, empty fields kept.
std::string buildLoginSignatureText(const Ptr<InputParameters>& input,
                                    const Ptr<BaseSecurityBox>& box,
                                    const Ptr<SigningInterface>& signer);
// Signs the login text, then writeSignatureOutput.
void computeSignatureDataForLogin(const Ptr<Logger>& logger, const Ptr<InputParameters>& input,
                                  const Ptr<OutputParameters>& output,
                                  const Ptr<BaseSecurityBox>& box,
                                  const Ptr<SigningInterface>& signer);
// Signs the file, writes the signature output and attaches the file with
// its name (the path's last component) and modification time. Nothing of
// the file is attached when signing fails.
void computeSignatureDataForUpload(const Ptr<Logger>& logger, const SecurityApi::ByteArray& file,
                                   const std::string& path, const Ptr<InputParameters>& input,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box,
                                   const Ptr<SigningInterface>& signer);
// The same, but the bytes move into the results once they are attached, so
// that the file is held once; when anything fails they stay with the caller.
void computeSignatureDataForUpload(const Ptr<Logger>& logger, SecurityApi::ByteArray& file,
                                   const std::string& path, const Ptr<InputParameters>& input,
                                   const Ptr<OutputParameters>& output,
                                   const Ptr<BaseSecurityBox>& box,
                                   const Ptr<SigningInterface>& signer);

} // namespace SignProcessor

} // namespace ZeroradaRudazazUdozar
