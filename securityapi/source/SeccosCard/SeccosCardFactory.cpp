/*
 * Builds a card object and the service objects that work on it, owns them all and hands out plain
 * pointers to them. The public constructor delegates to one that makes the objects in thirteen
 * numbered steps, the card first, because each later object receives its pointer. Some steps also
 * take objects made earlier, so the sequence cannot be changed freely. A failing step and the
 * destructor both end in release(), which destroys the card last.
 */
#include "SeccosCard/SeccosCardFactory.h"

#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCertificateManager.h"
#include "SeccosCard/SeccosHybridDecrypter.h"
#include "SeccosCard/SeccosHybridEncrypter.h"
#include "SeccosCard/SeccosKeyGenerator.h"
#include "SeccosCard/SeccosKeyInfoManager.h"
#include "SeccosCard/SeccosKeyManager.h"
#include "SeccosCard/SeccosKeyStateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"
#include "SeccosCard/SeccosSignatureCountManager.h"
#include "SeccosCard/SeccosSignatureVerifier.h"
#include "SeccosCard/SeccosSigner.h"

#include <utility>

namespace SecurityApi {

// Delegates with an empty observer, so the construction runs without any call before its steps.
// The reader, the callbacks and the prompts are moved on, not copied.
SeccosCardFactory::SeccosCardFactory(HeapObjectPtr<AbstractCardReader> reader,
                                     CallBackContainer callbacks, bool dfBanking20Permitted,
                                     std::string cardPinPrompt, std::string signaturePinPrompt,
                                     std::string tanPinPrompt, std::string cardPukPrompt,
                                     std::string signaturePukPrompt)
    : SeccosCardFactory(std::move(reader), std::move(callbacks), dfBanking20Permitted,
                        std::move(cardPinPrompt), std::move(signaturePinPrompt),
                        std::move(tanPinPrompt), std::move(cardPukPrompt),
                        std::move(signaturePukPrompt), StepObserver())
{
}

SeccosCardFactory::SeccosCardFactory(HeapObjectPtr<AbstractCardReader> reader,
                                     CallBackContainer callbacks, bool dfBanking20Permitted,
                                     std::string cardPinPrompt, std::string signaturePinPrompt,
                                     std::string tanPinPrompt, std::string cardPukPrompt,
                                     std::string signaturePukPrompt, const StepObserver& beforeStep)
{
    int step = 0;
    const auto next = [&] {
        ++step;
        // An empty std::function tests false; calling it would throw std::bad_function_call and
        // make the public constructor fail at step 1.
        if (beforeStep) {
            beforeStep(step);
        }
    };
    // The members would go in the reverse of their declaration, which puts
    // the card before the companions that point to it.
    try {
        // The step is announced before its object is made. If the observer throws at step 5, the
        // card, bank manager, public key store and key manager exist and are released, while the
        // key state manager was never made.
        next();
        card_ = std::make_unique<SeccosCard>(
            std::move(reader), withFactoryContext(std::move(callbacks)), dfBanking20Permitted,
            std::move(cardPinPrompt), std::move(signaturePinPrompt), std::move(tanPinPrompt),
            std::move(cardPukPrompt), std::move(signaturePukPrompt));
        // Plain pointer for the companions; card_ keeps the ownership, so the card must outlive
        // everything that is given this pointer.
        SeccosCard* card = card_.get();
        next();
        bankManager_ = std::make_unique<SeccosBankManager>(card);
        next();
        publicKeyStore_ = std::make_unique<SeccosPublicKeyStore>(card);
        next();
        keyManager_ = std::make_unique<SeccosKeyManager>(card);
        next();
        // Needs the objects of steps 2 to 4. Moved further up, it would be handed null pointers,
        // as get() on an empty unique_ptr returns null.
        keyStateManager_ = std::make_unique<SeccosKeyStateManager>(
            card, publicKeyStore_.get(), bankManager_.get(), keyManager_.get());
        next();
        keyInfoManager_ = std::make_unique<SeccosKeyInfoManager>(card, publicKeyStore_.get());
        next();
        // Takes the key state manager of step 5 besides the public key store, as the hybrid
        // encrypter of step 8 does; both must stay behind that step.
        signatureVerifier_ = std::make_unique<SeccosSignatureVerifier>(card, publicKeyStore_.get(),
                                                                       keyStateManager_.get());
        next();
        hybridEncrypter_ = std::make_unique<SeccosHybridEncrypter>(card, publicKeyStore_.get(),
                                                                   keyStateManager_.get());
        next();
        signer_ = std::make_unique<SeccosSigner>(card, publicKeyStore_.get());
        next();
        signatureCountManager_ = std::make_unique<SeccosSignatureCountManager>(card);
        next();
        keyGenerator_ = std::make_unique<SeccosKeyGenerator>(card);
        next();
        certificateManager_ = std::make_unique<SeccosCertificateManager>(card);
        next();
        hybridDecrypter_ = std::make_unique<SeccosHybridDecrypter>(card);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the objects made
        // so far have to be released here. The exception then goes on to the caller unchanged.
        release();
        throw;
    }
}

SeccosCardFactory::~SeccosCardFactory()
{
    // Leaves the members null, so their own destructors have nothing left to destroy.
    release();
}

void SeccosCardFactory::release() noexcept
{
    // reset() on an empty pointer does nothing, so this also works after a construction that
    // stopped halfway. The signature verifier goes before the key state manager and the public key
    // store, whose pointers it was given.
    signatureVerifier_.reset();
    hybridDecrypter_.reset();
    certificateManager_.reset();
    // Goes before the public key store, the key manager and the bank manager, all three of which
    // were passed to its constructor.
    keyStateManager_.reset();
    keyGenerator_.reset();
    publicKeyStore_.reset();
    keyInfoManager_.reset();
    signatureCountManager_.reset();
    hybridEncrypter_.reset();
    signer_.reset();
    keyManager_.reset();
    bankManager_.reset();
    // Last, because every companion was constructed with a pointer to the card.
    card_.reset();
}

HybridEncrypter* SeccosCardFactory::getHybridEncrypter()
{
    // The factory keeps the ownership, here and in the other getters: callers must not delete the
    // result or use it after the factory is gone. It is not null once construction has succeeded.
    return hybridEncrypter_.get();
}

HybridDecrypter* SeccosCardFactory::getHybridDecrypter()
{
    return hybridDecrypter_.get();
}

Signer* SeccosCardFactory::getSigner()
{
    return signer_.get();
}

SignatureVerifier* SeccosCardFactory::getSignatureVerifier()
{
    return signatureVerifier_.get();
}

SignatureCountManager* SeccosCardFactory::getSignatureCountManager()
{
    return signatureCountManager_.get();
}

BankManager* SeccosCardFactory::getBankManager()
{
    return bankManager_.get();
}

KeyManager* SeccosCardFactory::getKeyManager()
{
    return keyManager_.get();
}

Media* SeccosCardFactory::getMedia()
{
    // The card itself serves as the medium; there is no separate object for it.
    return card_.get();
}

KeyGenerator* SeccosCardFactory::getKeyGenerator()
{
    return keyGenerator_.get();
}

PublicKeyStore* SeccosCardFactory::getPublicKeyStore()
{
    return publicKeyStore_.get();
}

KeyStateManager* SeccosCardFactory::getKeyStateManager()
{
    return keyStateManager_.get();
}

KeyInfoManager* SeccosCardFactory::getKeyInfoManager()
{
    return keyInfoManager_.get();
}

CertificateManager* SeccosCardFactory::getCertificateManager()
{
    return certificateManager_.get();
}

} // namespace SecurityApi
