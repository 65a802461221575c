#pragma once

#include "support/FakeMedia.h"
#include "support/RsaKeyMaker.h"

#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyInfo.h"

#include <cstdint>
#include <map>

// Companions of the fake medium that work with real RSA keys, so that
// OpenSSL can check what a caller receives from them.
namespace ZsTest {

// Signs with the keys given per key type (PKCS#1 v1.5 or PSS; SHA-1 or
// SHA-256). Its own procedure is PKCS#1 v1.5 over SHA-256, so OpenSSL's
// SHA-256 verification accepts what signDataDefault gives. A key type
// without a key is refused with ParameterException 287.
class FakeSigner : public SecurityApi::Signer {
public:
    // The key must outlive the signer (rsaTestKey keeps its keys).
    void useKey(int32_t keyType, const TestRsaKey& key) { keys_[keyType] = &key; }

    SecurityApi::ByteArray signData(const SecurityApi::KeyIdentifier& key,
                                    const SecurityApi::ByteArray& data, int32_t padding,
                                    int32_t hash) override;
    SecurityApi::ByteArray signHashValue(const SecurityApi::KeyIdentifier& key,
                                         const SecurityApi::ByteArray& hashValue, int32_t padding,
                                         int32_t hash) override;
    SecurityApi::ByteArray signHashValueDefault(const SecurityApi::KeyIdentifier& key,
                                                const SecurityApi::ByteArray& hashValue) override;
    // SHA-256 of the data.
    SecurityApi::ByteArray hashData(const SecurityApi::KeyIdentifier& key,
                                    const SecurityApi::ByteArray& data) override;

private:
    const TestRsaKey& keyOf(const SecurityApi::KeyIdentifier& key) const;

    std::map<int32_t, const TestRsaKey*> keys_;
};

// Checks bank signatures (key type 1) with the bank's key pair, by the
// procedure of FakeSigner. The checked forms raise SimpleException while the
// entry's bank signing key is not validated.
class FakeSignatureVerifier : public SecurityApi::SignatureVerifier {
public:
    FakeSignatureVerifier(FakeMedia* medium, const TestRsaKey& bankKey)
        : medium_(medium), bankKey_(bankKey)
    {
    }

    bool verifyData(const SecurityApi::KeyIdentifier& key, const SecurityApi::ByteArray& data,
                    const SecurityApi::ByteArray& signature, int32_t padding,
                    int32_t hash) override;
    bool verifyDataDefault(const SecurityApi::KeyIdentifier& key,
                           const SecurityApi::ByteArray& data,
                           const SecurityApi::ByteArray& signature) override;
    bool verifyDataUnchecked(const SecurityApi::KeyIdentifier& key,
                             const SecurityApi::ByteArray& data,
                             const SecurityApi::ByteArray& signature, int32_t padding,
                             int32_t hash) override;
    bool verifyDataUncheckedDefault(const SecurityApi::KeyIdentifier& key,
                                    const SecurityApi::ByteArray& data,
                                    const SecurityApi::ByteArray& signature) override;
    bool verifyWithKey(const SecurityApi::RsaPublicKey& key, const SecurityApi::ByteArray& data,
                       const SecurityApi::ByteArray& signature) override;

private:
    void requireValidated(const SecurityApi::KeyIdentifier& key) const;

    FakeMedia* medium_;
    const TestRsaKey& bankKey_;
};

// Key numbers and versions by key type; an unknown type answers the
// "unknown" KeyInfo (-1, -1). With `refuse` every call raises
// NotSupportedException 208.
class FakeKeyInfoManager : public SecurityApi::KeyInfoManager {
public:
    SecurityApi::KeyInfo getKeyInfo(const SecurityApi::KeyIdentifier& key) override;

    void put(int32_t keyType, const SecurityApi::KeyInfo& info) { infos_[keyType] = info; }
    void refuse() { refused_ = true; }

private:
    std::map<int32_t, SecurityApi::KeyInfo> infos_;
    bool refused_ = false;
};

} // namespace ZsTest
