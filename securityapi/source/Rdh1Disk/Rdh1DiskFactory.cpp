/*
 * Builds the medium for one RDH-1 key file and then the companions that work on it. The medium is
 * created first, because every companion is constructed with a plain pointer to that same object
 * and so shares its state with the others. The members filled here are inherited from the base
 * factory, which callers use to reach the companions. Callers get a finished factory from create,
 * which passes its arguments straight to the constructor.
 */
#include "Rdh1Disk/Rdh1DiskFactory.h"

#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskBankManager.h"
#include "Rdh1Disk/Rdh1DiskHybridDecrypter.h"
#include "Rdh1Disk/Rdh1DiskHybridEncrypter.h"
#include "Rdh1Disk/Rdh1DiskKeyGenerator.h"
#include "Rdh1Disk/Rdh1DiskKeyInfoManager.h"
#include "Rdh1Disk/Rdh1DiskKeyManager.h"
#include "Rdh1Disk/Rdh1DiskKeyStateManager.h"
#include "Rdh1Disk/Rdh1DiskPublicKeyStore.h"
#include "Rdh1Disk/Rdh1DiskSignatureCountManager.h"
#include "Rdh1Disk/Rdh1DiskSignatureVerifier.h"
#include "Rdh1Disk/Rdh1DiskSigner.h"

#include <memory>

namespace SecurityApi {

Rdh1DiskFactory::Rdh1DiskFactory(const std::u16string& path, CallBackContainer& callbacks,
                                 const ByteArray& macKeyConstant)
{
    takeContext(callbacks);
    auto medium = std::make_unique<Rdh1Disk>(path, callbacks, macKeyConstant);
    // Taken before the move, which leaves the local pointer null. It also keeps the concrete
    // Rdh1Disk type that the companion constructors ask for.
    Rdh1Disk* raw = medium.get();
    medium_ = std::move(medium);
    bankManager_ = std::make_unique<Rdh1DiskBankManager>(raw);
    keyManager_ = std::make_unique<Rdh1DiskKeyManager>(raw);
    hybridEncrypter_ = std::make_unique<Rdh1DiskHybridEncrypter>(raw);
    signer_ = std::make_unique<Rdh1DiskSigner>(raw);
    signatureCountManager_ = std::make_unique<Rdh1DiskSignatureCountManager>(raw);
    keyInfoManager_ = std::make_unique<Rdh1DiskKeyInfoManager>(raw);
    keyGenerator_ = std::make_unique<Rdh1DiskKeyGenerator>(raw);
    publicKeyStore_ = std::make_unique<Rdh1DiskPublicKeyStore>(raw);
    keyStateManager_ = std::make_unique<Rdh1DiskKeyStateManager>(raw);
    signatureVerifier_ = std::make_unique<Rdh1DiskSignatureVerifier>(raw);
    hybridDecrypter_ = std::make_unique<Rdh1DiskHybridDecrypter>(raw);
}

Rdh1DiskFactory::~Rdh1DiskFactory() = default;

HeapObjectPtr<Rdh1DiskFactory> Rdh1DiskFactory::create(const std::u16string& path,
                                                       CallBackContainer& callbacks,
                                                       const ByteArray& macKeyConstant)
{
    return makeHeapObject<Rdh1DiskFactory>(path, callbacks, macKeyConstant);
}

} // namespace SecurityApi
