/*
 * Checks the bank data of an init page and then writes it to the opened medium.
 * checkInitParameters has to run first: it demands the parameters, has certificates turned into
 * modulus and exponent, and refuses unsound keys. writeInitDataToMedium relies on that and reads
 * the same input parameters without checking them again. It ends by handing the user's public keys
 * from the box to the outputs.
 */
#include "ModeSteps/InitParameters.h"

#include "Common/Exceptions/Raise.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/MissingInputParameterException.h"
#include "Core/PluginMain.h"
#include "Core/Tools.h"
#include "ModeSteps/BankKeyUpdate.h"
#include "Signing/SignProcessor.h"

#include <cstdint>
#include <limits>
#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/InitParameters"};

constexpr int32_t kCommunicationServiceTcpIp = 2;

// Only the rules of every RSA key: the medium itself refuses a modulus of a
// length it cannot hold.
constexpr BankKeyUpdate::ModulusBounds kAnyModulus{1, std::numeric_limits<uint32_t>::max()};

[[noreturn]] void raiseMissing(const std::string& text)
{
    SecurityApi::raise<MissingInputParameterException>(kSource, text);
}

void refuseUnsoundKey(const InputParameters& input, const char* prefix)
{
    const std::string modulus = std::string(prefix) + "Modulus";
    const std::string exponent = std::string(prefix) + "Exponent";
    // With these bounds any length passes, so what remains is an odd modulus and an odd exponent
    // from 3 up that is below it. A modulus of 15 with exponent 3 would do.
    if (!isSoundBankKey(input.get(modulus), input.get(exponent), kAnyModulus)) {
        SecurityApi::raise<InvalidInputParameterFormatException>(
            kSource, "Plugin parameters '" + modulus + "' and '" + exponent +
                         "' are no valid RSA public key.");
    }
}

} // namespace

void checkInitParameters(PluginMain& main)
{
    for (const char* name : {"CountryCode", "BankCode", "CommunicationAddress", "UserID",
                             "BankSignKeyNumber", "BankSignKeyVersion"}) {
        // Called only for its refusal of a missing parameter; the value is fetched again when it
        // is written.
        main.getRequiredParameter(name);
    }
    const InputParameters& input = *main.getInputParameters();
    // A certificate stands for both modulus and exponent, so with one present neither is asked
    // for.
    const bool signCertificate = !input.get("BankSignKeyCertificate").empty();
    if (input.get("BankSignKeyModulus").empty() && !signCertificate) {
        raiseMissing("Missing plugin parameter 'BankSignKeyModulus' or 'BankSignKeyCertificate'");
    }
    if (input.get("BankSignKeyExponent").empty() && !signCertificate) {
        raiseMissing("Missing plugin parameter 'BankSignKeyExponent' or 'BankSignKeyCertificate'");
    }
    if (input.get("BankCiphKeyCertificate").empty()) {
        // Counts the empty ones among four: 0 is a complete cipher key and 4 is none at all. A
        // page that sets only the number gives 3 and is refused.
        int empty = 0;
        for (const char* name : {"BankCiphKeyNumber", "BankCiphKeyVersion", "BankCiphKeyModulus",
                                 "BankCiphKeyExponent"}) {
            empty += input.get(name).empty() ? 1 : 0;
        }
        if (empty != 0 && empty != 4) {
            raiseMissing(
                "Missing plugin parameter. All or none of the the parameters 'BankCiphKeyModulus', 'BankCiphKeyExponent', 'BankCiphKeyNumber', 'BankCiphKeyVersion' must be set.");
        }
    } else if (input.get("BankCiphKeyNumber").empty() || input.get("BankCiphKeyVersion").empty()) {
        // A certificate supplies modulus and exponent but not the number and version, so these two
        // are still required.
        raiseMissing(
            "Missing plugin parameter. All or none of the the parameters 'BankCiphKeyCertificate', 'BankCiphKeyNumber', 'BankCiphKeyVersion' must be set.");
    }
    // Has to come after the presence checks, which look at what the page itself set, and before
    // the soundness checks, which need the modulus and exponent taken from the certificates.
    main.fillBankKeysFromCertificates();
    refuseUnsoundKey(input, "BankSignKey");
    // Looks at the modulus after the certificates were read, so a cipher key that came as a
    // certificate is checked too. A page without a cipher key skips this.
    if (!input.get("BankCiphKeyModulus").empty()) {
        refuseUnsoundKey(input, "BankCiphKey");
    }
}

void writeInitDataToMedium(PluginMain& main, const SecurityApi::HeapObjectPtr<BaseSecurityBox>& box,
                           InitMediumVariant variant)
{
    const InputParameters& input = *main.getInputParameters();
    box->setUserId(input.get("UserID"));
    box->setCustSysId(input.get("CustSysID"));
    box->setCommunicationAddress(input.get("CommunicationAddress"));
    box->setCommunicationAddressAddOn("");
    box->setCommunicationService(kCommunicationServiceTcpIp);

    const std::string bankCode = input.get("BankCode");
    // A key without a name of its own is stored under the bank code; the cipher key follows the
    // same rule.
    const std::string signName =
        input.get("BankSignKeyName").empty() ? bankCode : input.get("BankSignKeyName");
    const std::string ciphName =
        input.get("BankCiphKeyName").empty() ? bankCode : input.get("BankCiphKeyName");
    // Decoded once and kept, because the signing key may be written a second time as the cipher
    // key.
    const SecurityApi::ByteArray signModulus =
        Tools::base64ToByteArray(input.get("BankSignKeyModulus"));
    const SecurityApi::ByteArray signExponent =
        Tools::base64ToByteArray(input.get("BankSignKeyExponent"));
    // The same reading as on the key-file road of BankKeyUpdate, so a later comparison there sees
    // equal numbers: "007" is stored as 7 and read as 7 again.
    const int32_t signNumber = bankKeyNumberOf(input.get("BankSignKeyNumber"));
    const int32_t signVersion = bankKeyNumberOf(input.get("BankSignKeyVersion"));
    box->setBankSignKey(signModulus, signExponent, signNumber, signVersion, signName);
    // The check lets through all four cipher-key parameters or none.
    if (!input.get("BankCiphKeyModulus").empty()) {
        box->setBankCiphKey(Tools::base64ToByteArray(input.get("BankCiphKeyModulus")),
                            Tools::base64ToByteArray(input.get("BankCiphKeyExponent")),
                            bankKeyNumberOf(input.get("BankCiphKeyNumber")),
                            bankKeyNumberOf(input.get("BankCiphKeyVersion")), ciphName);
    } else {
        main.getLogger()->info(
            "At least one of BankCiphKeyModulus, BankCiphKeyExponent, BankCiphKeyNumber and BankCiphKeyVersion not defined. Using BankSignKeyModulus, BankSignKeyExponent, BankSignKeyNumber and BankSignKeyVersion instead.");
        box->setBankCiphKey(signModulus, signExponent, signNumber, signVersion, signName);
    }

    if (variant == InitMediumVariant::KeyFile) {
        // The results of the getPublicUser calls are dropped in both branches, so they are there
        // for what they do in the box and are not dead code. Keep the order of each branch.
        // deactivateUserKeys comes last in both, after the user keys have been read.
        box->activateBankSignKey();
        box->activateBankCiphKey();
        box->getPublicUserSignKeyModulus();
        box->getPublicUserCiphKeyModulus();
        box->deactivateUserKeys();
    } else {
        box->getPublicUserSignKey();
        box->getPublicUserCiphKey();
        box->updateUserKeyInfoFromSecurityMethod();
        // Only after the user-key information has been set, the reverse of the key-file branch,
        // where the bank keys come first.
        box->activateBankSignKey();
        box->activateBankCiphKey();
        box->deactivateUserKeys();
    }
    // Runs last, when bank keys and user keys are in their final state. An exception from any step
    // above means that the outputs get no user keys.
    SignProcessor::addUserKeysFromSecurityBox(main.getLogger(), main.getInputParameters(),
                                              main.getOutputParameters(), box, true, false);
}

} // namespace ZeroradaRudazazUdozar
