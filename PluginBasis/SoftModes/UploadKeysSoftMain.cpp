/*
 * Builds new user keys as a PKCS#12 container and returns them with the password that opens it,
 * encrypted for the bank. The base class obtains the final step through makeLastStep, which binds
 * createUploadData to this object. That step draws random bytes, turns them into a printable
 * password, has the security box build the container under it, and fills the output parameters
 * before it reports success.
 */
#include "SoftModes/UploadKeysSoftMain.h"

#include "Common/Crypto/RandomGenerator.h"
#include "Common/Crypto/RsaEncipher.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Common/Values/RsaPublicKey.h"
#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/CertificateVerifyProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/UploadKeysSoftMain"};

constexpr uint16_t kTransportPasswordLength = 16;

using UploadKeysStep = TemplateGuiButtonCallback<UploadKeysSoftMain>;

} // namespace

// The order of the tests matters: 0x80 is masked to 0x00, raised to 0x20, and only then caught as
// a blank and made 0x21. Likewise 0x8A becomes 0x0A and then 0x2A, and 0xFF becomes 0x7F and then
// 0x7E.
SecurityApi::ByteArray transportPasswordFrom(const SecurityApi::ByteArray& randomBytes)
{
    SecurityApi::ByteArray password(randomBytes.size(), 0);
    password.setSensitive();
    for (uint32_t i = 0; i < randomBytes.size(); ++i) {
        unsigned char c = randomBytes.at(i) & 0x7F;
        if (c < 0x20) {
            c |= 0x20;
        }
        if (c == 0x20) {
            c = 0x21;
        } else if (c == 0x7F) {
            c = 0x7E;
        }
        password.at(i) = c;
    }
    return password;
}

UploadKeysSoftMain::UploadKeysSoftMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : SelfSignedKeysSoftMain(std::move(securityBoxFactory), std::move(inputParameters),
                             std::move(logger), kSource)
{
}

UploadKeysSoftMain::~UploadKeysSoftMain() = default;

GuiButtonCallbackPtr UploadKeysSoftMain::makeLastStep()
{
    return UploadKeysStep::create(this, &UploadKeysSoftMain::createUploadData);
}

void UploadKeysSoftMain::createUploadData()
{
    guarded([this] {
        SecurityApi::ByteArray random =
            SecurityApi::RandomGenerator::getSeededRandomBytes(kTransportPasswordLength);
        random.setSensitive();
        const SecurityApi::ByteArray password = transportPasswordFrom(random);
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        // The box receives a copy, as the password is needed again for the encryption below.
        const SecurityApi::ByteArray uploadData =
            box->createPkcs12UploadData(SecurityApi::ByteArray(password));
        // A box that supports bank keys supplies its stored signature key; otherwise the key comes
        // from the checked certificate.
        const SecurityApi::RsaPublicKey bankKey =
            box->isBankKeySupported() ? box->getBankSignKey().toRsaPublicKey()
                                      : CertificateVerifyProcessor::getPubKeyFromCheckedCertificate(
                                            getLogger(), getInputParameters());
        const SecurityApi::ByteArray encryptedPassword = SecurityApi::rsaEncipher(
            SecurityApi::RsaPublicKey(bankKey), password, SecurityApi::RsaPkcs1Padding);
        // Filled only after the container and the encrypted password exist, so an exception in
        // those steps leaves these fields untouched here.
        OutputParameters& out = *getOutputParameters();
        out[OutputField::CustSysID] = box->getCustSysId();
        out[OutputField::UserID] = box->getUserId();
        out[OutputField::Pkcs12UploadFile] = Tools::byteArrayToBase64(uploadData);
        out[OutputField::Pkcs12UploadSalt] = Tools::byteArrayToBase64(encryptedPassword);
        returnSuccess(transactionDescription(), Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
