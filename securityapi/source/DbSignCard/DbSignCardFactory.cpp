/*
 * Builds the card together with its key manager, signer and public key store, and hands them out
 * through the getters as plain pointers. The factory keeps ownership, so those pointers must not
 * be deleted by the caller or used after the factory is gone. The three companions share the one
 * card object and therefore its selection, PIN and key state. Getters for services the card does
 * not offer throw instead of returning null.
 */
#include "DbSignCard/DbSignCardFactory.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "DbSignCard/DbSignCard.h"
#include "DbSignCard/DbSignKeyManager.h"
#include "DbSignCard/DbSignPublicKeyStore.h"
#include "DbSignCard/DbSignSigner.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignCardFactory"};

// Never returns, which lets the getters that call it end without a return statement. The default
// argument is evaluated at the call, so the error can name the refusing getter's line.
[[noreturn]] void refuse(const char* operation, SourceLine where = SourceLine::current())
{
    raise<NotSupportedException>(RaiseSite(kSource, where),
                                 MessageId::FunctionNamedNotSupportedMedium, operation);
}

} // namespace

DbSignCardFactory::DbSignCardFactory(HeapObjectPtr<AbstractCardReader> reader,
                                     CallBackContainer callbacks,
                                     DbSignTransportPinSource transportPinSource)
{
    try {
        card_ = std::make_unique<DbSignCard>(std::move(reader),
                                             withFactoryContext(std::move(callbacks)),
                                             std::move(transportPinSource));
        DbSignCard* card = card_.get();
        keyManager_ = std::make_unique<DbSignKeyManager>(card);
        signer_ = std::make_unique<DbSignSigner>(card);
        publicKeyStore_ = std::make_unique<DbSignPublicKeyStore>(card);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so whatever was built so far
        // is released here in the proper order.
        release();
        throw;
    }
}

DbSignCardFactory::~DbSignCardFactory()
{
    release();
}

void DbSignCardFactory::release() noexcept
{
    // The card goes last because the other three hold plain pointers to it. Empty pointers are
    // fine here, as after a constructor that failed halfway.
    publicKeyStore_.reset();
    signer_.reset();
    keyManager_.reset();
    card_.reset();
}

HybridEncrypter* DbSignCardFactory::getHybridEncrypter()
{
    refuse("getHybridEncrypter");
}

HybridDecrypter* DbSignCardFactory::getHybridDecrypter()
{
    refuse("getHybridDecrypter");
}

Signer* DbSignCardFactory::getSigner()
{
    return signer_.get();
}

SignatureVerifier* DbSignCardFactory::getSignatureVerifier()
{
    refuse("getSignatureVerifier");
}

SignatureCountManager* DbSignCardFactory::getSignatureCountManager()
{
    refuse("getSignatureCountManager");
}

BankManager* DbSignCardFactory::getBankManager()
{
    refuse("getBankManager");
}

KeyManager* DbSignCardFactory::getKeyManager()
{
    return keyManager_.get();
}

Media* DbSignCardFactory::getMedia()
{
    return card_.get();
}

KeyGenerator* DbSignCardFactory::getKeyGenerator()
{
    refuse("getKeyGenerator");
}

PublicKeyStore* DbSignCardFactory::getPublicKeyStore()
{
    return publicKeyStore_.get();
}

KeyStateManager* DbSignCardFactory::getKeyStateManager()
{
    refuse("getKeyStateManager");
}

KeyInfoManager* DbSignCardFactory::getKeyInfoManager()
{
    refuse("getKeyInfoManager");
}

CertificateManager* DbSignCardFactory::getCertificateManager()
{
    refuse("getCertificateManager");
}

} // namespace SecurityApi
