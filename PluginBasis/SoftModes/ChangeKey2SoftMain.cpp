/*
 * Supplies the closing step of a key-change run whose earlier steps come from the base class.
 * makeLastStep wraps createSelfSignedKeys in a callback, and that step has the box generate new
 * keys, signs with them, puts the signature, the public keys and the identifiers into the output
 * parameters and reports success.
 */
#include "SoftModes/ChangeKey2SoftMain.h"

#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/SignProcessor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SoftModes/ChangeKey2SoftMain"};

using ChangeKey2Step = TemplateGuiButtonCallback<ChangeKey2SoftMain>;

} // namespace

ChangeKey2SoftMain::ChangeKey2SoftMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : SelfSignedKeysSoftMain(std::move(securityBoxFactory), std::move(inputParameters),
                             std::move(logger), kSource)
{
}

ChangeKey2SoftMain::~ChangeKey2SoftMain() = default;

GuiButtonCallbackPtr ChangeKey2SoftMain::makeLastStep()
{
    return ChangeKey2Step::create(this, &ChangeKey2SoftMain::createSelfSignedKeys);
}

void ChangeKey2SoftMain::createSelfSignedKeys()
{
    guarded([this] {
        const SecurityApi::HeapObjectPtr<BaseSecurityBox> box = getKeyFileSecurityBox();
        box->generateSelfSignedUserKeys();
        // The flag only picks the signing adapter. Either kind is built on the box whose keys have
        // just been generated, so the generation has to stay ahead of it.
        const auto adapter = hasModeFlag("CreateDigitalSignature")
                                 ? SignProcessor::makeDigSigningAdapter(box)
                                 : SignProcessor::makeAutSigningAdapter(box);
        SignProcessor::computeSignatureData(getLogger(), getInputParameters(),
                                            getOutputParameters(), box, adapter);
        SignProcessor::addNewUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                     getOutputParameters(), box);
        // The output parameters are complete before returnSuccess is called; an exception in the
        // signing or in the key output leaves the lambda earlier, so no success is reported for a
        // half-done run.
        OutputParameters& out = *getOutputParameters();
        out[OutputField::SignatureTimestamp] = Tools::getTimestamp();
        out[OutputField::CustSysID] = box->getCustSysId();
        out[OutputField::UserID] = box->getUserId();
        returnSuccess(transactionDescription(), Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
