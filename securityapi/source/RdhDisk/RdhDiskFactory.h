#pragma once

#include "Common/Media/BankManager.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/HybridDecrypter.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "RdhDisk/KeyFileDisk.h"

#include <memory>

namespace SecurityApi {

// What the factories of the RDH key-file media share: they own the medium
// and its eleven companions, hand them out by their interfaces and destroy
// the companions before the medium they point to. The medium is made but
// not started, so a factory for a missing file is made without complaint.
// Key files have no certificate manager.
class RdhDiskFactory : public MediaFactory {
public:
    ~RdhDiskFactory() override;

    HybridEncrypter* getHybridEncrypter() override { return hybridEncrypter_.get(); }
    HybridDecrypter* getHybridDecrypter() override { return hybridDecrypter_.get(); }
    Signer* getSigner() override { return signer_.get(); }
    SignatureVerifier* getSignatureVerifier() override { return signatureVerifier_.get(); }
    SignatureCountManager* getSignatureCountManager() override
    {
        return signatureCountManager_.get();
    }
    BankManager* getBankManager() override { return bankManager_.get(); }
    KeyManager* getKeyManager() override { return keyManager_.get(); }
    Media* getMedia() override { return medium_.get(); }
    KeyGenerator* getKeyGenerator() override { return keyGenerator_.get(); }
    PublicKeyStore* getPublicKeyStore() override { return publicKeyStore_.get(); }
    KeyStateManager* getKeyStateManager() override { return keyStateManager_.get(); }
    KeyInfoManager* getKeyInfoManager() override { return keyInfoManager_.get(); }
    // NotSupportedException 81.
    CertificateManager* getCertificateManager() override;

protected:
    RdhDiskFactory() = default;

    // Makes the factory the context of the caller's callbacks unless they
    // already have one, so that a second factory on the same callbacks
    // leaves the first one's context in place.
    void takeContext(CallBackContainer& callbacks);

    std::unique_ptr<KeyFileDisk> medium_;
    std::unique_ptr<BankManager> bankManager_;
    std::unique_ptr<KeyManager> keyManager_;
    std::unique_ptr<HybridEncrypter> hybridEncrypter_;
    std::unique_ptr<Signer> signer_;
    std::unique_ptr<SignatureCountManager> signatureCountManager_;
    std::unique_ptr<KeyInfoManager> keyInfoManager_;
    std::unique_ptr<KeyGenerator> keyGenerator_;
    std::unique_ptr<PublicKeyStore> publicKeyStore_;
    std::unique_ptr<KeyStateManager> keyStateManager_;
    std::unique_ptr<SignatureVerifier> signatureVerifier_;
    std::unique_ptr<HybridDecrypter> hybridDecrypter_;
};

} // namespace SecurityApi
