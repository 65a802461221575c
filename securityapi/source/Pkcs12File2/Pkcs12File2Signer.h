#pragma once

#include "Common/Media/Signer.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include <cstdint>

namespace SecurityApi {

class Pkcs12File2;

// Signs with the authentication key (key type 0) or the signature key (6);
// the waiting new keys never sign.
class Pkcs12File2Signer : public Signer {
public:
    // `unused` is handed in by the factory and not read.
    Pkcs12File2Signer(Pkcs12File2* medium, int32_t unused);
    Pkcs12File2Signer(const Pkcs12File2Signer&) = delete;
    Pkcs12File2Signer& operator=(const Pkcs12File2Signer&) = delete;
    ~Pkcs12File2Signer() override;

    // ParameterException 287 for another key type.
    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;

private:
    static constexpr int32_t kIso9796v1 = 3;
    static constexpr int32_t kRipemd160 = 2;

    const Pkcs12RsaPrivateKey& keyOf(const KeyIdentifier& key) const;

    Pkcs12File2* medium_;
};

} // namespace SecurityApi
