/*
 * Decides whether the page's new bank keys differ from those on the medium and, if so, replaces
 * them. BankKeyUpdate::run compares numbers and versions, finds the signature group made with the
 * stored signing key, refuses unsound keys, verifies the signature and only then writes keys and
 * outputs. The Road built by keyFileRoad or chipCardRoad carries what differs between media, so
 * run itself never asks which medium it has. The free functions hold the number reading, the RSA
 * checks and the signed text.
 */
#include "ModeSteps/BankKeyUpdate.h"

#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/Tools.h"

#include <cctype>
#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

// The sources of the key-file and the chip-card road.
constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes"};
constexpr SecurityApi::ErrorSource kCardSource{"PluginBasis/CardMain"};

// The moduli a chip card's bank keys may have.
constexpr BankKeyUpdate::ModulusBounds kCardModulusBounds{128, 512};
// A BDB card keeps bank moduli of at most 96 bytes.
constexpr BankKeyUpdate::ModulusBounds kBdbModulusBounds{64, 96};

// One new bank key as the page gives it, still in text form; nothing is decoded or checked here.
struct NewKey {
    std::string number;
    std::string version;
    std::string modulus; // Base64
    std::string exponent;
    std::string certificate;

    bool given() const
    {
        // The certificate does not count. A key handed over only as a certificate is given once
        // its modulus and exponent have been filled in, which is the work of
        // BankCertificates::fillNewBankKeys.
        return !number.empty() && !version.empty() && !modulus.empty() && !exponent.empty();
    }
};

NewKey readKey(const InputParameters& input, const std::string& prefix)
{
    // The prefix completes the parameter names: "NewBankSignKey" reads "NewBankSignKeyNumber",
    // "NewBankSignKeyVersion" and so on. The order must match the fields of NewKey, as this is
    // aggregate initialisation of five strings.
    return {input.get(prefix + "Number"), input.get(prefix + "Version"),
            input.get(prefix + "Modulus"), input.get(prefix + "Exponent"),
            input.get(prefix + "Certificate")};
}

SecurityApi::ByteArray bytesOf(const std::string& raw)
{
    // The size is passed along because decoded key bytes may contain zeros, so they cannot be
    // handled as a C string.
    return SecurityApi::ByteArray(raw.data(), static_cast<uint32_t>(raw.size()));
}

std::string withoutLeadingZeros(const std::string& raw)
{
    const size_t first = raw.find_first_not_of('\0');
    // Bytes that are all zero become an empty string, which isSoundBankKey then refuses for
    // modulus and exponent alike.
    return first == std::string::npos ? std::string() : raw.substr(first);
}

// Compares big-endian magnitudes without leading zeros.
bool lessThan(const std::string& a, const std::string& b)
{
    // Without leading zeros the longer string is the larger number: 01 00 (256) is above FF (255).
    // At equal length the first differing byte decides.
    return a.size() != b.size() ? a.size() < b.size() : a < b; // char_traits compare unsigned
}

void appendKey(std::string& data, const NewKey& key)
{
    // The certificate takes precedence even when modulus and exponent are filled too, because the
    // bank signed the certificate's bytes in that case.
    if (!key.certificate.empty()) {
        data += Tools::base64Decode(key.certificate);
    } else {
        data += Tools::base64Decode(key.modulus);
        data += Tools::base64Decode(key.exponent);
    }
    // Number and version go in as the page's own text, not as the number read from it: "05" is
    // signed as "05" although it counts as 5. Normalising them here would break the signature.
    data += key.number;
    data += key.version;
}

} // namespace

bool isSoundBankKey(const std::string& modulusBase64, const std::string& exponentBase64,
                    BankKeyUpdate::ModulusBounds bounds)
{
    // Bounds and comparison work on significant bytes only, so a 128-byte modulus with one zero
    // byte in front still counts as 128 bytes.
    const std::string modulus = withoutLeadingZeros(Tools::base64Decode(modulusBase64));
    const std::string exponent = withoutLeadingZeros(Tools::base64Decode(exponentBase64));
    // The value is big-endian, so the last byte tells odd from even and a single byte must be at
    // least 3. The bytes 01 00 01 (65537) pass, a lone 01 does not. The test for empty has to come
    // first, since back() and [0] need a byte.
    const bool exponentSound =
        !exponent.empty() && (exponent.back() & 1) != 0 &&
        (exponent.size() > 1 || static_cast<unsigned char>(exponent[0]) >= 3) &&
        lessThan(exponent, modulus);
    // An even modulus has the factor 2: no RSA operation takes it.
    const bool modulusSound = !modulus.empty() && (modulus.back() & 1) != 0 &&
                              modulus.size() >= bounds.minBytes &&
                              modulus.size() <= bounds.maxBytes;
    return exponentSound && modulusSound;
}

void refuseUnsoundBankKey(const std::string& modulusBase64, const std::string& exponentBase64,
                          BankKeyUpdate::ModulusBounds bounds, const char* which)
{
    // Called by run for a key that is about to be written, and before the signature is looked at.
    if (!isSoundBankKey(modulusBase64, exponentBase64, bounds)) {
        SecurityApi::raise<InvalidInputParameterFormatException>(
            kSource,
            std::string("The new bank ") + which + " key is no valid RSA key for this medium");
    }
}

std::string newBankKeysSignedText(const InputParameters& input)
{
    // Both keys are always part of the text, also when only one of them will be replaced, because
    // the signature covers them together. Signing key before cipher key is part of the format.
    std::string data;
    appendKey(data, readKey(input, "NewBankSignKey"));
    appendKey(data, readKey(input, "NewBankCiphKey"));
    return data;
}

int32_t bankKeyNumberOf(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic lets a long digit string wrap modulo 2^32 without undefined behaviour.
    // The low 16 bits stay right, as 2^16 divides 2^32.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) {
        // The two's complement is formed by hand: "-1" gives 0xFFFFFFFF, which the mask below cuts
        // to 65535.
        value = 0u - value;
    }
    // Cut to 16 bits, never negative: "65537" returns 1. Text without digits returns 0.
    return static_cast<int32_t>(value & 0xFFFFu);
}

uint16_t bankKeyNumberOfDigits(const std::string& text, const std::string& name,
                               SecurityApi::RaiseSite site)
{
    uint32_t value = 0;
    for (size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
        // Tested after each digit, so value is at most 65535 before the next step and cannot
        // overflow: "65536" is refused at its last digit. Leading zeros do no harm, and " 12"
        // reads 0 because the blank ends the loop at once.
        if (value > 0xFFFFu) {
            SecurityApi::raise<InvalidInputParameterFormatException>(
                site, "Invalid plugin parameter: " + name + "=" + text);
        }
    }
    return static_cast<uint16_t>(value);
}

BankKeyUpdate::Road BankKeyUpdate::keyFileRoad(ModulusBounds bounds,
                                               std::function<void()> showUpdatingStatus)
{
    // A key file may lack a cipher key and has no proof step of its own, so verifySignature is
    // told that the signing key is not yet proved.
    return Road{
        .source = kSource,
        .noMatchingSigningKeyText =
            "No matching key found on medium to verify new bank keys signature. Bank signing key on card: number=",
        .reading = NumberReading::CLibrary,
        .bounds = bounds,
        .cipherKeyNeverReplaced = false,
        .cipherKeyMayBeMissing = true,
        .tracesNoUpdate = true,
        .signingKeyProvedByMedium = false,
        .proveGroupKey = nullptr,
        .showUpdatingStatus = std::move(showUpdatingStatus)};
}

BankKeyUpdate::Road
BankKeyUpdate::chipCardRoad(bool seccos, bool bdb,
                            std::function<void(const NewBankKeys&)> proveGroupKey,
                            std::function<void()> showUpdatingStatus)
{
    // signingKeyProvedByMedium and proveGroupKey depend on the same seccos flag and must stay
    // together: the first tells the box to rely on what the second has done. On other cards a
    // proveGroupKey handed in is dropped.
    return Road{
        .source = kCardSource,
        .noMatchingSigningKeyText =
            "No matching key found on chipcard to verify new bank keys signature. Bank signing key on card: number=",
        .reading = NumberReading::LeadingDigits,
        .bounds = bdb ? kBdbModulusBounds : kCardModulusBounds,
        .cipherKeyNeverReplaced = seccos,
        .cipherKeyMayBeMissing = false,
        .tracesNoUpdate = false,
        // On a SECCOS card the key just stored is proved by the
        // card's hash value, not by a validated state of the store.
        .signingKeyProvedByMedium = seccos,
        .proveGroupKey = seccos ? std::move(proveGroupKey) : nullptr,
        .showUpdatingStatus = std::move(showUpdatingStatus)};
}

BankKeyUpdate::BankKeyUpdate(BaseSecurityBox& box, const InputParameters& input,
                             OutputParameters& output, SecurityApi::Logger& logger,
                             ModulusBounds bounds, std::function<void()> showUpdatingStatus)
    : BankKeyUpdate(box, input, output, logger, keyFileRoad(bounds, std::move(showUpdatingStatus)))
{
}

BankKeyUpdate::BankKeyUpdate(BaseSecurityBox& box, const InputParameters& input,
                             OutputParameters& output, SecurityApi::Logger& logger, Road road)
    : box_(box), input_(input), output_(output), logger_(logger), road_(std::move(road))
{
}

uint16_t BankKeyUpdate::keyNumberOf(const std::string& text, const std::string& name) const
{
    // The reading must be the same for comparing and for storing, so run takes the page's new
    // numbers and versions only through here. "70000" becomes 4464 on this road and is refused on
    // the other.
    if (road_.reading == NumberReading::CLibrary) {
        return static_cast<uint16_t>(bankKeyNumberOf(text));
    }
    return bankKeyNumberOfDigits(text, name, road_.source);
}

void BankKeyUpdate::run()
{
    logger_.info("Checking if update of bank signing key is necessary...");
    // Cut to 16 bits like the result of keyNumberOf, so that both sides of the comparison have the
    // same range.
    const uint16_t currentSignNumber = static_cast<uint16_t>(box_.getBankSignKeyNumber());
    const uint16_t currentSignVersion = static_cast<uint16_t>(box_.getBankSignKeyVersion());
    const NewKey sign = readKey(input_, "NewBankSignKey");
    const bool signGiven = sign.given();
    bool signUpdate = false;
    if (signGiven) {
        // Any difference makes the update due, also a lower number or version; there is no notion
        // of newer here.
        signUpdate = keyNumberOf(sign.number, "NewBankSignKeyNumber") != currentSignNumber ||
                     keyNumberOf(sign.version, "NewBankSignKeyVersion") != currentSignVersion;
        logger_.info(std::string("Update of bank signing key is necessary: ") +
                     (signUpdate ? "true" : "false"));
    }

    logger_.info("Checking if update of bank cipher key is necessary...");
    const NewKey ciph = readKey(input_, "NewBankCiphKey");
    bool ciphGiven = false;
    bool ciphUpdate = false;
    // ciphGiven stays false on this branch, so the outputs say nothing about the cipher key.
    if (ciph.given() && road_.cipherKeyNeverReplaced) {
        logger_.info("Skipping update of bank cipher key for SECCOS card.");
    } else if (ciph.given()) {
        try {
            const uint16_t number = static_cast<uint16_t>(box_.getBankCiphKeyNumber());
            const uint16_t version = static_cast<uint16_t>(box_.getBankCiphKeyVersion());
            // Set only after both reads succeeded. If the box finds no cipher key, the flag stays
            // false and no cipher-key output is written.
            ciphGiven = true;
            ciphUpdate = keyNumberOf(ciph.number, "NewBankCiphKeyNumber") != number ||
                         keyNumberOf(ciph.version, "NewBankCiphKeyVersion") != version;
            logger_.info(std::string("Update of bank cipher key is necessary: ") +
                         (ciphUpdate ? "true" : "false"));
        } catch (const SecurityApi::KeyNotFoundException&) {
            // Where a cipher key must exist, its absence ends the run; elsewhere only the cipher
            // key is skipped and a due signing key still goes ahead.
            if (!road_.cipherKeyMayBeMissing) {
                throw;
            }
            logger_.error("BankCiphKey not found -> skipping");
        }
    }

    // Leaves before any output is touched: the changed flags are written only by a run that got
    // past the signature.
    if (!signUpdate && !ciphUpdate) {
        if (road_.tracesNoUpdate) {
            logger_.info("No update of bank keys required/possible.");
        }
        return;
    }

    const int32_t count = input_.countNewBankKeys();
    if (count == 0) {
        SecurityApi::raise<MissingInputParameterException>(
            road_.source,
            "Missing at least one plugin parameter of 'NewBankKeysSignature[n]', 'NewBankKeysSignKeyNumber[n]', 'NewBankKeysSignKeyVersion[n]'");
    }
    // Taken before the update, as these texts serve three times: to find the group, in the
    // refusal, and as the old number and version in the outputs.
    const std::string signNumberText = std::to_string(currentSignNumber);
    const std::string signVersionText = std::to_string(currentSignVersion);
    int32_t group = 0;
    // Groups count from 1, so 0 can mean that none was found, and the first match ends the loop.
    // The comparison is one of text: a stored 5 matches "5", not "05".
    for (int32_t n = 1; n <= count && group == 0; ++n) {
        const NewBankKeys keys = input_.getNewBankKeys(n);
        if (keys.signKeyNumber == signNumberText && keys.signKeyVersion == signVersionText) {
            group = n;
        }
    }
    if (group == 0) {
        SecurityApi::raise<SecurityApi::BankKeysNotFoundException>(
            road_.source,
            road_.noMatchingSigningKeyText + signNumberText + ", version=" + signVersionText);
    }

    // Only keys that will be written are checked. This comes before proveGroupKey, which may
    // already store something on the medium.
    if (signUpdate) {
        refuseUnsoundBankKey(sign.modulus, sign.exponent, road_.bounds, "signing");
    }
    if (ciphUpdate) {
        refuseUnsoundBankKey(ciph.modulus, ciph.exponent, road_.bounds, "cipher");
    }

    logger_.info("Verifying signature of new bank keys...");
    const NewBankKeys keys = input_.getNewBankKeys(group);
    // Must run before verifySignature, which on this road relies on the group's key having been
    // proved.
    if (road_.proveGroupKey) {
        road_.proveGroupKey(keys);
    }
    // Built from the page's parameters again rather than from sign and ciph, so a cipher key that
    // is skipped on this medium is still part of the signed text.
    const std::string data = newBankKeysSignedText(input_);
    // Boxes raise for a wrong signature; an answer of false must not pass
    // for a valid one all the same.
    if (!box_.verifySignature(bytesOf(data), bytesOf(Tools::base64Decode(keys.signature)),
                              road_.signingKeyProvedByMedium)) {
        SecurityApi::raise<InvalidSignatureException>(road_.source, "Invalid bank signature");
    }
    // Shown only once the signature holds and before the first write. An empty function means that
    // the caller wants no status.
    if (road_.showUpdatingStatus) {
        road_.showUpdatingStatus();
    }

    if (signUpdate) {
        box_.updateBankSignKey(bytesOf(Tools::base64Decode(sign.modulus)),
                               bytesOf(Tools::base64Decode(sign.exponent)),
                               keyNumberOf(sign.number, "NewBankSignKeyNumber"),
                               keyNumberOf(sign.version, "NewBankSignKeyVersion"));
        output_.setBankSignKeyChanged(true);
        output_[OutputField::OldBankSignKeyNumber] = signNumberText;
        output_[OutputField::OldBankSignKeyVersion] = signVersionText;
    } else if (signGiven) {
        // Reached when only the cipher key is due and the page's signing key equals the stored
        // one. Without a signing key on the page the flag is left unset.
        output_.setBankSignKeyChanged(false);
    }
    if (ciphUpdate) {
        // Read before the update, which overwrites them. The box delivered both values in the
        // check above, otherwise ciphUpdate would be false.
        const uint16_t oldNumber = static_cast<uint16_t>(box_.getBankCiphKeyNumber());
        const uint16_t oldVersion = static_cast<uint16_t>(box_.getBankCiphKeyVersion());
        box_.updateBankCiphKey(bytesOf(Tools::base64Decode(ciph.modulus)),
                               bytesOf(Tools::base64Decode(ciph.exponent)),
                               keyNumberOf(ciph.number, "NewBankCiphKeyNumber"),
                               keyNumberOf(ciph.version, "NewBankCiphKeyVersion"));
        output_.setBankCiphKeyChanged(true);
        output_[OutputField::OldBankCiphKeyNumber] = std::to_string(oldNumber);
        output_[OutputField::OldBankCiphKeyVersion] = std::to_string(oldVersion);
    } else if (ciphGiven) {
        // The cipher key was compared and found equal, while the signing key was the one replaced.
        output_.setBankCiphKeyChanged(false);
    }
}

} // namespace ZeroradaRudazazUdozar
