#pragma once

#include "Common/Media/Signer.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

// Signs RIPEMD-160 hash values with the user's RDH-1 signing key: ISO/IEC
// 9796-1 padding, the raw private-key power, the smaller of s and n - s
// (Annex A), left-padded with zero bytes to the modulus length. Key type 0
// signs with the ring the bank access uses, key type 4 with the newest
// ring's renewed key. Each signature raises that ring's counter by one and
// replaces the file once; a counter that would pass 65535 is refused before
// anything is signed. No key state is checked.
class Rdh1DiskSigner : public Signer, protected Rdh1DiskCompanion {
public:
    explicit Rdh1DiskSigner(Rdh1Disk* medium);
    ~Rdh1DiskSigner() override;

    // Only padding 3 with hash 2; NotSupportedException 207 otherwise, before
    // any key is read.
    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    // ParameterException 287 for key types other than 0 and 4.
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;

    // The signature of a padded block: min(s, n - s) as the big-endian bytes
    // of the number, SimpleException 100 when the private-key power fails.
    static ByteArray computeSignature(const RsaPrivateKey& key, const ByteArray& block);

private:
    // The first key of the ring whose descriptor says signing key;
    // KeyNotFoundException 492 for none.
    static RsaPrivateKey signingKeyOf(const Rdh1DiskFileUserKeyRing& ring);
};

} // namespace SecurityApi
