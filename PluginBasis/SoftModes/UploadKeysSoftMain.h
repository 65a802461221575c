#pragma once

#include "Common/Values/ByteArray.h"
#include "SoftModes/SelfSignedKeysSoftMain.h"

namespace ZeroradaRudazazUdozar {

// Mode "uploadkeys" of the EBICS key-file type: has the box build new user
// keys with self-signed certificates as PKCS#12 upload data under a random
// transport password, encrypts that password with the bank's public key
// and posts both. The transport password never leaves the last step in the
// clear.
class UploadKeysSoftMain : public SelfSignedKeysSoftMain {
public:
    UploadKeysSoftMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                       SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                       SecurityApi::HeapObjectPtr<Logger> logger);
    ~UploadKeysSoftMain() override;

    // The last step: upload data, encrypted transport password and the end
    // of the run.
    void createUploadData();

protected:
    GuiButtonCallbackPtr makeLastStep() override;
};

// The transport password made from random bytes, one printable ASCII
// character (0x21 to 0x7E) per byte, in a sensitive array: the low seven
// bits, control characters moved up by 0x20, the blank as 0x21 and DEL as
// 0x7E. Printable, so the bank can use it as a text password once it has
// decrypted it.
SecurityApi::ByteArray transportPasswordFrom(const SecurityApi::ByteArray& randomBytes);

} // namespace ZeroradaRudazazUdozar
