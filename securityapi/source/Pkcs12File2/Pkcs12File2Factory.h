#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>
#include <memory>
#include <string>

namespace SecurityApi {

class Pkcs12File2;
class Pkcs12File2CertificateManager;
class Pkcs12File2KeyGenerator;
class Pkcs12File2KeyInfoManager;
class Pkcs12File2KeyManager;
class Pkcs12File2KeyStateManager;
class Pkcs12File2PublicKeyStore;
class Pkcs12File2Signer;
class Pkcs12FileBankManager;
class Pkcs12FileHybridEncrypter;
class Pkcs12FileSignatureVerifier;

// A four-store PKCS#12 medium with its companions; no signature counter and
// no message-key decryption.
class Pkcs12File2Factory : public MediaFactory {
public:
    // ParameterException when the issuer name could not be found again in
    // the friendly names the medium writes (see isReadableIssuerName).
    Pkcs12File2Factory(const DiskFile& diskFile, const CallBackContainer& callBackContainer,
                       const std::string& issuerName, const std::string& issuerEmail,
                       const Pkcs12RsaPrivateKey& issuerKey, uint16_t signKeyLength,
                       uint16_t digSignKeyLength, const std::string& userName,
                       const std::string& userEmail);
    Pkcs12File2Factory(const Pkcs12File2Factory&) = delete;
    Pkcs12File2Factory& operator=(const Pkcs12File2Factory&) = delete;
    ~Pkcs12File2Factory() override;

    // False for a name with a blank at an end, two blanks in a row or a word
    // of the form n/v/s and a number: the reader takes those apart, so the
    // medium's files would never open again.
    static bool isReadableIssuerName(const std::string& issuerName);

    HybridEncrypter* getHybridEncrypter() override;
    // NotSupportedException "HybridDecrypter not supported", always.
    HybridDecrypter* getHybridDecrypter() override;
    Signer* getSigner() override;
    SignatureVerifier* getSignatureVerifier() override;
    // NotSupportedException "SignatureCount not supported", always.
    SignatureCountManager* getSignatureCountManager() override;
    BankManager* getBankManager() override;
    KeyManager* getKeyManager() override;
    Media* getMedia() override;
    KeyGenerator* getKeyGenerator() override;
    PublicKeyStore* getPublicKeyStore() override;
    KeyStateManager* getKeyStateManager() override;
    KeyInfoManager* getKeyInfoManager() override;
    CertificateManager* getCertificateManager() override;

    Pkcs12File2* medium() const noexcept { return medium_.get(); }

private:
    // Declared so that they go in the reverse order: the companions before
    // the medium they point to.
    std::unique_ptr<Pkcs12File2> medium_;
    std::unique_ptr<Pkcs12FileBankManager> bankManager_;
    std::unique_ptr<Pkcs12File2KeyManager> keyManager_;
    std::unique_ptr<Pkcs12FileHybridEncrypter> hybridEncrypter_;
    std::unique_ptr<Pkcs12File2Signer> signer_;
    std::unique_ptr<Pkcs12File2KeyInfoManager> keyInfoManager_;
    std::unique_ptr<Pkcs12File2PublicKeyStore> publicKeyStore_;
    std::unique_ptr<Pkcs12File2KeyGenerator> keyGenerator_;
    std::unique_ptr<Pkcs12File2KeyStateManager> keyStateManager_;
    std::unique_ptr<Pkcs12FileSignatureVerifier> signatureVerifier_;
    std::unique_ptr<Pkcs12File2CertificateManager> certificateManager_;
};

} // namespace SecurityApi
