/*
 * Holds the parts of the shared RDH factory that need a fixed order or a refusal: teardown, the
 * missing certificate manager and the callback context.
 */
#include "RdhDisk/RdhDiskFactory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFactory"};
}

RdhDiskFactory::~RdhDiskFactory()
{
    // Companions hold a plain pointer to the medium, so medium_ goes last; the order is the exact
    // reverse of the member declarations.
    signatureVerifier_.reset();
    hybridDecrypter_.reset();
    keyStateManager_.reset();
    keyGenerator_.reset();
    publicKeyStore_.reset();
    keyInfoManager_.reset();
    signatureCountManager_.reset();
    signer_.reset();
    hybridEncrypter_.reset();
    keyManager_.reset();
    bankManager_.reset();
    medium_.reset();
}

CertificateManager* RdhDiskFactory::getCertificateManager()
{
    raise<NotSupportedException>(kSource, MessageId::CertificateManagerNotSupportedMedium);
}

void RdhDiskFactory::takeContext(CallBackContainer& callbacks)
{
    if (callbacks.getContext() == nullptr) {
        callbacks.setContext(this);
    }
}

} // namespace SecurityApi
