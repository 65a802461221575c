#pragma once

#include "Rdh1Disk/Rdh1Disk.h"
#include "RdhDisk/RdhDiskSignatureVerifier.h"

namespace SecurityApi {

// Checks a bank's RDH-1 signatures: RIPEMD-160 of the data, ISO/IEC 9796-1
// with Annex A, under the bank's signing key whatever key type is given.
class Rdh1DiskSignatureVerifier : public RdhDiskSignatureVerifier<Rdh1Disk> {
public:
    explicit Rdh1DiskSignatureVerifier(Rdh1Disk* medium);
    ~Rdh1DiskSignatureVerifier() override;

    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;
};

} // namespace SecurityApi
