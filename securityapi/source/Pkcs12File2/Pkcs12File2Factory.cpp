/*
 * Builds one PKCS#12 medium and the companion objects that work on it, and hands them out through
 * the getters. The issuer name is checked first, then the medium is made, then each companion gets
 * the same raw pointer to it. All of them therefore share the medium's state, and what one changes
 * there the others see. The factory owns everything it returns.
 */
#include "Pkcs12File2/Pkcs12File2Factory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Pkcs12File/Pkcs12FileBankManager.h"
#include "Pkcs12File/Pkcs12FileHybridEncrypter.h"
#include "Pkcs12File/Pkcs12FileSignatureVerifier.h"
#include "Pkcs12File2/Pkcs12File2.h"
#include "Pkcs12File2/Pkcs12File2CertificateManager.h"
#include "Pkcs12File2/Pkcs12File2KeyGenerator.h"
#include "Pkcs12File2/Pkcs12File2KeyInfoManager.h"
#include "Pkcs12File2/Pkcs12File2KeyManager.h"
#include "Pkcs12File2/Pkcs12File2KeyStateManager.h"
#include "Pkcs12File2/Pkcs12File2Parser.h"
#include "Pkcs12File2/Pkcs12File2PublicKeyStore.h"
#include "Pkcs12File2/Pkcs12File2Signer.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2Factory"};

} // namespace

// Runs the name through the parser's own readName, so that this check and the later reading of a
// file cannot drift apart.
bool Pkcs12File2Factory::isReadableIssuerName(const std::string& issuerName)
{
    // The reader's own split of a written name must give the name back.
    Pkcs12File2Parser::ParseResults::KeyCertPair pair;
    Pkcs12File2Parser::readName(issuerName, pair);
    // Blanks that the reader drops show up as a changed name, and -1 means that no such word was
    // found. For example, "Bank n1" fails because n1 is taken as a key number and no longer
    // belongs to the name.
    return pair.name == issuerName && pair.keyNumber == -1 && pair.keyVersion == -1 &&
           pair.keyState == -1;
}

Pkcs12File2Factory::Pkcs12File2Factory(const DiskFile& diskFile,
                                       const CallBackContainer& callBackContainer,
                                       const std::string& issuerName,
                                       const std::string& issuerEmail,
                                       const Pkcs12RsaPrivateKey& issuerKey, uint16_t signKeyLength,
                                       uint16_t digSignKeyLength, const std::string& userName,
                                       const std::string& userEmail)
{
    // Checked before anything is built, so a refused name leaves no medium behind.
    if (!isReadableIssuerName(issuerName)) {
        raise<ParameterException>(
            kSource,
            "Issuer name of PKCS12 key files has blanks at its ends, two blanks in a row or a word like n1, v2 or s3.");
    }
    medium_ = std::make_unique<Pkcs12File2>(diskFile, withFactoryContext(callBackContainer),
                                            issuerName, issuerEmail, issuerKey, signKeyLength,
                                            digSignKeyLength, userName, userEmail);
    // The companions keep this pointer, so the medium must exist before the first of them and must
    // not be replaced later.
    Pkcs12File2* medium = medium_.get();
    keyManager_ = std::make_unique<Pkcs12File2KeyManager>(medium);
    keyInfoManager_ = std::make_unique<Pkcs12File2KeyInfoManager>(medium);
    // The generator gets the same two key lengths as the medium above; keep both calls in step.
    keyGenerator_ =
        std::make_unique<Pkcs12File2KeyGenerator>(medium, signKeyLength, digSignKeyLength);
    publicKeyStore_ = std::make_unique<Pkcs12File2PublicKeyStore>(medium);
    keyStateManager_ = std::make_unique<Pkcs12File2KeyStateManager>(medium);
    signer_ = std::make_unique<Pkcs12File2Signer>(medium, 0);
    signatureVerifier_ = std::make_unique<Pkcs12FileSignatureVerifier>(medium);
    bankManager_ = std::make_unique<Pkcs12FileBankManager>(medium);
    hybridEncrypter_ = std::make_unique<Pkcs12FileHybridEncrypter>(medium);
    certificateManager_ = std::make_unique<Pkcs12File2CertificateManager>(medium);
}

// Defined here because the header only forward-declares the member types, and unique_ptr needs the
// complete types to delete them.
Pkcs12File2Factory::~Pkcs12File2Factory() = default;

// As with the other getters, the pointer stays owned by the factory and is valid only as long as
// the factory lives.
HybridEncrypter* Pkcs12File2Factory::getHybridEncrypter()
{
    return hybridEncrypter_.get();
}

HybridDecrypter* Pkcs12File2Factory::getHybridDecrypter()
{
    raise<NotSupportedException>(kSource, "HybridDecrypter not supported");
}

Signer* Pkcs12File2Factory::getSigner()
{
    return signer_.get();
}

SignatureVerifier* Pkcs12File2Factory::getSignatureVerifier()
{
    return signatureVerifier_.get();
}

SignatureCountManager* Pkcs12File2Factory::getSignatureCountManager()
{
    raise<NotSupportedException>(kSource, "SignatureCount not supported");
}

BankManager* Pkcs12File2Factory::getBankManager()
{
    return bankManager_.get();
}

KeyManager* Pkcs12File2Factory::getKeyManager()
{
    return keyManager_.get();
}

// This is the very object the companions work on, not a copy.
Media* Pkcs12File2Factory::getMedia()
{
    return medium_.get();
}

KeyGenerator* Pkcs12File2Factory::getKeyGenerator()
{
    return keyGenerator_.get();
}

PublicKeyStore* Pkcs12File2Factory::getPublicKeyStore()
{
    return publicKeyStore_.get();
}

KeyStateManager* Pkcs12File2Factory::getKeyStateManager()
{
    return keyStateManager_.get();
}

KeyInfoManager* Pkcs12File2Factory::getKeyInfoManager()
{
    return keyInfoManager_.get();
}

CertificateManager* Pkcs12File2Factory::getCertificateManager()
{
    return certificateManager_.get();
}

} // namespace SecurityApi
