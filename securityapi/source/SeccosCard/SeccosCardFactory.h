#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <functional>
#include <memory>
#include <string>

namespace SecurityApi {

class SeccosBankManager;
class SeccosCard;
class SeccosCertificateManager;
class SeccosHybridDecrypter;
class SeccosHybridEncrypter;
class SeccosKeyGenerator;
class SeccosKeyInfoManager;
class SeccosKeyManager;
class SeccosKeyStateManager;
class SeccosPublicKeyStore;
class SeccosSignatureCountManager;
class SeccosSignatureVerifier;
class SeccosSigner;

// A SECCOS signature card in a reader with its twelve companions, which
// point to the card and to each other and are destroyed before the card.
// Making the factory sends no command: the card is started afterwards.
// Callbacks without a context get the factory as theirs.
class SeccosCardFactory : public MediaFactory {
public:
    SeccosCardFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks,
                      bool dfBanking20Permitted, std::string cardPinPrompt,
                      std::string signaturePinPrompt, std::string tanPinPrompt,
                      std::string cardPukPrompt, std::string signaturePukPrompt);
    ~SeccosCardFactory() override;

    SeccosCardFactory(const SeccosCardFactory&) = delete;
    SeccosCardFactory& operator=(const SeccosCardFactory&) = delete;

    HybridEncrypter* getHybridEncrypter() override;
    HybridDecrypter* getHybridDecrypter() override;
    Signer* getSigner() override;
    SignatureVerifier* getSignatureVerifier() override;
    SignatureCountManager* getSignatureCountManager() override;
    BankManager* getBankManager() override;
    KeyManager* getKeyManager() override;
    Media* getMedia() override;
    KeyGenerator* getKeyGenerator() override;
    PublicKeyStore* getPublicKeyStore() override;
    KeyStateManager* getKeyStateManager() override;
    KeyInfoManager* getKeyInfoManager() override;
    CertificateManager* getCertificateManager() override;

protected:
    // Called before each of the thirteen steps of the construction with its
    // number from 1 (the card) to 13 (the hybrid decrypter); what it throws
    // ends the construction as a failing step would, releasing what the
    // earlier steps made.
    using StepObserver = std::function<void(int step)>;

    SeccosCardFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks,
                      bool dfBanking20Permitted, std::string cardPinPrompt,
                      std::string signaturePinPrompt, std::string tanPinPrompt,
                      std::string cardPukPrompt, std::string signaturePukPrompt,
                      const StepObserver& beforeStep);

private:
    // Destroys what exists, the companions in their fixed order and the
    // card last.
    void release() noexcept;

    std::unique_ptr<SeccosCard> card_;
    std::unique_ptr<SeccosBankManager> bankManager_;
    std::unique_ptr<SeccosKeyManager> keyManager_;
    std::unique_ptr<SeccosHybridEncrypter> hybridEncrypter_;
    std::unique_ptr<SeccosSigner> signer_;
    std::unique_ptr<SeccosSignatureCountManager> signatureCountManager_;
    std::unique_ptr<SeccosKeyInfoManager> keyInfoManager_;
    std::unique_ptr<SeccosKeyGenerator> keyGenerator_;
    std::unique_ptr<SeccosPublicKeyStore> publicKeyStore_;
    std::unique_ptr<SeccosKeyStateManager> keyStateManager_;
    std::unique_ptr<SeccosCertificateManager> certificateManager_;
    std::unique_ptr<SeccosSignatureVerifier> signatureVerifier_;
    std::unique_ptr<SeccosHybridDecrypter> hybridDecrypter_;
};

} // namespace SecurityApi
