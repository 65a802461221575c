#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// Hash algorithm ids, the same wherever a hash function is named by number.
enum HashAlgorithmId : int32_t {
    HashAlgorithmSha1 = 0,
    HashAlgorithmSha256 = 1,
    HashAlgorithmRipemd160 = 2,
};

// Counted incremental hash. Only whole 64-byte blocks ever reach the digest
// context; the rest waits in a pending buffer. That keeps the chaining value
// and the bit count exportable at any time, so a chip card can finish a
// hash that the PC started.
class Hasher : public HeapObject {
public:
    ~Hasher() override;

    virtual uint32_t getBlockSize() const = 0;
    virtual uint32_t getDigestLength() const = 0;
    virtual int32_t getAlgorithm() const = 0;
    virtual void update(const ByteArray& data) = 0;
    // The digest of everything given since the last finish or reset; the
    // hasher is ready for a new hash afterwards.
    virtual ByteArray finish() = 0;
    // The chaining value after the whole blocks hashed so far, in the byte
    // order of the function's digest; pending bytes are not included.
    virtual ByteArray getIntermediateHash() const = 0;
    // The number of bits that reached the chaining value, 8 bytes big-endian.
    virtual ByteArray getProcessedBitCount() const = 0;
    virtual bool hasProcessedData() const = 0;
    // The bytes given that wait for their block to fill (fewer than the
    // block size).
    virtual uint32_t getPendingLength() const = 0;
    virtual void reset() = 0;
};

} // namespace SecurityApi
