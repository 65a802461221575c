#pragma once

#include "SoftModes/SelfSignedKeysSoftMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "changekey2" of the EBICS key-file type: has the box give the user of
// an RDH-2 file new keys with self-signed certificates (the file becomes a
// four-store PKCS#12 file under the same password), signs the order data of
// the request with it and posts the new public keys.
class ChangeKey2SoftMain : public SelfSignedKeysSoftMain {
public:
    ChangeKey2SoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                       SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                       SecurityApi::HeapObjectPtr<Logger> logger);
    ~ChangeKey2SoftMain() override;

    // The last step: new keys, the signature and the end of the run.
    void createSelfSignedKeys();

protected:
    GuiButtonCallbackPtr makeLastStep() override;
};

} // namespace ZeroradaRudazazUdozar
