/*
 * Builds the medium for one key file and the companion objects that work on it, and keeps them in
 * members of the base class. The companions share the one medium through a plain pointer, so the
 * medium is created first and they must not be used after it is gone.
 */
#include "Rdh10Disk/Rdh10DiskFactory.h"

#include "Common/Files/DiskFile.h"
#include "Rdh10Disk/Rdh10Disk.h"
#include "Rdh10Disk/Rdh10DiskBankManager.h"
#include "Rdh10Disk/Rdh10DiskHybridDecrypter.h"
#include "Rdh10Disk/Rdh10DiskHybridEncrypter.h"
#include "Rdh10Disk/Rdh10DiskKeyGenerator.h"
#include "Rdh10Disk/Rdh10DiskKeyInfoManager.h"
#include "Rdh10Disk/Rdh10DiskKeyManager.h"
#include "Rdh10Disk/Rdh10DiskKeyStateManager.h"
#include "Rdh10Disk/Rdh10DiskPublicKeyStore.h"
#include "Rdh10Disk/Rdh10DiskSignatureCountManager.h"
#include "Rdh10Disk/Rdh10DiskSignatureVerifier.h"
#include "Rdh10Disk/Rdh10DiskSigner.h"

namespace SecurityApi {

// If a constructor below throws, the base class part is already complete, so the members filled so
// far are destroyed with it.
Rdh10DiskFactory::Rdh10DiskFactory(const std::u16string& path, CallBackContainer& callbacks,
                                   int32_t rawSignatureValue, bool relaxedPassword)
{
    takeContext(callbacks);
    auto medium = std::make_unique<Rdh10Disk>(path, callbacks, relaxedPassword);
    // Taken before the move, which leaves the local pointer empty. It also keeps the concrete type
    // that constructors such as that of Rdh10DiskBankManager ask for.
    Rdh10Disk* raw = medium.get();
    medium_ = std::move(medium);
    bankManager_ = std::make_unique<Rdh10DiskBankManager>(raw);
    keyManager_ = std::make_unique<Rdh10DiskKeyManager>(raw);
    hybridEncrypter_ = std::make_unique<Rdh10DiskHybridEncrypter>(raw);
    signer_ = std::make_unique<Rdh10DiskSigner>(raw, rawSignatureValue);
    signatureCountManager_ = std::make_unique<Rdh10DiskSignatureCountManager>(raw);
    keyInfoManager_ = std::make_unique<Rdh10DiskKeyInfoManager>(raw);
    keyGenerator_ = std::make_unique<Rdh10DiskKeyGenerator>(raw);
    publicKeyStore_ = std::make_unique<Rdh10DiskPublicKeyStore>(raw);
    keyStateManager_ = std::make_unique<Rdh10DiskKeyStateManager>(raw);
    // Gets the same rawSignatureValue as the signer above; the two must agree.
    signatureVerifier_ = std::make_unique<Rdh10DiskSignatureVerifier>(raw, rawSignatureValue);
    hybridDecrypter_ = std::make_unique<Rdh10DiskHybridDecrypter>(raw);
}

Rdh10DiskFactory::~Rdh10DiskFactory() = default;

HeapObjectPtr<Rdh10DiskFactory> Rdh10DiskFactory::create(const std::u16string& path,
                                                         CallBackContainer& callbacks,
                                                         int32_t rawSignatureValue,
                                                         bool relaxedPassword)
{
    // Passes the arguments on unchanged to the constructor, which does the whole setup.
    return makeHeapObject<Rdh10DiskFactory>(path, callbacks, rawSignatureValue, relaxedPassword);
}

} // namespace SecurityApi
