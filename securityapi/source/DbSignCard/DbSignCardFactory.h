#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "DbSignCard/DbSignTransportPinSource.h"

#include <memory>

namespace SecurityApi {

class DbSignCard;
class DbSignKeyManager;
class DbSignPublicKeyStore;
class DbSignSigner;

// A DbSign card in a reader with its signer, key manager and public key
// store, which point to the card and are destroyed before it. Making the
// factory sends no command. Callbacks without a context get the factory as
// theirs. Every other companion is refused (NotSupportedException 208
// naming the getter).
class DbSignCardFactory : public MediaFactory {
public:
    // The transport-PIN source is the deployment's; without it the card
    // cannot replace its transport PIN.
    DbSignCardFactory(HeapObjectPtr<AbstractCardReader> reader, CallBackContainer callbacks,
                      DbSignTransportPinSource transportPinSource = {});
    ~DbSignCardFactory() override;

    DbSignCardFactory(const DbSignCardFactory&) = delete;
    DbSignCardFactory& operator=(const DbSignCardFactory&) = delete;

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

    DbSignCard* getCard() const noexcept { return card_.get(); }

private:
    void release() noexcept;

    std::unique_ptr<DbSignCard> card_;
    std::unique_ptr<DbSignKeyManager> keyManager_;
    std::unique_ptr<DbSignSigner> signer_;
    std::unique_ptr<DbSignPublicKeyStore> publicKeyStore_;
};

} // namespace SecurityApi
