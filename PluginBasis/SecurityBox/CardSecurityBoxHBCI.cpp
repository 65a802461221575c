/*
 * Signs and verifies with an HBCI chip card, taking padding and hash from the signature type
 * itself instead of a table of its own. Each operation settles the type first, the caller's or
 * else the box's, and then asks mediaFactory() for the signer or verifier. A missing part of the
 * security method is not filled in but raises. The numbers of the user keys follow from the
 * authentication type and, for some types, from whether the user's signing key has a certificate.
 */
#include "SecurityBox/CardSecurityBoxHBCI.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "SecurityBox/CardSecurityMethodCheckerHBCI.h"
#include "SecurityBox/CardStarterHBCI.h"
#include "SecurityBox/CidChecker.h"
#include "SecurityBox/IniLetterOfBox.h"
#include "Signing/IniLetter.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr SecurityApi::ErrorSource kSource{"pluginbasis/CardSecurityBoxHBCI"};

// `where` is filled in at the call, so the error names the place that found the method invalid.
[[noreturn]] void
raiseInvalidMethod(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::RaiseSite(kSource, where),
                                                     "invalid SecurityMethod");
}

} // namespace

// The flags go to the base class and are also kept here, because createCardStarter() needs them
// later for the starter.
CardSecurityBoxHBCI::CardSecurityBoxHBCI(const Optional<SecurityMethod>& securityMethod,
                                         int32_t boxKind, int32_t notepadDisabled,
                                         HeapObjectPtr<CidChecker> cidChecker,
                                         HeapObjectPtr<InputParameters> inputParameters,
                                         const AbstractStatusCallback* guiEventCallback,
                                         HeapObjectPtr<Logger> logger, const std::string& cardTypes,
                                         int32_t minimalCardReaderClass, int32_t pinEntryLevel,
                                         int32_t terminalCodeFlags)
    : CardSecurityBox(securityMethod, boxKind, notepadDisabled, std::move(cidChecker),
                      std::move(inputParameters), guiEventCallback, std::move(logger), cardTypes,
                      minimalCardReaderClass, pinEntryLevel, terminalCodeFlags),
      terminalCodeFlags_(terminalCodeFlags)
{
}

CardSecurityBoxHBCI::~CardSecurityBoxHBCI() = default;

SecurityMethod CardSecurityBoxHBCI::parseSecurityMethod(const std::string& text)
{
    return SecurityMethod::parseHbci(text);
}

bool CardSecurityBoxHBCI::isValidSecurityMethod(const std::string& text)
{
    return SecurityMethod::isHbciSecurityMethod(text);
}

BaseSecurityBox::IniLetterPtr CardSecurityBoxHBCI::getIniLetter()
{
    return makeIniLetterOfBox(*this, IniLetter::KindHbci);
}

// A type given by the caller is returned without a look at the box's method, so such a call works
// even if the box has no authentication part. Without either one it raises.
AuthSignatureType CardSecurityBoxHBCI::authTypeOf(const Optional<AuthSignatureType>& type)
{
    if (type.has_value()) {
        return *type;
    }
    const SecurityMethod method = getSecurityMethod();
    if (!method.hasAuthSignatureType()) {
        raiseInvalidMethod();
    }
    return method.getAuthSignatureType();
}

// Same rule as authTypeOf(), applied to the digital part; a box with an authentication part alone
// can sign digitally only if the caller names the type.
DigitalSignatureType CardSecurityBoxHBCI::digitalTypeOf(const Optional<DigitalSignatureType>& type)
{
    if (type.has_value()) {
        return *type;
    }
    const SecurityMethod method = getSecurityMethod();
    if (!method.hasDigitalSignatureType()) {
        raiseInvalidMethod();
    }
    return method.getDigitalSignatureType();
}

SecurityBox::ByteArray
CardSecurityBoxHBCI::computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                         const Optional<AuthSignatureType>& type)
{
    // Settled before mediaFactory() is called, so a missing type fails without asking for the
    // signer.
    const AuthSignatureType t = authTypeOf(type);
    return mediaFactory().getSigner()->signData(key, data, t.getPaddingKind(), t.getHashKind());
}

SecurityBox::ByteArray CardSecurityBoxHBCI::computeAutSignatureOfHashValue(
    const KeyIdentifier& key, const ByteArray& hashValue, const Optional<AuthSignatureType>& type)
{
    const AuthSignatureType t = authTypeOf(type);
    // signHashValue() in place of signData(): the value is already a hash, and the hash kind of
    // the type has to match the way it was made.
    return mediaFactory().getSigner()->signHashValue(key, hashValue, t.getPaddingKind(),
                                                     t.getHashKind());
}

SecurityBox::ByteArray
CardSecurityBoxHBCI::computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                         const Optional<DigitalSignatureType>& type)
{
    const DigitalSignatureType t = digitalTypeOf(type);
    // The data goes to the signer unhashed, the same way as for an authentication signature; just
    // the source of padding and hash differs.
    return mediaFactory().getSigner()->signData(key, data, t.getPaddingKind(), t.getHashKind());
}

SecurityBox::ByteArray
CardSecurityBoxHBCI::computeDigSignatureOfHashValue(const KeyIdentifier& key,
                                                    const ByteArray& hashValue,
                                                    const Optional<DigitalSignatureType>& type)
{
    // The digital type alone decides padding and hash here; the key is passed on without a check
    // that it suits the type.
    const DigitalSignatureType t = digitalTypeOf(type);
    return mediaFactory().getSigner()->signHashValue(key, hashValue, t.getPaddingKind(),
                                                     t.getHashKind());
}

bool CardSecurityBoxHBCI::verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                                 const ByteArray& signature, bool unchecked)
{
    // The empty argument forces the box's own authentication type, so a signature made with
    // another type named by the caller is not checked under that type here.
    const AuthSignatureType t = authTypeOf({});
    SecurityApi::SignatureVerifier* verifier = mediaFactory().getSignatureVerifier();
    return unchecked
               ? verifier->verifyDataUnchecked(key, data, signature, t.getPaddingKind(),
                                               t.getHashKind())
               : verifier->verifyData(key, data, signature, t.getPaddingKind(), t.getHashKind());
}

// Turns the RDH type into a key number. Five types have a fixed one, for example RDH2 gives 2 and
// RDH8 gives 8; RDH3, RDH6 and RDH7 depend on the certificate.
void CardSecurityBoxHBCI::updateUserKeyInfoFromSecurityMethod()
{
    const AuthSignatureType t = authTypeOf({});
    int32_t profile = 0;
    switch (t.getCode()) {
    case AuthSignatureType::RDH1:
        profile = 1;
        break;
    case AuthSignatureType::RDH2:
        profile = 2;
        break;
    case AuthSignatureType::RDH3:
        // Without a certificate the number is two higher: RDH3 gives 5 instead of 3, and below
        // RDH6 gives 8 instead of 6 and RDH7 gives 9 instead of 7. These are the numbers that
        // RDH5, RDH8 and RDH9 have in any case.
        profile = hasUserSignKeyCertificate() ? 3 : 5;
        break;
    case AuthSignatureType::RDH5:
        profile = 5;
        break;
    case AuthSignatureType::RDH6:
        profile = hasUserSignKeyCertificate() ? 6 : 8;
        break;
    case AuthSignatureType::RDH7:
        profile = hasUserSignKeyCertificate() ? 7 : 9;
        break;
    case AuthSignatureType::RDH8:
        profile = 8;
        break;
    case AuthSignatureType::RDH9:
        profile = 9;
        break;
    default:
        // Leaves before updateUserKeyInfo(), so the initial 0 in `profile` is not written as a key
        // number.
        raiseInvalidMethod();
    }
    // Numbers first: each user key gets number `profile`, version 1.
    updateUserKeyInfo(profile, 1, profile, 1, profile, 1);
}

// The parameter is ignored: the checker gets the logger that the box holds, whichever one the
// caller passes.
HeapObjectPtr<SecurityMethodChecker>
CardSecurityBoxHBCI::createSecurityMethodChecker(HeapObjectPtr<Logger> /*logger*/)
{
    return SecurityApi::makeHeapObject<CardSecurityMethodCheckerHBCI>(getLogger());
}

// The reader is moved into the starter, together with the flags kept by the constructor.
HeapObjectPtr<CardStarter>
CardSecurityBoxHBCI::createCardStarter(HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader)
{
    return SecurityApi::makeHeapObject<CardStarterHBCI>(getLogger(), callBackContainer(),
                                                        std::move(cardReader), terminalCodeFlags_);
}

} // namespace ZeroradaRudazazUdozar
