/*
 * Checks a bank's signature over page parameters by rebuilding the exact byte string the bank
 * signed. One of two builders concatenates the parameter values, and the result goes either to the
 * security box or, with a public key taken from the page, to SoftVerifier. Which way is taken
 * depends on whether the box reports support for bank keys. The functions keep no state between
 * calls and report a failed check by raising, so a plain return means the signature held. The
 * order of the value lists is part of the signed format.
 */
#include "Signing/VerifyProcessor.h"

#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/RsaPublicKey.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/Tools.h"
#include "Signing/CertificateKeySignatureException.h"
#include "Signing/CertificateVerifyProcessor.h"

#include <cctype>
#include <climits>
#include <functional>
#include <string_view>

namespace ZeroradaRudazazUdozar::VerifyProcessor {

namespace {

using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::raise;

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/VerifyProcessor"};

// One entry of a signed list. `decoded` selects whether the Base64-decoded bytes or the parameter
// text itself enter the signed bytes; flipping it for an entry changes the signed bytes for each
// page that sends that parameter.
struct SignedValue {
    std::string_view name;
    bool decoded;
};

// The bank signs these values in this order.
constexpr SignedValue kSignedValues[] = {
    {"TransactionDescription", true},
    {"SecoderTransactionDescription", true},
    {"HashFragment", true},
    {"SigFragment", true},
    {"SigHashValue", true},
    {"SigHashValueList", false},
    {"ModeFlags", false},
    {"SignButtonLabel", true},
    {"CardPinLabel", true},
    {"SignaturePinLabel", true},
    {"TanPinLabel", true},
    {"PinLabel", true},
    {"NewCommunicationAddress", false},
    {"BankCodePattern", false},
    {"NewUserID", false},
    {"NewCountryCode", false},
    {"NewBankCode", false},
    {"NewCardPinRegex", false},
    {"NewSignaturePinRegex", false},
    {"UserIDText", true},
    {"MinimalCardReaderClass", false},
    {"OrderType", false},
    {"SecurityMethod", false},
    {"SecoderVersions", false},
    {"BankCodeList", false},
    {"SecoderUnconfirmedChallenge", true},
    {"Messages", true},
    {"GuiFixedFontName", false},
    {"GuiFontName", false},
    {"GuiFontAttributes", false},
    {"PluginGui", true},
};

void append(std::string& text, const InputParameters& parameters, std::string_view name,
            bool decoded)
{
    const std::string value = parameters.get(name);
    text += decoded ? Tools::base64Decode(value) : value;
}

// Takes a list written out at the call, so that buildInitSignedParameterText can place the two
// keys between runs of plain values. The values are appended in the order in which they are
// listed.
void appendAll(std::string& text, const InputParameters& parameters,
               std::initializer_list<SignedValue> values)
{
    for (const SignedValue& value : values) {
        append(text, parameters, value.name, value.decoded);
    }
}

// A key is given either as its certificate or as modulus and exponent; the
// raw certificate text decides, even when it decodes to nothing.
void appendKey(std::string& text, const InputParameters& parameters, std::string_view certificate,
               std::string_view modulus, std::string_view exponent)
{
    if (parameters.get(certificate).empty()) {
        append(text, parameters, modulus, true);
        append(text, parameters, exponent, true);
    } else {
        // Only the certificate is signed in this case; a modulus and exponent sent along with it
        // do not enter the text.
        append(text, parameters, certificate, true);
    }
}

// Written as hex because the decoded values may hold arbitrary bytes, including zero bytes and
// line breaks, which would garble a text log.
void traceSignedData(const HeapObjectPtr<Logger>& logger, const std::string& text)
{
    if (logger) {
        logger->debug("Signed Data        : " + Tools::toHex(text) + "\n");
    }
}

void traceCertificateKey(const HeapObjectPtr<Logger>& logger, const AuthSignatureType& type,
                         const SecurityApi::RsaPublicKey& key)
{
    if (!logger) {
        return;
    }
    logger->debug("SignatureType      : " + type.getName() + "\n" + "BankSignKeyLength  : " +
                  Tools::toString(static_cast<long>(key.getModulusBitLength())) + " Bits\n" +
                  "BankSignKeyModulus : " + key.getModulus().toHexString() + "\n" +
                  "BankSignKeyExponent: " + key.getExponent().toHexString());
}

// The flag is set for signature type RDH1 alone, and even then the box can switch it off. Both
// software checks ask here, so they treat the same box and type alike.
bool usesAnnexA(BaseSecurityBox& box, const AuthSignatureType& type)
{
    return type.getCode() == AuthSignatureType::RDH1 && !box.isAnnexACorrectionDisabled();
}

// The check with a key of the page's certificate. A SimpleException on the
// way (a signature that does not even decode to a padded block, say) makes
// the signature invalid.
bool verifiesWithCertificateKey(const HeapObjectPtr<Logger>& logger,
                                const HeapObjectPtr<InputParameters>& parameters,
                                BaseSecurityBox& box, const AuthSignatureType& type,
                                const std::function<ByteArray()>& signedData)
{
    // Stands outside the try block on purpose: an exception raised while the key is taken from the
    // certificate reaches the caller as it is and is not reported as a wrong signature.
    const SecurityApi::RsaPublicKey key =
        CertificateVerifyProcessor::getPubKeyFromCheckedCertificate(logger, parameters);
    traceCertificateKey(logger, type, key);
    try {
        const bool annexA = usesAnnexA(box, type);
        const ByteArray signature = Tools::base64ToByteArray(parameters->get("BankSignature"));
        // The signed bytes are requested only here, after the key was obtained and the signature
        // decoded. Since the call lies inside the try block, a SimpleException from building them
        // also yields false.
        return SecurityApi::SoftVerifier::verify(key, signedData(), signature,
                                                 type.getPaddingKind(), type.getHashKind(), annexA);
    } catch (const SecurityApi::SimpleException&) {
        return false;
    }
}

// Compares the key the page names with the one the medium holds, before any signature is checked.
// A mismatch thus gets its own exception instead of appearing as an invalid signature.
void checkBankSignKey(const HeapObjectPtr<Logger>& logger, const InputParameters& parameters,
                      BaseSecurityBox& box)
{
    const std::string number = parameters.get("BankSignKeyNumber");
    const std::string version = parameters.get("BankSignKeyVersion");
    // The comparison needs both values; a page that leaves out either one goes on to the signature
    // check without it.
    if (number.empty() || version.empty()) {
        return;
    }
    const long mediumNumber = box.getBankSignKeyNumber();
    const long mediumVersion = box.getBankSignKeyVersion();
    // The page's texts are compared as numbers, so "007" matches a stored 7. Text without leading
    // digits reads as 0 and matches only a stored 0.
    if (parseDecimalPrefix(number) == mediumNumber &&
        parseDecimalPrefix(version) == mediumVersion) {
        return;
    }
    if (logger) {
        logger->error("existing BankSignKeyNumber:  " + Tools::toString(mediumNumber) + "\n" +
                      "existing BankSignKeyVersion: " + Tools::toString(mediumVersion));
    }
    raise<SecurityApi::BankKeysNotFoundException>(kSource, "Bank signing key missing");
}

} // namespace

long parseDecimalPrefix(const std::string& text)
{
    size_t at = 0;
    // The cast is needed because isspace has undefined behaviour for negative values, which a
    // plain char above 0x7F can have.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    unsigned long magnitude = 0;
    // The negative range reaches one further than the positive one, so the magnitude of LONG_MIN
    // is LONG_MAX + 1. It is collected unsigned because a long cannot hold it.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned long digit = static_cast<unsigned long>(text[at] - '0');
        // The test runs before the multiplication, so the product cannot overflow. With a 32-bit
        // long and the limit 2147483647, the prefix 214748364 followed by 7 passes, as (limit - 7)
        // / 10 is 214748364; followed by 8 the bound drops to 214748363 and the value becomes the
        // limit. Once there, further digits leave it at the limit.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (negative) {
        // LONG_MIN is returned directly because its magnitude does not fit into a long and could
        // not be negated after the cast.
        return magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude);
    }
    return static_cast<long>(magnitude);
}

// Walks kSignedValues from first to last. The text may contain zero bytes from decoded values, so
// callers must use its length and not treat it as a C string.
std::string buildSignedParameterText(const HeapObjectPtr<Logger>& logger,
                                     const HeapObjectPtr<InputParameters>& parameters)
{
    std::string text;
    for (const SignedValue& value : kSignedValues) {
        append(text, *parameters, value.name, value.decoded);
    }
    traceSignedData(logger, text);
    return text;
}

ByteArray buildInitSignedParameterText(const HeapObjectPtr<Logger>& logger,
                                       const HeapObjectPtr<InputParameters>& parameters)
{
    const InputParameters& p = *parameters;
    std::string text;
    // Nothing marks where one value ends: BankCode "10020030" followed by CountryCode "280"
    // contributes "10020030280". This list differs from kSignedValues in both members and order,
    // so a change to one must not be carried over to the other.
    appendAll(text, p,
              {{"BankCode", false},
               {"CountryCode", false},
               {"CommunicationAddress", false},
               {"ModeFlags", false},
               {"UserID", false},
               {"CardPinLabel", true},
               {"PinLabel", true},
               {"UserIDText", true},
               {"NewCardPinRegex", false},
               {"NewPinRegex", false},
               {"SecurityMethod", false},
               {"Messages", true},
               {"GuiFixedFontName", false},
               {"GuiFontName", false},
               {"PluginGui", true}});
    // Signing key first, then its number and version, then the cipher key in the same layout. Each
    // key chooses between certificate and modulus with exponent on its own, so a page may mix the
    // two forms.
    appendKey(text, p, "BankSignKeyCertificate", "BankSignKeyModulus", "BankSignKeyExponent");
    appendAll(text, p, {{"BankSignKeyNumber", false}, {"BankSignKeyVersion", false}});
    appendKey(text, p, "BankCiphKeyCertificate", "BankCiphKeyModulus", "BankCiphKeyExponent");
    appendAll(text, p,
              {{"BankCiphKeyNumber", false},
               {"BankCiphKeyVersion", false},
               {"UserName", true},
               {"UserEmail", true}});
    traceSignedData(logger, text);
    return ByteArray(text);
}

void verifyBankSignature(const HeapObjectPtr<Logger>& logger,
                         const HeapObjectPtr<InputParameters>& parameters,
                         const HeapObjectPtr<BaseSecurityBox>& box, bool uncheckedKey)
{
    if (logger) {
        logger->info("verifying bank signature");
    }
    // The key number is compared only where the box supports bank keys, also supports a store for
    // them, and is not a DES medium. The other boxes go straight to the signature check.
    if (!box->isDesMedium() && box->isBankKeySupported() && box->isBankKeyStoreSupported()) {
        checkBankSignKey(logger, *parameters, *box);
    }
    // A box that supports bank keys does the verification itself; for the others the key comes
    // from the page's certificate and the check runs in software.
    if (box->isBankKeySupported()) {
        const ByteArray signature = Tools::base64ToByteArray(parameters->get("BankSignature"));
        const ByteArray data(buildSignedParameterText(logger, parameters));
        // Boxes raise for a wrong signature; an answer of false must not
        // pass for a valid one all the same.
        if (!box->verifySignature(data, signature, uncheckedKey)) {
            raise<InvalidSignatureException>(kSource, "Invalid bank signature");
        }
    } else {
        const AuthSignatureType type = box->getSecurityMethod().getAuthSignatureType();
        // Captures by reference, which holds because verifiesWithCertificateKey calls it before
        // returning and does not keep it.
        const auto data = [&] { return ByteArray(buildSignedParameterText(logger, parameters)); };
        // False covers both a signature that does not match and a SimpleException during the
        // check. The certificate had already yielded its key by then, hence the wording of the
        // message.
        if (!verifiesWithCertificateKey(logger, parameters, *box, type, data)) {
            raise<CertificateKeySignatureException>(
                kSource, "Invalid bank signature (but certificate was valid).");
        }
    }
    if (logger) {
        logger->info("bank signature is valid.");
    }
}

void verifyInitSignatureInSoftware(const HeapObjectPtr<Logger>& logger,
                                   const HeapObjectPtr<InputParameters>& parameters,
                                   const HeapObjectPtr<BaseSecurityBox>& box)
{
    if (logger) {
        logger->info("Verifying signature for initialization in software");
    }
    ByteArray data = buildInitSignedParameterText(logger, parameters);
    const AuthSignatureType type = box->getSecurityMethod().getAuthSignatureType();
    // For these two types the text is replaced by its digest, so both branches below hand the
    // digest to the verifier in place of the text. verifyBankSignature has no such step and passes
    // the full text on.
    if (type.getCode() == AuthSignatureType::RDH7 || type.getCode() == AuthSignatureType::RDH9) {
        data = type.getHashFunction()(data);
    }
    if (box->isBankKeySupported()) {
        // The key is built from the page's modulus and exponent, not read from the box as its key
        // number is in checkBankSignKey. Both values are also among the signed bytes when the page
        // sends no signing key certificate.
        const SecurityApi::RsaPublicKey key(
            Tools::base64ToByteArray(parameters->get("BankSignKeyModulus")),
            Tools::base64ToByteArray(parameters->get("BankSignKeyExponent")));
        const bool valid = SecurityApi::SoftVerifier::verify(
            key, data, Tools::base64ToByteArray(parameters->get("BankSignature")),
            type.getPaddingKind(), type.getHashKind(), usesAnnexA(*box, type));
        if (!valid) {
            raise<InvalidInputParameterFormatException>(
                kSource, "Invalid bank signature for initialization.");
        }
    } else if (!verifiesWithCertificateKey(logger, parameters, *box, type, [&] { return data; })) {
        // Same exception type as in the branch above; only the message tells that the key came
        // from a certificate.
        raise<InvalidInputParameterFormatException>(
            kSource, "Invalid bank signature for initialization (but certificate was valid).");
    }
    if (logger) {
        logger->info("Signature for initialization is valid.");
    }
}

} // namespace ZeroradaRudazazUdozar::VerifyProcessor
