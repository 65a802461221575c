#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskSigner.h"

namespace SecurityApi {

// ISO/IEC 9796-2 signatures over RIPEMD-160 with the keys of an RDH-2 key
// file. With bit 0 of `rawSignatureValue` clear the signature is the
// smaller of s and n - s, as HBCI banks expect by default.
class Rdh2DiskSigner : public RdhDiskSigner<Rdh2Disk> {
public:
    Rdh2DiskSigner(Rdh2Disk* medium, int32_t rawSignatureValue);
    ~Rdh2DiskSigner() override;

    // RIPEMD-160 of the data; the key is not read.
    ByteArray hashData(const KeyIdentifier& key, const ByteArray& data) override;
    // The private-key power of the block, then the smaller representative
    // unless the raw value is asked for (ParameterException 313 or
    // SimpleException 187 from that step).
    ByteArray signBlock(const RsaPrivateKey& key, const ByteArray& block) override;

protected:
    // The ISO/IEC 9796-2 block of the key's length (PaddingException 154
    // when the hash is longer than that length - 10 bytes).
    ByteArray prepareBlock(const RsaPrivateKey& key, const ByteArray& hashValue) const override;
};

} // namespace SecurityApi
