/*
 * Builds the card object and the companions that work on it, and hands them out through the
 * MediaFactory interface. The constructor makes the card first, since each companion is given a
 * raw pointer to it, and release takes everything down with the card last. Constructor and
 * destructor share that teardown. Services this medium lacks are answered with an exception
 * instead of a null pointer.
 */
#include "DesTyp1Card/DesTyp1CardFactory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "DesCardCommon/DesCardBankManager.h"
#include "DesCardCommon/DesCardKeyManager.h"
#include "DesCardCommon/DesCardSignatureCountManager.h"
#include "DesTyp1Card/DesTyp1Card.h"
#include "DesTyp1Card/DesTyp1HybridDecrypter.h"
#include "DesTyp1Card/DesTyp1HybridEncrypter.h"
#include "DesTyp1Card/DesTyp1KeyInfoManager.h"
#include "DesTyp1Card/DesTyp1SignatureVerifier.h"
#include "DesTyp1Card/DesTyp1Signer.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DesTyp1Card/DesTyp1CardFactory"};

} // namespace

DesTyp1CardFactory::DesTyp1CardFactory(HeapObjectPtr<AbstractCardReader> reader,
                                       CallBackContainer callbacks)
{
    // The members would go in the reverse of their declaration, which puts
    // the card before the companions that point to it.
    try {
        // Both arguments are moved from here, so reader and callbacks must not be used further
        // down in the constructor.
        card_ = std::make_unique<DesTyp1Card>(std::move(reader),
                                              withFactoryContext(std::move(callbacks)));
        // The companions borrow this pointer. It stays good because card_ is not replaced until
        // release resets it.
        DesTyp1Card* card = card_.get();
        keyInfoManager_ = std::make_unique<DesTyp1KeyInfoManager>(card);
        hybridDecrypter_ = std::make_unique<DesTyp1HybridDecrypter>(card);
        hybridEncrypter_ = std::make_unique<DesTyp1HybridEncrypter>(card);
        signatureVerifier_ = std::make_unique<DesTyp1SignatureVerifier>(card);
        signer_ = std::make_unique<DesTyp1Signer>(card);
        signatureCountManager_ = std::make_unique<DesCardSignatureCountManager>(card);
        bankManager_ = std::make_unique<DesCardBankManager>(card);
        keyManager_ = std::make_unique<DesCardKeyManager>(card);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the teardown has
        // to be started here before the exception goes on.
        release();
        throw;
    }
}

DesTyp1CardFactory::~DesTyp1CardFactory()
{
    release();
}

// Resetting an empty pointer does nothing, so this also fits a constructor that stopped halfway,
// when the later companions were not yet made. A new companion that keeps the card pointer must be
// reset before card_.
void DesTyp1CardFactory::release() noexcept
{
    signatureCountManager_.reset();
    bankManager_.reset();
    signer_.reset();
    keyManager_.reset();
    hybridEncrypter_.reset();
    signatureVerifier_.reset();
    hybridDecrypter_.reset();
    keyInfoManager_.reset();
    card_.reset();
}

// The getters lend their objects: the factory keeps ownership, and the pointers end with it. They
// are not null, because a constructor that could not make one of the objects has thrown.
HybridEncrypter* DesTyp1CardFactory::getHybridEncrypter()
{
    return hybridEncrypter_.get();
}

HybridDecrypter* DesTyp1CardFactory::getHybridDecrypter()
{
    return hybridDecrypter_.get();
}

Signer* DesTyp1CardFactory::getSigner()
{
    return signer_.get();
}

SignatureVerifier* DesTyp1CardFactory::getSignatureVerifier()
{
    return signatureVerifier_.get();
}

SignatureCountManager* DesTyp1CardFactory::getSignatureCountManager()
{
    return signatureCountManager_.get();
}

BankManager* DesTyp1CardFactory::getBankManager()
{
    return bankManager_.get();
}

KeyManager* DesTyp1CardFactory::getKeyManager()
{
    return keyManager_.get();
}

Media* DesTyp1CardFactory::getMedia()
{
    return card_.get();
}

// A caller that wants to probe for this service must catch the exception; there is no null result
// to test.
KeyGenerator* DesTyp1CardFactory::getKeyGenerator()
{
    raise<NotSupportedException>(kSource, MessageId::KeyGenerationNotSupportedMedium);
}

PublicKeyStore* DesTyp1CardFactory::getPublicKeyStore()
{
    raise<NotSupportedException>(kSource, MessageId::PublicKeystoreNotSupportedMedium);
}

KeyStateManager* DesTyp1CardFactory::getKeyStateManager()
{
    raise<NotSupportedException>(kSource, MessageId::KeyStateManagerNotSupportedMedium);
}

KeyInfoManager* DesTyp1CardFactory::getKeyInfoManager()
{
    return keyInfoManager_.get();
}

CertificateManager* DesTyp1CardFactory::getCertificateManager()
{
    raise<NotSupportedException>(kSource, MessageId::CertificateManagerNotSupportedMedium);
}

} // namespace SecurityApi
