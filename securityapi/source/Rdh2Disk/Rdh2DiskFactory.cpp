/*
 * Assembles an RDH-2 key file and its companion objects in one constructor. The context is taken
 * first, then the medium is created from the path, and the companions are built on that same
 * medium, so they all work on one open file state. The raw signature value reaches the signer and
 * the verifier alike, which keeps the signatures made and those accepted under the same rule.
 */
#include "Rdh2Disk/Rdh2DiskFactory.h"

#include "Common/Files/DiskFile.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskBankManager.h"
#include "Rdh2Disk/Rdh2DiskHybridDecrypter.h"
#include "Rdh2Disk/Rdh2DiskHybridEncrypter.h"
#include "Rdh2Disk/Rdh2DiskKeyGenerator.h"
#include "Rdh2Disk/Rdh2DiskKeyInfoManager.h"
#include "Rdh2Disk/Rdh2DiskKeyManager.h"
#include "Rdh2Disk/Rdh2DiskKeyStateManager.h"
#include "Rdh2Disk/Rdh2DiskPublicKeyStore.h"
#include "Rdh2Disk/Rdh2DiskSignatureCountManager.h"
#include "Rdh2Disk/Rdh2DiskSignatureVerifier.h"
#include "Rdh2Disk/Rdh2DiskSigner.h"

namespace SecurityApi {

Rdh2DiskFactory::Rdh2DiskFactory(const std::u16string& path, CallBackContainer& callbacks,
                                 int32_t rawSignatureValue, bool relaxedPassword)
{
    takeContext(callbacks);
    auto medium = std::make_unique<Rdh2Disk>(DiskFile(path), callbacks, relaxedPassword);
    // Taken before the move, which leaves the local pointer null. The companions need the concrete
    // Rdh2Disk type; ownership stays with medium_, so this pointer must not be deleted.
    Rdh2Disk* raw = medium.get();
    medium_ = std::move(medium);
    bankManager_ = std::make_unique<Rdh2DiskBankManager>(raw);
    keyManager_ = std::make_unique<Rdh2DiskKeyManager>(raw);
    hybridEncrypter_ = std::make_unique<Rdh2DiskHybridEncrypter>(raw);
    signer_ = std::make_unique<Rdh2DiskSigner>(raw, rawSignatureValue);
    signatureCountManager_ = std::make_unique<Rdh2DiskSignatureCountManager>(raw);
    keyInfoManager_ = std::make_unique<Rdh2DiskKeyInfoManager>(raw);
    keyGenerator_ = std::make_unique<Rdh2DiskKeyGenerator>(raw);
    publicKeyStore_ = std::make_unique<Rdh2DiskPublicKeyStore>(raw);
    keyStateManager_ = std::make_unique<Rdh2DiskKeyStateManager>(raw);
    // Must get the same value as the signer above, since both choose their treatment of s and n -
    // s by it.
    signatureVerifier_ = std::make_unique<Rdh2DiskSignatureVerifier>(raw, rawSignatureValue);
    hybridDecrypter_ = std::make_unique<Rdh2DiskHybridDecrypter>(raw);
}

Rdh2DiskFactory::~Rdh2DiskFactory() = default;

HeapObjectPtr<Rdh2DiskFactory> Rdh2DiskFactory::create(const std::u16string& path,
                                                       CallBackContainer& callbacks,
                                                       int32_t rawSignatureValue,
                                                       bool relaxedPassword)
{
    return makeHeapObject<Rdh2DiskFactory>(path, callbacks, rawSignatureValue, relaxedPassword);
}

} // namespace SecurityApi
