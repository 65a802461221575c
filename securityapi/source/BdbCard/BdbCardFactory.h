#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <memory>

namespace SecurityApi {

class BdbCard;
class BdbCardBankManager;
class BdbCardHybridDecrypter;
class BdbCardHybridEncrypter;
class BdbCardKeyGenerator;
class BdbCardKeyInfoManager;
class BdbCardKeyManager;
class BdbCardKeyStateManager;
class BdbCardPublicKeyStore;
class BdbCardSignatureCountManager;
class BdbCardSignatureVerifier;
class BdbCardSigner;

// A BDB card in a reader with its eleven companions. Making the factory
// sends no command: the card is started afterwards. Callbacks without a
// context get the factory as theirs. The companions point to the card, so
// they go before it. The card has no certificates (NotSupportedException
// 81).
class BdbCardFactory : public MediaFactory {
public:
    // `generateKeys` non-zero: a bank access added gets its user keys made
    // on the chip. The non-standard terminal code is the deployment's
    // setting (empty: none).
    BdbCardFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks,
                   int32_t generateKeys, int32_t terminalCodeFlags,
                   const ByteArray& nonStandardTerminalCode = ByteArray());
    ~BdbCardFactory() override;

    BdbCardFactory(const BdbCardFactory&) = delete;
    BdbCardFactory& operator=(const BdbCardFactory&) = delete;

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

    BdbCard* getBdbCard() const noexcept { return card_.get(); }

private:
    void release() noexcept;

    std::unique_ptr<BdbCard> card_;
    std::unique_ptr<BdbCardHybridEncrypter> hybridEncrypter_;
    std::unique_ptr<BdbCardHybridDecrypter> hybridDecrypter_;
    std::unique_ptr<BdbCardBankManager> bankManager_;
    std::unique_ptr<BdbCardKeyManager> keyManager_;
    std::unique_ptr<BdbCardKeyStateManager> keyStateManager_;
    std::unique_ptr<BdbCardKeyInfoManager> keyInfoManager_;
    std::unique_ptr<BdbCardPublicKeyStore> publicKeyStore_;
    std::unique_ptr<BdbCardKeyGenerator> keyGenerator_;
    std::unique_ptr<BdbCardSignatureCountManager> signatureCountManager_;
    std::unique_ptr<BdbCardSigner> signer_;
    std::unique_ptr<BdbCardSignatureVerifier> signatureVerifier_;
};

} // namespace SecurityApi
