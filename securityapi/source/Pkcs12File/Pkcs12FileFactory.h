/*
 * Declares the media factory that owns one PKCS#12 medium and the objects operating on it. Callers
 * see only the base interfaces, while the concrete types are just forward declared here. The
 * lifetime of everything handed out is tied to the factory.
 */
#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>
#include <memory>
#include <string>

namespace SecurityApi {

// Forward declarations are enough for unique_ptr members as long as the constructor and destructor
// are defined where the types are complete. Code that includes this header does not pull in the
// companions' headers.
class Pkcs12File;
class Pkcs12FileBankManager;
class Pkcs12FileCertificateManager;
class Pkcs12FileHybridEncrypter;
class Pkcs12FileKeyGenerator;
class Pkcs12FileKeyInfoManager;
class Pkcs12FileKeyManager;
class Pkcs12FileKeyStateManager;
class Pkcs12FilePublicKeyStore;
class Pkcs12FileSignatureCountManager;
class Pkcs12FileSignatureVerifier;
class Pkcs12FileSigner;

// A single-store PKCS#12 medium with its companions. There is no message-key
// decryption on this medium.
class Pkcs12FileFactory : public MediaFactory {
public:
    // Builds the medium and all companions, so an exception from any of them means there is no
    // factory. The key lengths go to the medium and to the key generator.
    Pkcs12FileFactory(const DiskFile& diskFile, const CallBackContainer& callBackContainer,
                      const std::string& issuerName, const std::string& issuerEmail,
                      const Pkcs12RsaPrivateKey& issuerKey, uint16_t signKeyLength,
                      uint16_t digSignKeyLength, const std::string& userName,
                      const std::string& userEmail);
    // A copy could not share the members, as each has a single owner, and its companions would
    // need a medium of their own.
    Pkcs12FileFactory(const Pkcs12FileFactory&) = delete;
    Pkcs12FileFactory& operator=(const Pkcs12FileFactory&) = delete;
    ~Pkcs12FileFactory() override;

    // The getters return borrowed pointers that stay the same for the factory's whole life.
    HybridEncrypter* getHybridEncrypter() override;
    // NotSupportedException, always.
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
    // Declared so that they go in the reverse order: the companions before
    // the medium they point to.
    std::unique_ptr<Pkcs12File> medium_;
    // New companions belong below the medium too. One declared above it would outlive the medium
    // and be left with a dangling pointer.
    std::unique_ptr<Pkcs12FileBankManager> bankManager_;
    std::unique_ptr<Pkcs12FileKeyManager> keyManager_;
    std::unique_ptr<Pkcs12FileHybridEncrypter> hybridEncrypter_;
    std::unique_ptr<Pkcs12FileSigner> signer_;
    std::unique_ptr<Pkcs12FileSignatureCountManager> signatureCountManager_;
    std::unique_ptr<Pkcs12FileKeyInfoManager> keyInfoManager_;
    std::unique_ptr<Pkcs12FilePublicKeyStore> publicKeyStore_;
    std::unique_ptr<Pkcs12FileKeyGenerator> keyGenerator_;
    std::unique_ptr<Pkcs12FileKeyStateManager> keyStateManager_;
    std::unique_ptr<Pkcs12FileSignatureVerifier> signatureVerifier_;
    std::unique_ptr<Pkcs12FileCertificateManager> certificateManager_;
};

} // namespace SecurityApi
