/*
 * Checks the bank's signing key against the card before signatures are verified with it, and
 * starts the update of the bank keys. The key comes from a key group of the update or from the
 * single BankSignKey parameter set; on both ways its four parts are required first and then go to
 * the same check. That check compares number and version with the card's, places the key in the
 * security box and lets the box compare the hash value. A mismatch leaves as an exception, which
 * reportException maps to a return code or an error page.
 */
#include "CardMain/CardMain.h"

#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Core/BankKeyHashValueMismatchException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "ModeSteps/BankKeyUpdate.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CardMain"};

SecurityApi::ByteArray decoded(const std::string& base64)
{
    // The size is passed along with the data because a decoded key is binary: a zero byte within
    // it must not end the array.
    const std::string raw = Tools::base64Decode(base64);
    return SecurityApi::ByteArray(raw.data(), static_cast<uint32_t>(raw.size()));
}

} // namespace

void CardMain::updateBankKeysIfNeeded()
{
    // A DES medium leaves before any input parameter is read, so missing key parameters raise
    // nothing there.
    const BoxPtr box = getCardSecurityBox();
    if (box->isDesMedium()) {
        return;
    }
    // The group's signing key goes to a SECCOS card and is proved against
    // the card's hash value before the signature is checked with it.
    const auto proveGroupKey = [this](const NewBankKeys& keys) {
        // The check must stand here because verifyBankSignKeyOnCard answers an empty part with a
        // log entry and a plain return; the group would then pass unproved.
        if (keys.signKeyNumber.empty() || keys.signKeyVersion.empty() ||
            keys.signKeyModulus.empty() || keys.signKeyExponent.empty()) {
            SecurityApi::raise<MissingInputParameterException>(
                kSource,
                "Missing plugin parameter. All parameters 'NewBankKeysSignKeyNumber[n]', 'NewBankKeysSignKeyVersion[n]', 'NewBankKeysSignKeyModulus[n]', 'NewBankKeysSignKeyExponent[n]' must be set for SECCOS cards.");
        }
        verifyBankSignKeyOnCard(keys.signKeyModulus, keys.signKeyExponent, keys.signKeyNumber,
                                keys.signKeyVersion);
    };
    BankKeyUpdate::Road road =
        BankKeyUpdate::chipCardRoad(box->isSeccosCard(), box->isBdbCard(), proveGroupKey,
                                    [this] { updateStatus(Msg::forId(MsgId::UpdatingBankKeys)); });
    BankKeyUpdate(*box, *getInputParameters(), *getOutputParameters(), *getLogger(),
                  std::move(road))
        .run();
}

void CardMain::requireBankSignKeyParameters()
{
    // For other cards the four parameters may be absent; they are not even read.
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
    // Asked again although requireBankSignKeyParameters has done so, since the lambda in
    // updateBankKeysIfNeeded calls this without a card check of its own.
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
    // Read as the card's bank-key update reads them: a blank, a sign or a
    // 16-bit cut never makes another key the card's. A signature group's
    // texts come here only when they equal the card's own decimal texts, so
    // a refusal always names the page's current key.
    const int32_t keyNumber = bankKeyNumberOfDigits(number, "BankSignKeyNumber", kSource);
    const int32_t keyVersion = bankKeyNumberOfDigits(version, "BankSignKeyVersion", kSource);
    // Both must agree: with number 5 and version 2 on the card, a parameter pair 5 and 3 raises
    // BankKeysNotFoundException, and the box keeps its key untouched.
    if (keyNumber != box->getBankSignKeyNumber() || keyVersion != box->getBankSignKeyVersion()) {
        SecurityApi::raise<SecurityApi::BankKeysNotFoundException>(kSource,
                                                                   "Bank signing key missing");
    }
    const InputParameters& input = *getInputParameters();
    std::string name = input.get("BankSignKeyName");
    if (name.empty()) {
        name = input.get("BankCode");
    }
    // The key has to be in the box before the hash comparison, which takes no key of its own.
    // After a mismatch it is therefore already set when the exception leaves.
    box->setBankSignKey(decoded(modulus), decoded(exponent), keyNumber, keyVersion, name);
    if (!box->verifyBankKeyHashValue()) {
        SecurityApi::raise<BankKeyHashValueMismatchException>(
            kSource, "Public bank keys do not match hash value on card.");
    }
}

} // namespace ZeroradaRudazazUdozar
