/*
 * Assembles the EBICS medium and its companions on one RDH-2 key file. The medium comes first, and
 * every companion is then built on the same pointer. Key-related and signature companions are the
 * EBICS variants, which get the medium under its EBICS type, while bank management and hybrid
 * encryption reuse the RDH-2 classes. Unlike Rdh2DiskFactory, it takes no raw signature value and
 * no password choice.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsFactory.h"

#include "Rdh2Disk/Rdh2DiskBankManager.h"
#include "Rdh2Disk/Rdh2DiskHybridDecrypter.h"
#include "Rdh2Disk/Rdh2DiskHybridEncrypter.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyGenerator.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyInfoManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyStateManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsPublicKeyStore.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureCountManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSignatureVerifier.h"
#include "Rdh2DiskEbics/Rdh2DiskEbicsSigner.h"

namespace SecurityApi {

Rdh2DiskEbicsFactory::Rdh2DiskEbicsFactory(const DiskFile& keyFile, CallBackContainer& callbacks,
                                           uint16_t authenticationKeyLength,
                                           uint16_t signatureKeyLength)
{
    takeContext(callbacks);
    auto medium = std::make_unique<Rdh2DiskEbics>(keyFile, callbacks);
    // Fetched before the move empties the local pointer, and kept as the derived type because the
    // EBICS companions are built with it; medium_ remains the owner.
    Rdh2DiskEbics* raw = medium.get();
    medium_ = std::move(medium);
    keyManager_ = std::make_unique<Rdh2DiskEbicsKeyManager>(raw);
    keyInfoManager_ = std::make_unique<Rdh2DiskEbicsKeyInfoManager>(raw);
    // Both lengths are uint16_t, so swapping them would compile unnoticed: authentication first,
    // signature second, here and in the key-state manager. A length of 256 means a 2048-bit key.
    keyGenerator_ = std::make_unique<Rdh2DiskEbicsKeyGenerator>(raw, authenticationKeyLength,
                                                                signatureKeyLength);
    publicKeyStore_ = std::make_unique<Rdh2DiskEbicsPublicKeyStore>(raw);
    keyStateManager_ = std::make_unique<Rdh2DiskEbicsKeyStateManager>(raw, authenticationKeyLength,
                                                                      signatureKeyLength);
    signer_ = std::make_unique<Rdh2DiskEbicsSigner>(raw);
    signatureVerifier_ = std::make_unique<Rdh2DiskEbicsSignatureVerifier>(raw);
    signatureCountManager_ = std::make_unique<Rdh2DiskEbicsSignatureCountManager>(raw);
    // The RDH-2 classes accept this medium because Rdh2DiskEbics derives from Rdh2Disk. The
    // encryption key types 3 and 5 are the same in EBICS and in the file, so hybrid encryption
    // needs no translation.
    bankManager_ = std::make_unique<Rdh2DiskBankManager>(raw);
    hybridEncrypter_ = std::make_unique<Rdh2DiskHybridEncrypter>(raw);
    hybridDecrypter_ = std::make_unique<Rdh2DiskHybridDecrypter>(raw);
}

Rdh2DiskEbicsFactory::~Rdh2DiskEbicsFactory() = default;

HeapObjectPtr<Rdh2DiskEbicsFactory> Rdh2DiskEbicsFactory::create(const DiskFile& keyFile,
                                                                 CallBackContainer& callbacks,
                                                                 uint16_t authenticationKeyLength,
                                                                 uint16_t signatureKeyLength)
{
    return makeHeapObject<Rdh2DiskEbicsFactory>(keyFile, callbacks, authenticationKeyLength,
                                                signatureKeyLength);
}

} // namespace SecurityApi
