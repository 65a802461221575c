/*
 * Builds a PKCS#12 medium and the companion objects that work on it, and hands them out through
 * the general media interfaces. The constructor creates everything at once, so the getters do no
 * work and return the same object on each call. All companions hold the same raw pointer to the
 * medium and so share its state: what one of them changes there is seen by the others.
 */
#include "Pkcs12File/Pkcs12FileFactory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12FileBankManager.h"
#include "Pkcs12File/Pkcs12FileCertificateManager.h"
#include "Pkcs12File/Pkcs12FileHybridEncrypter.h"
#include "Pkcs12File/Pkcs12FileKeyGenerator.h"
#include "Pkcs12File/Pkcs12FileKeyInfoManager.h"
#include "Pkcs12File/Pkcs12FileKeyManager.h"
#include "Pkcs12File/Pkcs12FileKeyStateManager.h"
#include "Pkcs12File/Pkcs12FilePublicKeyStore.h"
#include "Pkcs12File/Pkcs12FileSignatureCountManager.h"
#include "Pkcs12File/Pkcs12FileSignatureVerifier.h"
#include "Pkcs12File/Pkcs12FileSigner.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileFactory"};

} // namespace

Pkcs12FileFactory::Pkcs12FileFactory(const DiskFile& diskFile,
                                     const CallBackContainer& callBackContainer,
                                     const std::string& issuerName, const std::string& issuerEmail,
                                     const Pkcs12RsaPrivateKey& issuerKey, uint16_t signKeyLength,
                                     uint16_t digSignKeyLength, const std::string& userName,
                                     const std::string& userEmail)
{
    // Must come first, since every companion below is given a pointer to it. If a later step
    // throws, the members built so far are released by their own destructors.
    medium_ = std::make_unique<Pkcs12File>(diskFile, withFactoryContext(callBackContainer),
                                           issuerName, issuerEmail, issuerKey, signKeyLength,
                                           digSignKeyLength, userName, userEmail);
    // A plain view of the object. Ownership stays with medium_, which must not be reset or
    // replaced while the companions exist.
    Pkcs12File* medium = medium_.get();
    keyManager_ = std::make_unique<Pkcs12FileKeyManager>(medium);
    keyInfoManager_ = std::make_unique<Pkcs12FileKeyInfoManager>(medium);
    // Gets the same two key lengths as the medium, so a change to how they are passed has to be
    // made in both places.
    keyGenerator_ =
        std::make_unique<Pkcs12FileKeyGenerator>(medium, signKeyLength, digSignKeyLength);
    publicKeyStore_ = std::make_unique<Pkcs12FilePublicKeyStore>(medium);
    keyStateManager_ = std::make_unique<Pkcs12FileKeyStateManager>(medium);
    signer_ = std::make_unique<Pkcs12FileSigner>(medium, 0);
    signatureVerifier_ = std::make_unique<Pkcs12FileSignatureVerifier>(medium);
    signatureCountManager_ = std::make_unique<Pkcs12FileSignatureCountManager>(medium);
    bankManager_ = std::make_unique<Pkcs12FileBankManager>(medium);
    hybridEncrypter_ = std::make_unique<Pkcs12FileHybridEncrypter>(medium);
    certificateManager_ = std::make_unique<Pkcs12FileCertificateManager>(medium);
}

// Defined here and not in the header, because destroying the unique_ptr members needs the complete
// companion types, which only this file includes.
Pkcs12FileFactory::~Pkcs12FileFactory() = default;

// As with the other getters, the factory keeps ownership. The pointer must not be deleted and is
// valid only as long as the factory lives.
HybridEncrypter* Pkcs12FileFactory::getHybridEncrypter()
{
    return hybridEncrypter_.get();
}

HybridDecrypter* Pkcs12FileFactory::getHybridDecrypter()
{
    // raise throws, so no return value is needed. Callers have to expect the exception, not a null
    // pointer.
    raise<NotSupportedException>(kSource, "HybridDecrypter is not supported by PKCS12 files.");
}

Signer* Pkcs12FileFactory::getSigner()
{
    return signer_.get();
}

SignatureVerifier* Pkcs12FileFactory::getSignatureVerifier()
{
    return signatureVerifier_.get();
}

SignatureCountManager* Pkcs12FileFactory::getSignatureCountManager()
{
    return signatureCountManager_.get();
}

BankManager* Pkcs12FileFactory::getBankManager()
{
    return bankManager_.get();
}

KeyManager* Pkcs12FileFactory::getKeyManager()
{
    return keyManager_.get();
}

Media* Pkcs12FileFactory::getMedia()
{
    return medium_.get();
}

KeyGenerator* Pkcs12FileFactory::getKeyGenerator()
{
    return keyGenerator_.get();
}

PublicKeyStore* Pkcs12FileFactory::getPublicKeyStore()
{
    return publicKeyStore_.get();
}

KeyStateManager* Pkcs12FileFactory::getKeyStateManager()
{
    return keyStateManager_.get();
}

KeyInfoManager* Pkcs12FileFactory::getKeyInfoManager()
{
    return keyInfoManager_.get();
}

CertificateManager* Pkcs12FileFactory::getCertificateManager()
{
    return certificateManager_.get();
}

} // namespace SecurityApi
