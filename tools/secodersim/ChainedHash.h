#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace SecoderSim {

using Bytes = std::vector<uint8_t>;

// The hash functions a SECCOS card continues from a state the PC computed.
enum class HashKind { Sha1, Sha256, Ripemd160 };

// The kind of a hash algorithm identifier (14 10, 14 30, 14 20).
std::optional<HashKind> hashKindOf(const Bytes& algorithmId);
size_t digestLengthOf(HashKind kind);

// The digest of a hash that the PC began: `state` is empty (nothing hashed
// yet) or the chaining value in the digest's byte order followed by the
// bit count of the whole blocks hashed, 8 bytes big-endian; the hash goes
// on over `rest` and is finished. Nothing for a state of the wrong length
// or a bit count that is no block boundary.
std::optional<Bytes> continueHash(HashKind kind, const Bytes& state, const Bytes& rest);

} // namespace SecoderSim
