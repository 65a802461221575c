#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskSigner.h"

namespace SecurityApi {

// RSASSA-PSS signatures (SHA-256, MGF1 with SHA-256, salt of 32 bytes) with
// the keys of an RDH-10 key file. The signature of a hash value H is the
// one of the message H; signDataDefault therefore signs the message
// SHA-256(data). `rawSignatureValue` is kept but plays no part: PSS has no
// second representation.
class Rdh10DiskSigner : public RdhDiskSigner<Rdh10Disk> {
public:
    Rdh10DiskSigner(Rdh10Disk* medium, int32_t rawSignatureValue);
    ~Rdh10DiskSigner() override;

    // SHA-256 of the data; the key is not read.
    ByteArray hashData(const KeyIdentifier& key, const ByteArray& data) override;
    // The PSS encoding of the 32-byte value for the key (PaddingException
    // 395 when it cannot be made) and its private-key power.
    ByteArray signBlock(const RsaPrivateKey& key, const ByteArray& block) override;

protected:
    // SHA-256 of the hash value: the message hash of PSS.
    ByteArray prepareBlock(const RsaPrivateKey& key, const ByteArray& hashValue) const override;
};

} // namespace SecurityApi
