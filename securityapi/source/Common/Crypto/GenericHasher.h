#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Values/ByteArray.h"

#include <openssl/crypto.h>

#include <cstring>

namespace SecurityApi {

// The Hasher over one hash implementation. Impl provides the digest context
// type and its operations:
//   using Context; static constexpr int32_t Algorithm; DigestLength;
//   static void init(Context&); update(Context&, const unsigned char*, size_t);
//   final(Context&, unsigned char*); ByteArray chainingValue(const Context&);
//   uint64_t bitCount(const Context&).
template <class Impl> class GenericHasher : public Hasher {
public:
    static constexpr uint32_t BlockSize = 64;

    GenericHasher() { Impl::init(context_); }
    ~GenericHasher() override
    {
        // The data hashed may be secret (password hashes): wipe what is left.
        OPENSSL_cleanse(&context_, sizeof context_);
        OPENSSL_cleanse(pending_, sizeof pending_);
    }

    uint32_t getBlockSize() const override { return BlockSize; }
    uint32_t getDigestLength() const override { return Impl::DigestLength; }
    int32_t getAlgorithm() const override { return Impl::Algorithm; }

    void update(const ByteArray& data) override
    {
        const unsigned char* bytes = data.get();
        const size_t length = data.size();
        size_t taken = 0;
        if (pendingLength_ + length >= BlockSize) {
            if (pendingLength_ > 0) {
                // Complete the pending block first.
                taken = BlockSize - pendingLength_;
                std::memcpy(pending_ + pendingLength_, bytes, taken);
                Impl::update(context_, pending_, BlockSize);
                pendingLength_ = 0;
            }
            const size_t whole = (length - taken) / BlockSize * BlockSize;
            if (whole > 0) {
                Impl::update(context_, bytes + taken, whole);
                taken += whole;
            }
        }
        if (taken < length) {
            std::memcpy(pending_ + pendingLength_, bytes + taken, length - taken);
            pendingLength_ += length - taken;
        }
    }

    ByteArray finish() override
    {
        if (pendingLength_ > 0) {
            Impl::update(context_, pending_, pendingLength_);
            pendingLength_ = 0;
        }
        unsigned char digest[Impl::DigestLength];
        Impl::final(context_, digest);
        Impl::init(context_);
        return ByteArray(digest, Impl::DigestLength);
    }

    ByteArray getIntermediateHash() const override { return Impl::chainingValue(context_); }

    ByteArray getProcessedBitCount() const override
    {
        const uint64_t bits = Impl::bitCount(context_);
        ByteArray result(8, 0);
        for (int i = 0; i < 8; ++i) {
            result.at(i) = static_cast<unsigned char>(bits >> (56 - 8 * i));
        }
        return result;
    }

    bool hasProcessedData() const override { return Impl::bitCount(context_) != 0; }

    uint32_t getPendingLength() const override { return static_cast<uint32_t>(pendingLength_); }

    void reset() override
    {
        pendingLength_ = 0;
        Impl::init(context_);
    }

private:
    typename Impl::Context context_;
    unsigned char pending_[BlockSize] = {};
    size_t pendingLength_ = 0;
};

} // namespace SecurityApi
