#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObject.h"

#include <optional>

namespace SecurityApi {

class BankManager;
class CertificateManager;
class HybridDecrypter;
class HybridEncrypter;
class KeyGenerator;
class KeyInfoManager;
class KeyManager;
class KeyStateManager;
class Media;
class PublicKeyStore;
class SignatureCountManager;
class SignatureVerifier;
class Signer;

// Creates one medium together with its companion objects and owns them all
// for its own life time. Each getter returns a plain pointer that stays valid
// while the factory lives, or raises NotSupportedException when the medium
// kind has no such companion. Used by one thread at a time.
class MediaFactory : public HeapObject {
public:
    ~MediaFactory() override;

    virtual HybridEncrypter* getHybridEncrypter() = 0;
    virtual HybridDecrypter* getHybridDecrypter() = 0;
    virtual Signer* getSigner() = 0;
    virtual SignatureVerifier* getSignatureVerifier() = 0;
    virtual SignatureCountManager* getSignatureCountManager() = 0;
    virtual BankManager* getBankManager() = 0;
    virtual KeyManager* getKeyManager() = 0;
    virtual Media* getMedia() = 0;
    virtual KeyGenerator* getKeyGenerator() = 0;
    virtual PublicKeyStore* getPublicKeyStore() = 0;
    virtual KeyStateManager* getKeyStateManager() = 0;
    virtual KeyInfoManager* getKeyInfoManager() = 0;
    virtual CertificateManager* getCertificateManager() = 0;
    // Whether getCertificateManager delivers a manager; asked once per
    // factory. A NotSupportedException counts as no; other failures pass
    // through and leave the question open.
    virtual bool isCertificateManagerSupported();

protected:
    MediaFactory() = default;

    // The container a factory gives its medium: the callbacks as handed in,
    // with the factory as their context when they came without one.
    CallBackContainer withFactoryContext(CallBackContainer callbacks);

private:
    std::optional<bool> certificateManagerSupported_;
};

} // namespace SecurityApi
