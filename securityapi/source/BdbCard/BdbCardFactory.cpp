/*
 * Builds the card object and the service objects that work on it, and hands them out through the
 * media factory's getters. The constructor makes everything at once, card first, so a getter only
 * returns a pointer and makes nothing. The factory keeps ownership: the pointers are valid as long
 * as it lives, and callers must not delete them. Construction failure and destruction share one
 * teardown, release.
 */
#include "BdbCard/BdbCardFactory.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardBankManager.h"
#include "BdbCard/BdbCardHybridDecrypter.h"
#include "BdbCard/BdbCardHybridEncrypter.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyInfoManager.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "BdbCard/BdbCardKeyStateManager.h"
#include "BdbCard/BdbCardPublicKeyStore.h"
#include "BdbCard/BdbCardSignatureCountManager.h"
#include "BdbCard/BdbCardSignatureVerifier.h"
#include "BdbCard/BdbCardSigner.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

#include <utility>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardFactory"};
} // namespace

// A destructor does not run for an object whose constructor threw, so the catch block clears what
// has been made so far and passes the exception on unchanged.
BdbCardFactory::BdbCardFactory(HeapObjectPtr<AbstractCardReader> reader,
                               CallBackContainer callbacks, int32_t generateKeys,
                               int32_t terminalCodeFlags, const ByteArray& nonStandardTerminalCode)
{
    try {
        card_ =
            std::make_unique<BdbCard>(std::move(reader), withFactoryContext(std::move(callbacks)),
                                      terminalCodeFlags, nonStandardTerminalCode);
        // The companions share this plain pointer, which is why the card has to exist before the
        // first of them.
        BdbCard* card = card_.get();
        hybridEncrypter_ = std::make_unique<BdbCardHybridEncrypter>(card);
        hybridDecrypter_ = std::make_unique<BdbCardHybridDecrypter>(card);
        bankManager_ = std::make_unique<BdbCardBankManager>(card, generateKeys != 0);
        // The key manager takes no card: it works out key identifiers from the account alone.
        keyManager_ = std::make_unique<BdbCardKeyManager>();
        keyStateManager_ = std::make_unique<BdbCardKeyStateManager>(card);
        keyInfoManager_ = std::make_unique<BdbCardKeyInfoManager>(card);
        publicKeyStore_ = std::make_unique<BdbCardPublicKeyStore>(card);
        keyGenerator_ = std::make_unique<BdbCardKeyGenerator>(card);
        signatureCountManager_ = std::make_unique<BdbCardSignatureCountManager>(card);
        signer_ = std::make_unique<BdbCardSigner>(card);
        // The verifier also gets the public key store, so the store must be made before it.
        signatureVerifier_ =
            std::make_unique<BdbCardSignatureVerifier>(card, publicKeyStore_.get());
    } catch (...) {
        release();
        throw;
    }
}

BdbCardFactory::~BdbCardFactory()
{
    release();
}

// Works on a half-built factory too, since resetting an empty unique_ptr does nothing. A new
// companion that points to the card needs its reset above that of the card.
void BdbCardFactory::release() noexcept
{
    // The companions point to the card: they go first.
    hybridEncrypter_.reset();
    hybridDecrypter_.reset();
    bankManager_.reset();
    keyManager_.reset();
    keyStateManager_.reset();
    keyInfoManager_.reset();
    publicKeyStore_.reset();
    keyGenerator_.reset();
    signatureCountManager_.reset();
    signer_.reset();
    signatureVerifier_.reset();
    card_.reset();
}

HybridEncrypter* BdbCardFactory::getHybridEncrypter()
{
    return hybridEncrypter_.get();
}

HybridDecrypter* BdbCardFactory::getHybridDecrypter()
{
    return hybridDecrypter_.get();
}

Signer* BdbCardFactory::getSigner()
{
    return signer_.get();
}

SignatureVerifier* BdbCardFactory::getSignatureVerifier()
{
    return signatureVerifier_.get();
}

SignatureCountManager* BdbCardFactory::getSignatureCountManager()
{
    return signatureCountManager_.get();
}

BankManager* BdbCardFactory::getBankManager()
{
    return bankManager_.get();
}

KeyManager* BdbCardFactory::getKeyManager()
{
    return keyManager_.get();
}

// The medium is the card object itself, the same one that getBdbCard returns under its own type.
Media* BdbCardFactory::getMedia()
{
    return card_.get();
}

KeyGenerator* BdbCardFactory::getKeyGenerator()
{
    return keyGenerator_.get();
}

PublicKeyStore* BdbCardFactory::getPublicKeyStore()
{
    return publicKeyStore_.get();
}

KeyStateManager* BdbCardFactory::getKeyStateManager()
{
    return keyStateManager_.get();
}

KeyInfoManager* BdbCardFactory::getKeyInfoManager()
{
    return keyInfoManager_.get();
}

// Raises instead of returning null, so a caller cannot probe for certificate support by testing
// the pointer.
CertificateManager* BdbCardFactory::getCertificateManager()
{
    raise<NotSupportedException>(kSource, MessageId::CertificateManagerNotSupportedMedium);
}

} // namespace SecurityApi
