#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <memory>

namespace SecurityApi {

class DesCardBankManager;
class DesCardKeyManager;
class DesCardSignatureCountManager;
class DesTyp1Card;
class DesTyp1HybridDecrypter;
class DesTyp1HybridEncrypter;
class DesTyp1KeyInfoManager;
class DesTyp1SignatureVerifier;
class DesTyp1Signer;

// A DES type-1 card in a reader with its eight companions, which point to
// the card and are destroyed before it. Making the factory sends no
// command: the card is started afterwards. Callbacks without a context get
// the factory as theirs. The card has no key generation, public key store,
// key states or certificates (NotSupportedException 264, 372, 282, 81).
class DesTyp1CardFactory : public MediaFactory {
public:
    DesTyp1CardFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks);
    ~DesTyp1CardFactory() override;

    DesTyp1CardFactory(const DesTyp1CardFactory&) = delete;
    DesTyp1CardFactory& operator=(const DesTyp1CardFactory&) = delete;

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

private:
    void release() noexcept;

    std::unique_ptr<DesTyp1Card> card_;
    std::unique_ptr<DesTyp1KeyInfoManager> keyInfoManager_;
    std::unique_ptr<DesTyp1HybridDecrypter> hybridDecrypter_;
    std::unique_ptr<DesTyp1HybridEncrypter> hybridEncrypter_;
    std::unique_ptr<DesTyp1SignatureVerifier> signatureVerifier_;
    std::unique_ptr<DesTyp1Signer> signer_;
    std::unique_ptr<DesCardSignatureCountManager> signatureCountManager_;
    std::unique_ptr<DesCardBankManager> bankManager_;
    std::unique_ptr<DesCardKeyManager> keyManager_;
};

} // namespace SecurityApi
