/*
 * Gives tests a media factory whose getters lend raw pointers to objects the factory owns. The
 * constructor builds the medium and its companions in one go, while signer and verifier start
 * empty and are installed later. The pointers are valid as long as the factory lives and, for
 * signer and verifier, until another one is installed.
 */
#include "support/RdhTestMediaFactory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Messages/Messages.h"

namespace ZsTest {

namespace {

constexpr const char* kSource = "tests/support/securityapi/RdhTestMediaFactory";

// Being noreturn, it lets the getters that call it end without a return statement.
[[noreturn]] void refuse()
{
    throw SecurityApi::NotSupportedException(SecurityApi::formatMessage(207), __LINE__, kSource);
}

// The caller gets a borrowed pointer and must not delete it.
template <class T> T* orRefuse(const std::unique_ptr<T>& companion)
{
    if (!companion) {
        refuse();
    }
    return companion.get();
}

} // namespace

// The medium gets the callbacks as withFactoryContext returns them, not the caller's container
// itself.
RdhTestMediaFactory::RdhTestMediaFactory(RdhKind kind, const std::filesystem::path& path,
                                         const SecurityApi::CallBackContainer& callbacks,
                                         bool relaxedPassword)
    : made_(makeRdhMediumWithCompanions(kind, path, withFactoryContext(callbacks), relaxedPassword))
{
}

// Reverse member order would release these two before the medium anyway; the explicit resets keep
// that so if the members are ever rearranged.
RdhTestMediaFactory::~RdhTestMediaFactory()
{
    verifier_.reset();
    signer_.reset();
}

SecurityApi::HybridEncrypter* RdhTestMediaFactory::getHybridEncrypter()
{
    refuse();
}

SecurityApi::HybridDecrypter* RdhTestMediaFactory::getHybridDecrypter()
{
    refuse();
}

SecurityApi::Signer* RdhTestMediaFactory::getSigner()
{
    return orRefuse(signer_);
}

SecurityApi::SignatureVerifier* RdhTestMediaFactory::getSignatureVerifier()
{
    return orRefuse(verifier_);
}

SecurityApi::SignatureCountManager* RdhTestMediaFactory::getSignatureCountManager()
{
    return made_.counter.get();
}

SecurityApi::BankManager* RdhTestMediaFactory::getBankManager()
{
    return made_.banks.get();
}

SecurityApi::KeyManager* RdhTestMediaFactory::getKeyManager()
{
    return made_.keys.get();
}

SecurityApi::Media* RdhTestMediaFactory::getMedia()
{
    return made_.medium.get();
}

SecurityApi::KeyGenerator* RdhTestMediaFactory::getKeyGenerator()
{
    return made_.generator.get();
}

SecurityApi::PublicKeyStore* RdhTestMediaFactory::getPublicKeyStore()
{
    return made_.publicKeys.get();
}

SecurityApi::KeyStateManager* RdhTestMediaFactory::getKeyStateManager()
{
    return made_.keyStates.get();
}

SecurityApi::KeyInfoManager* RdhTestMediaFactory::getKeyInfoManager()
{
    return made_.keyInfo.get();
}

SecurityApi::CertificateManager* RdhTestMediaFactory::getCertificateManager()
{
    // Certificates have a message number of their own, 81, where the other refusals use 207.
    throw SecurityApi::NotSupportedException(SecurityApi::formatMessage(81), __LINE__, kSource);
}

} // namespace ZsTest
