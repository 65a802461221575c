#pragma once

#include "Common/Media/HybridDecrypter.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// Opens a message key that the bank encrypted raw for the user's RDH-1
// cipher key: the private-key power must give zero bytes followed by the 16
// bytes of the key. Key type 3 uses the ring the bank access uses, key type
// 5 the newest ring's renewed key; both user keys of the access must be
// active (KeyNotValidatedException 521, checked first). The kind is ignored.
class Rdh1DiskHybridDecrypter : public HybridDecrypter, protected Rdh1DiskCompanion {
public:
    static constexpr uint32_t kMessageKeyLength = 16;

    explicit Rdh1DiskHybridDecrypter(Rdh1Disk* medium);
    ~Rdh1DiskHybridDecrypter() override;

    // ParameterException 142 for other key types; ParameterException 176
    // unless the encrypted key is as long as the modulus; PaddingException
    // 254 for a nonzero byte in front of the last 16.
    ByteArray deCryptMessageKey(const KeyIdentifier& key, const ByteArray& encryptedMessageKey,
                                int32_t kind) override;

    // The last 16 bytes of a block whose other bytes are all zero.
    static ByteArray removeKeyPadding(const ByteArray& block);

private:
    void checkUserKeysActive(const KeyIdentifier& key) const;
    RsaPrivateKey decryptionKeyOf(const KeyIdentifier& key) const;
};

} // namespace SecurityApi
