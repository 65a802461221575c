#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/Pkcs12FileBankKey.h"

#include <cstdint>

namespace SecurityApi {

// One bank of a PKCS#12 key file: its identification and up to two bank
// keys, the signature key (usage 1) and the encryption key (usage 2). The
// keys always carry the connection's identification, so that a change here
// makes them build new certificates at the next write.
class Pkcs12FileBankConnection : public HeapObject {
public:
    // A bank without keys.
    Pkcs12FileBankConnection(const ByteArray& countryCode, const ByteArray& bankCode,
                             const ByteArray& userId);
    // A bank made of its keys (either may be empty); the identification
    // comes from the first present key.
    Pkcs12FileBankConnection(const HeapObjectPtr<Pkcs12FileBankKey>& signatureKey,
                             const HeapObjectPtr<Pkcs12FileBankKey>& encryptionKey);
    Pkcs12FileBankConnection(const Pkcs12FileBankConnection&) = delete;
    Pkcs12FileBankConnection& operator=(const Pkcs12FileBankConnection&) = delete;
    ~Pkcs12FileBankConnection() override;

    const ByteArray& getCountryCode() const noexcept { return countryCode_; }
    const ByteArray& getBankCode() const noexcept { return bankCode_; }
    const ByteArray& getUserId() const noexcept { return userId_; }
    // The signature key for 1, the encryption key for 2; empty otherwise.
    HeapObjectPtr<Pkcs12FileBankKey> getBankKey(int32_t usage) const;
    // By the key's usage; a key of any other usage is ignored.
    void setBankKey(const HeapObjectPtr<Pkcs12FileBankKey>& key);
    void setSignatureKey(const HeapObjectPtr<Pkcs12FileBankKey>& key);
    void setEncryptionKey(const HeapObjectPtr<Pkcs12FileBankKey>& key);
    // Also change the field on both keys.
    void setCountryCode(const ByteArray& value);
    void setBankCode(const ByteArray& value);
    void setUserId(const ByteArray& value);

private:
    void alignKey(Pkcs12FileBankKey& key) const;

    ByteArray countryCode_;
    ByteArray bankCode_;
    ByteArray userId_;
    HeapObjectPtr<Pkcs12FileBankKey> signatureKey_;
    HeapObjectPtr<Pkcs12FileBankKey> encryptionKey_;
};

} // namespace SecurityApi
