/*
 * Test doubles for signing and signature checking that do no cryptography: apart from
 * verifyWithKey, an operation appends one CompanionCall to a vector and returns a fixed answer.
 * The vector is held through a shared_ptr, so a test can keep its own handle and read the calls
 * after the double has been handed over. If a signer and a verifier get the same vector, the calls
 * of both stand in one list in the order they were made.
 */
#pragma once

#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ZsTest {

// One call of a signer or verifier: the operation, the key type, the bytes
// it got and the procedure codes (-1 for the medium's own procedure).
struct CompanionCall {
    // Holds the name of the called method. It is the field that tells a signHashValue entry, whose
    // bytes are a hash value, from a signData entry.
    std::string operation;
    int32_t keyType = -1;
    SecurityApi::ByteArray bytes;
    // Entries are brace-initialised by position and both codes are int32_t, so swapping these two
    // fields would still compile and silently exchange the recorded values.
    int32_t padding = -1;
    int32_t hash = -1;
};

// A signer that answers "signature" and records what the box asked for.
class RecordingSigner : public SecurityApi::Signer {
public:
    // The pointer must refer to a vector, because record() dereferences it without a check.
    explicit RecordingSigner(std::shared_ptr<std::vector<CompanionCall>> calls)
        : calls_(std::move(calls))
    {
    }

    SecurityApi::ByteArray signData(const SecurityApi::KeyIdentifier& key,
                                    const SecurityApi::ByteArray& data, int32_t padding,
                                    int32_t hash) override
    {
        return record("signData", key, data, padding, hash);
    }
    SecurityApi::ByteArray signDataDefault(const SecurityApi::KeyIdentifier& key,
                                           const SecurityApi::ByteArray& data) override
    {
        return record("signDataDefault", key, data, -1, -1);
    }
    SecurityApi::ByteArray signHashValue(const SecurityApi::KeyIdentifier& key,
                                         const SecurityApi::ByteArray& hashValue, int32_t padding,
                                         int32_t hash) override
    {
        return record("signHashValue", key, hashValue, padding, hash);
    }
    SecurityApi::ByteArray signHashValueDefault(const SecurityApi::KeyIdentifier& key,
                                                const SecurityApi::ByteArray& hashValue) override
    {
        return record("signHashValueDefault", key, hashValue, -1, -1);
    }

private:
    // All four signing methods end here. For example, signData with a key of type 1, padding 2 and
    // hash 3 adds {"signData", 1, data, 2, 3}, while signDataDefault with the same key adds
    // {"signDataDefault", 1, data, -1, -1}.
    SecurityApi::ByteArray record(const char* operation, const SecurityApi::KeyIdentifier& key,
                                  const SecurityApi::ByteArray& bytes, int32_t padding,
                                  int32_t hash)
    {
        // The key type is read during the call, so the entry does not depend on the KeyIdentifier
        // afterwards.
        calls_->push_back({operation, key.getKeyType(), bytes, padding, hash});
        // The view spans the nine characters of the word without the terminating zero.
        return SecurityApi::ByteArray(std::string_view("signature"));
    }

    std::shared_ptr<std::vector<CompanionCall>> calls_;
};

// A verifier that accepts every signature and records the form it was
// asked in.
class RecordingVerifier : public SecurityApi::SignatureVerifier {
public:
    explicit RecordingVerifier(std::shared_ptr<std::vector<CompanionCall>> calls)
        : calls_(std::move(calls))
    {
    }

    // The signature parameter is unnamed and is not recorded, so the list shows which data was
    // checked but not against which signature.
    bool verifyData(const SecurityApi::KeyIdentifier& key, const SecurityApi::ByteArray& data,
                    const SecurityApi::ByteArray&, int32_t padding, int32_t hash) override
    {
        return record("verifyData", key, data, padding, hash);
    }
    bool verifyDataDefault(const SecurityApi::KeyIdentifier& key,
                           const SecurityApi::ByteArray& data,
                           const SecurityApi::ByteArray&) override
    {
        return record("verifyDataDefault", key, data, -1, -1);
    }
    bool verifyDataUnchecked(const SecurityApi::KeyIdentifier& key,
                             const SecurityApi::ByteArray& data, const SecurityApi::ByteArray&,
                             int32_t padding, int32_t hash) override
    {
        return record("verifyDataUnchecked", key, data, padding, hash);
    }
    bool verifyDataUncheckedDefault(const SecurityApi::KeyIdentifier& key,
                                    const SecurityApi::ByteArray& data,
                                    const SecurityApi::ByteArray&) override
    {
        return record("verifyDataUncheckedDefault", key, data, -1, -1);
    }
    // This form gets a bare public key instead of a KeyIdentifier. It returns false and adds no
    // entry, so a call to it cannot be seen in the list.
    bool verifyWithKey(const SecurityApi::RsaPublicKey&, const SecurityApi::ByteArray&,
                       const SecurityApi::ByteArray&) override
    {
        return false;
    }

private:
    // The constant true lets the caller's path for a valid signature run with arbitrary bytes.
    bool record(const char* operation, const SecurityApi::KeyIdentifier& key,
                const SecurityApi::ByteArray& bytes, int32_t padding, int32_t hash)
    {
        calls_->push_back({operation, key.getKeyType(), bytes, padding, hash});
        return true;
    }

    std::shared_ptr<std::vector<CompanionCall>> calls_;
};

} // namespace ZsTest
