#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskSignatureVerifier.h"

namespace SecurityApi {

// Checks the RSASSA-PSS signatures (SHA-256, salt of 32 bytes) of the banks
// of an RDH-10 key file over the message SHA-256(data): what
// Rdh10DiskSigner::signDataDefault makes of the same data.
// `rawSignatureValue` is kept but plays no part.
class Rdh10DiskSignatureVerifier : public RdhDiskSignatureVerifier<Rdh10Disk> {
public:
    Rdh10DiskSignatureVerifier(Rdh10Disk* medium, int32_t rawSignatureValue);
    ~Rdh10DiskSignatureVerifier() override;

    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;
};

} // namespace SecurityApi
