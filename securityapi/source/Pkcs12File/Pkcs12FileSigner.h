#pragma once

#include "Common/Media/Signer.h"

#include <cstdint>

namespace SecurityApi {

class Pkcs12File;

// Signs with the single user key of a PKCS#12 medium (key types 0 and 6).
// The medium's own procedure is ISO/IEC 9796-1 over RIPEMD-160.
class Pkcs12FileSigner : public Signer {
public:
    // `unused` is handed in by the factory and not read.
    Pkcs12FileSigner(Pkcs12File* medium, int32_t unused);
    Pkcs12FileSigner(const Pkcs12FileSigner&) = delete;
    Pkcs12FileSigner& operator=(const Pkcs12FileSigner&) = delete;
    ~Pkcs12FileSigner() override;

    // ParameterException 287 for another key type.
    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;

private:
    static constexpr int32_t kIso9796v1 = 3;
    static constexpr int32_t kRipemd160 = 2;

    void checkKeyType(const KeyIdentifier& key) const;

    Pkcs12File* medium_;
};

} // namespace SecurityApi
