/*
 * Computes a 16-byte hash by encrypting each 8-byte block with DES under two chaining values and
 * mixing the results back into them. Input may be split at any point without changing the digest,
 * because update keeps an incomplete block in pending_ until more data arrives. finish pads and
 * hashes that remainder, joins the two halves and resets the state.
 */
#include "Common/Crypto/Mdc2.h"

#include "Common/Crypto/OpensslLegacy.h"

#include <algorithm>
#include <cstring>

namespace SecurityApi {

Mdc2::Mdc2()
{
    reset();
}

Mdc2::~Mdc2()
{
    wipeMemory(h_, sizeof h_);
    wipeMemory(hh_, sizeof hh_);
    wipeMemory(pending_, sizeof pending_);
}

void Mdc2::reset() noexcept
{
    std::memset(h_, 0x52, sizeof h_);
    std::memset(hh_, 0x25, sizeof hh_);
    std::memset(pending_, 0, sizeof pending_);
    pendingLength_ = 0;
}

void Mdc2::processBlock(const unsigned char block[BlockSize]) noexcept
{
    // The two chaining values become DES keys; their second and third bits
    // are forced to 10 and 01 so the two halves never use the same key.
    h_[0] = static_cast<unsigned char>((h_[0] & 0x9F) | 0x40);
    hh_[0] = static_cast<unsigned char>((hh_[0] & 0x9F) | 0x20);
    unsigned char left[BlockSize];
    unsigned char right[BlockSize];
    OpensslLegacy::desEncryptBlock(h_, block, left);
    OpensslLegacy::desEncryptBlock(hh_, block, right);
    // XORing the block into both ciphertexts keeps the step from being undone by decrypting with a
    // known chaining value.
    for (size_t i = 0; i < BlockSize; ++i) {
        left[i] ^= block[i];
        right[i] ^= block[i];
    }
    // Swap the right halves of the two results.
    std::memcpy(h_, left, 4);
    std::memcpy(h_ + 4, right + 4, 4);
    std::memcpy(hh_, right, 4);
    std::memcpy(hh_ + 4, left + 4, 4);
    wipeMemory(left, sizeof left);
    wipeMemory(right, sizeof right);
}

void Mdc2::update(const unsigned char* data, size_t length)
{
    if (length == 0) {
        return;
    }
    size_t i = 0;
    if (pendingLength_ > 0) {
        // With 5 bytes pending and 10 arriving, 3 complete the block; the other 7 are too few for
        // the loop below and become the new remainder.
        const size_t take = std::min(BlockSize - pendingLength_, length);
        std::memcpy(pending_ + pendingLength_, data, take);
        pendingLength_ += take;
        i = take;
        if (pendingLength_ < BlockSize) {
            return;
        }
        processBlock(pending_);
        pendingLength_ = 0;
    }
    for (; i + BlockSize <= length; i += BlockSize) {
        processBlock(data + i);
    }
    if (i < length) {
        std::memcpy(pending_, data + i, length - i);
        pendingLength_ = length - i;
    }
}

ByteArray Mdc2::finish()
{
    // Input that ends on a block boundary gets no padding block, so 5 bytes hash the same as those
    // 5 followed by three zero bytes.
    if (pendingLength_ > 0) {
        std::memset(pending_ + pendingLength_, 0, BlockSize - pendingLength_);
        processBlock(pending_);
    }
    ByteArray digest(static_cast<uint32_t>(DigestLength), 0);
    std::memcpy(digest.get(), h_, BlockSize);
    std::memcpy(digest.get() + BlockSize, hh_, BlockSize);
    // The digest is copied out first, because the reset overwrites both chaining values.
    reset();
    return digest;
}

} // namespace SecurityApi
