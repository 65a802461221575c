#include "CardMain/CardMain.h"

#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/BankKeyHashValueMismatchException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "SoftModes/BankKeyUpdate.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CardMain"};

// The moduli a chip card's bank keys may have.
constexpr BankKeyUpdate::ModulusBounds kCardModulusBounds{128, 512};
// A BDB card keeps bank moduli of at most 96 bytes.
constexpr BankKeyUpdate::ModulusBounds kBdbModulusBounds{64, 96};

SecurityApi::ByteArray decoded(const std::string& base64)
{
    const std::string raw = Tools::base64Decode(base64);
    return SecurityApi::ByteArray(raw.data(), static_cast<uint32_t>(raw.size()));
}

uint16_t keyValueOf(const std::string& text)
{
    return static_cast<uint16_t>(bankKeyNumberOf(text));
}

struct NewKeyParameters {
    std::string number;
    std::string version;
    std::string modulus;
    std::string exponent;

    bool given() const
    {
        return !number.empty() && !version.empty() && !modulus.empty() && !exponent.empty();
    }
};

NewKeyParameters newKeyOf(const InputParameters& input, const std::string& prefix)
{
    return {input.get(prefix + "Number"), input.get(prefix + "Version"),
            input.get(prefix + "Modulus"), input.get(prefix + "Exponent")};
}

} // namespace

void CardMain::updateBankKeysIfNeeded()
{
    const BoxPtr box = getCardSecurityBox();
    if (box->isDesMedium()) {
        return;
    }
    const InputParameters& input = *getInputParameters();
    OutputParameters& output = *getOutputParameters();
    Logger& logger = *getLogger();
    logger.info("Checking if update of bank signing key is necessary...");
    const uint16_t signNumber = static_cast<uint16_t>(box->getBankSignKeyNumber());
    const uint16_t signVersion = static_cast<uint16_t>(box->getBankSignKeyVersion());
    const NewKeyParameters sign = newKeyOf(input, "NewBankSignKey");
    const bool signGiven = sign.given();
    bool signUpdate = false;
    if (signGiven) {
        signUpdate =
            keyValueOf(sign.number) != signNumber || keyValueOf(sign.version) != signVersion;
        logger.info(std::string("Update of bank signing key is necessary: ") +
                    (signUpdate ? "true" : "false"));
    }
    logger.info("Checking if update of bank cipher key is necessary...");
    const NewKeyParameters ciph = newKeyOf(input, "NewBankCiphKey");
    bool ciphGiven = false;
    bool ciphUpdate = false;
    if (ciph.given()) {
        if (box->isSeccosCard()) {
            logger.info("Skipping update of bank cipher key for SECCOS card.");
        } else {
            const uint16_t number = static_cast<uint16_t>(box->getBankCiphKeyNumber());
            const uint16_t version = static_cast<uint16_t>(box->getBankCiphKeyVersion());
            ciphGiven = true;
            ciphUpdate = keyValueOf(ciph.number) != number || keyValueOf(ciph.version) != version;
            logger.info(std::string("Update of bank cipher key is necessary: ") +
                        (ciphUpdate ? "true" : "false"));
        }
    }
    if (!signUpdate && !ciphUpdate) {
        return;
    }
    const int32_t count = input.countNewBankKeys();
    if (count == 0) {
        SecurityApi::raise<MissingInputParameterException>(
            kSource,
            "Missing at least one plugin parameter of 'NewBankKeysSignature[n]', 'NewBankKeysSignKeyNumber[n]', 'NewBankKeysSignKeyVersion[n]'");
    }
    const std::string numberText = std::to_string(signNumber);
    const std::string versionText = std::to_string(signVersion);
    int32_t group = 0;
    for (int32_t n = 1; n <= count && group == 0; ++n) {
        const NewBankKeys keys = input.getNewBankKeys(n);
        if (keys.signKeyNumber == numberText && keys.signKeyVersion == versionText) {
            group = n;
        }
    }
    if (group == 0) {
        SecurityApi::raise<SecurityApi::BankKeysNotFoundException>(
            kSource,
            "No matching key found on chipcard to verify new bank keys signature. Bank signing key on card: number=" +
                numberText + ", version=" + versionText);
    }
    // Keys that re-split the unseparated signed text are refused before the
    // signature is looked at.
    const BankKeyUpdate::ModulusBounds bounds =
        box->isBdbCard() ? kBdbModulusBounds : kCardModulusBounds;
    if (signUpdate) {
        refuseUnsoundBankKey(sign.modulus, sign.exponent, bounds, "signing");
    }
    if (ciphUpdate) {
        refuseUnsoundBankKey(ciph.modulus, ciph.exponent, bounds, "cipher");
    }
    logger.info("Verifying signature of new bank keys...");
    const NewBankKeys keys = input.getNewBankKeys(group);
    const bool seccos = box->isSeccosCard();
    if (seccos) {
        if (keys.signKeyNumber.empty() || keys.signKeyVersion.empty() ||
            keys.signKeyModulus.empty() || keys.signKeyExponent.empty()) {
            SecurityApi::raise<MissingInputParameterException>(
                kSource,
                "Missing plugin parameter. All parameters 'NewBankKeysSignKeyNumber[n]', 'NewBankKeysSignKeyVersion[n]', 'NewBankKeysSignKeyModulus[n]', 'NewBankKeysSignKeyExponent[n]' must be set for SECCOS cards.");
        }
        verifyBankSignKeyOnCard(keys.signKeyModulus, keys.signKeyExponent, keys.signKeyNumber,
                                keys.signKeyVersion);
    }
    const std::string text = newBankKeysSignedText(input);
    // On a SECCOS card the key just stored is proved by the card's hash
    // value, not by a validated state of the store. A box that answers
    // false must not pass for a valid signature.
    if (!box->verifySignature(
            SecurityApi::ByteArray(text.data(), static_cast<uint32_t>(text.size())),
            decoded(keys.signature), seccos)) {
        SecurityApi::raise<InvalidSignatureException>(kSource, "Invalid bank signature");
    }
    updateStatus(Msg::forId(MsgId::UpdatingBankKeys));
    if (signUpdate) {
        box->updateBankSignKey(decoded(sign.modulus), decoded(sign.exponent),
                               keyValueOf(sign.number), keyValueOf(sign.version));
        output.setBankSignKeyChanged(true);
        output[OutputField::OldBankSignKeyNumber] = numberText;
        output[OutputField::OldBankSignKeyVersion] = versionText;
    } else if (signGiven) {
        output.setBankSignKeyChanged(false);
    }
    if (ciphUpdate) {
        const uint16_t oldNumber = static_cast<uint16_t>(box->getBankCiphKeyNumber());
        const uint16_t oldVersion = static_cast<uint16_t>(box->getBankCiphKeyVersion());
        box->updateBankCiphKey(decoded(ciph.modulus), decoded(ciph.exponent),
                               keyValueOf(ciph.number), keyValueOf(ciph.version));
        output.setBankCiphKeyChanged(true);
        output[OutputField::OldBankCiphKeyNumber] = std::to_string(oldNumber);
        output[OutputField::OldBankCiphKeyVersion] = std::to_string(oldVersion);
    } else if (ciphGiven) {
        output.setBankCiphKeyChanged(false);
    }
}

void CardMain::requireBankSignKeyParameters()
{
    const BoxPtr box = getCardSecurityBox();
    if (!box->isSeccosCard()) {
        return;
    }
    const InputParameters& input = *getInputParameters();
    const std::string modulus = input.get("BankSignKeyModulus");
    const std::string exponent = input.get("BankSignKeyExponent");
    const std::string number = input.get("BankSignKeyNumber");
    const std::string version = input.get("BankSignKeyVersion");
    if (modulus.empty() || exponent.empty() || number.empty() || version.empty()) {
        SecurityApi::raise<MissingInputParameterException>(
            kSource,
            "Missing plugin parameter. All parameters 'BankSignKeyModulus', 'BankSignKeyExponent', 'BankSignKeyNumber', 'BankSignKeyVersion' must be set for SECCOS cards.");
    }
    verifyBankSignKeyOnCard(modulus, exponent, number, version);
}

void CardMain::verifyBankSignKeyOnCard(std::string modulus, std::string exponent,
                                       std::string number, std::string version)
{
    const BoxPtr box = getCardSecurityBox();
    if (!box->isSeccosCard()) {
        return;
    }
    Logger& logger = *getLogger();
    logger.info("Verifying public bank signing key for SECCOS card...");
    if (modulus.empty() || exponent.empty() || number.empty() || version.empty()) {
        logger.error("Parameters for public bank signing key incomplete.");
        return;
    }
    const int32_t keyNumber = bankKeyNumberOf(number);
    const int32_t keyVersion = bankKeyNumberOf(version);
    if (keyNumber != box->getBankSignKeyNumber() || keyVersion != box->getBankSignKeyVersion()) {
        SecurityApi::raise<SecurityApi::BankKeysNotFoundException>(kSource,
                                                                   "Bank signing key missing");
    }
    const InputParameters& input = *getInputParameters();
    std::string name = input.get("BankSignKeyName");
    if (name.empty()) {
        name = input.get("BankCode");
    }
    box->setBankSignKey(decoded(modulus), decoded(exponent), keyNumber, keyVersion, name);
    if (!box->verifyBankKeyHashValue()) {
        SecurityApi::raise<BankKeyHashValueMismatchException>(
            kSource, "Public bank keys do not match hash value on card.");
    }
}

} // namespace ZeroradaRudazazUdozar
