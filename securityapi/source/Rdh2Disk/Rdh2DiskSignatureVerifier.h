#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskSignatureVerifier.h"

namespace SecurityApi {

// Checks ISO/IEC 9796-2 signatures over RIPEMD-160 of the banks of an RDH-2
// key file. With bit 0 of `rawSignatureValue` clear, the smaller of s and
// n - s is accepted as well.
class Rdh2DiskSignatureVerifier : public RdhDiskSignatureVerifier<Rdh2Disk> {
public:
    Rdh2DiskSignatureVerifier(Rdh2Disk* medium, int32_t rawSignatureValue);
    ~Rdh2DiskSignatureVerifier() override;

    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;
};

} // namespace SecurityApi
