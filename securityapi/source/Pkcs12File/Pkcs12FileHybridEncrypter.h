#pragma once

#include "Common/Media/HybridEncrypter.h"

namespace SecurityApi {

class Pkcs12File;

// Message keys of a PKCS#12 medium: 16 random bytes, encrypted with raw RSA
// for the bank's encryption key.
class Pkcs12FileHybridEncrypter : public HybridEncrypter {
public:
    static constexpr uint16_t kMessageKeyLength = 16;

    explicit Pkcs12FileHybridEncrypter(Pkcs12File* medium);
    Pkcs12FileHybridEncrypter(const Pkcs12FileHybridEncrypter&) = delete;
    Pkcs12FileHybridEncrypter& operator=(const Pkcs12FileHybridEncrypter&) = delete;
    ~Pkcs12FileHybridEncrypter() override;

    // ParameterException 181 for a key type other than 2; KeyNotValidated
    // 12, BankNotFound 19, KeyNotFound 11; the ByteArray's 51 when the
    // message key is longer than the modulus.
    ByteArray encryptMessageKey(const KeyIdentifier& key, const ByteArray& messageKey) override;
    ByteArray makeMessageKey() override;

private:
    void checkBankKeysValidated(const KeyIdentifier& key) const;

    Pkcs12File* medium_;
};

} // namespace SecurityApi
