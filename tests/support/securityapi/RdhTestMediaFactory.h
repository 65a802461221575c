#pragma once

#include "Common/Media/MediaFactory.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "support/RdhKeyFileMaker.h"

#include <filesystem>
#include <memory>

namespace ZsTest {

// A MediaFactory over an RDH medium of the library and the companions that
// RdhKeyFileMaker gives it, for suites above the media (security boxes).
// Signer and signature verifier are whatever the test installs; without
// one, and for the hybrid companions and certificates, the getter raises
// NotSupportedException as a medium without that companion does.
class RdhTestMediaFactory : public SecurityApi::MediaFactory {
public:
    RdhTestMediaFactory(RdhKind kind, const std::filesystem::path& path,
                        const SecurityApi::CallBackContainer& callbacks,
                        bool relaxedPassword = false);
    ~RdhTestMediaFactory() override;

    void setSigner(std::unique_ptr<SecurityApi::Signer> signer) { signer_ = std::move(signer); }
    void setSignatureVerifier(std::unique_ptr<SecurityApi::SignatureVerifier> verifier)
    {
        verifier_ = std::move(verifier);
    }

    SecurityApi::HybridEncrypter* getHybridEncrypter() override;
    SecurityApi::HybridDecrypter* getHybridDecrypter() override;
    SecurityApi::Signer* getSigner() override;
    SecurityApi::SignatureVerifier* getSignatureVerifier() override;
    SecurityApi::SignatureCountManager* getSignatureCountManager() override;
    SecurityApi::BankManager* getBankManager() override;
    SecurityApi::KeyManager* getKeyManager() override;
    SecurityApi::Media* getMedia() override;
    SecurityApi::KeyGenerator* getKeyGenerator() override;
    SecurityApi::PublicKeyStore* getPublicKeyStore() override;
    SecurityApi::KeyStateManager* getKeyStateManager() override;
    SecurityApi::KeyInfoManager* getKeyInfoManager() override;
    SecurityApi::CertificateManager* getCertificateManager() override;

private:
    // The installed companions go before the medium they point to.
    RdhMediumWithCompanions made_;
    std::unique_ptr<SecurityApi::Signer> signer_;
    std::unique_ptr<SecurityApi::SignatureVerifier> verifier_;
};

} // namespace ZsTest
