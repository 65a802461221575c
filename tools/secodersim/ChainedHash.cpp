// The one file of the test peers that reaches into OpenSSL's digest
// contexts: a hash begun elsewhere is continued from its chaining value,
// which the EVP interface cannot be given.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "secodersim/ChainedHash.h"

#include <openssl/crypto.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <cstring>

namespace SecoderSim {

namespace {

// SHA-1, SHA-256 and RIPEMD-160 all work on blocks of 64 bytes.
constexpr size_t kBlockBits = 512;
constexpr size_t kCountLength = 8;

// Each byte is widened before its shift, as a high byte moved up 24 bits would not fit a signed
// int. 01 02 03 04 gives 0x01020304.
uint32_t bigEndianWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// RIPEMD-160 keeps its words in this order: 01 02 03 04 gives 0x04030201.
uint32_t littleEndianWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | bytes[0];
}

// Needs at least 8 bytes, or the start index would wrap below zero; continueHash checks the length
// first. A count ending in 02 00 is 512 bits, one block.
uint64_t bitCountOf(const Bytes& state)
{
    uint64_t bits = 0;
    for (size_t i = state.size() - kCountLength; i < state.size(); ++i) {
        bits = bits << 8 | state[i];
    }
    return bits;
}

// Sets the words and the count of a context of the MD4 family.
template <class Context, class Word, size_t Words>
void load(Context& context, Word (&words)[Words], const Bytes& state, bool bigEndian)
{
    for (size_t i = 0; i < Words; ++i) {
        const uint8_t* at = state.data() + 4 * i;
        words[i] = bigEndian ? bigEndianWord(at) : littleEndianWord(at);
    }
    const uint64_t bits = bitCountOf(state);
    context.Nl = static_cast<uint32_t>(bits & 0xFFFFFFFFu);
    context.Nh = static_cast<uint32_t>(bits >> 32);
    // No bytes wait in the context's buffer, which holds because continueHash accepts only counts
    // of whole blocks.
    context.num = 0;
}

template <class Context, class Init, class Update, class Final, class Load>
Bytes run(size_t length, const Bytes& state, const Bytes& rest, Init init, Update update,
          Final final, Load loadState)
{
    Context context;
    // Runs even when a state is loaded after it, since it also sets what the state does not carry,
    // such as the digest length in SHA256_CTX.
    init(&context);
    if (!state.empty()) {
        loadState(context);
    }
    update(&context, rest.data(), rest.size());
    Bytes digest(length);
    // The padding takes in the total bit count, loaded part included, so the digest is that of the
    // whole message.
    final(digest.data(), &context);
    OPENSSL_cleanse(&context, sizeof context);
    return digest;
}

} // namespace

// Matches the two identifier bytes exactly; a longer or shorter identifier gives nothing.
std::optional<HashKind> hashKindOf(const Bytes& algorithmId)
{
    if (algorithmId == Bytes{0x14, 0x10}) {
        return HashKind::Sha1;
    }
    if (algorithmId == Bytes{0x14, 0x30}) {
        return HashKind::Sha256;
    }
    if (algorithmId == Bytes{0x14, 0x20}) {
        return HashKind::Ripemd160;
    }
    return std::nullopt;
}

// RIPEMD-160 shares SHA-1's 20 bytes.
size_t digestLengthOf(HashKind kind)
{
    return kind == HashKind::Sha256 ? SHA256_DIGEST_LENGTH : SHA_DIGEST_LENGTH;
}

std::optional<Bytes> continueHash(HashKind kind, const Bytes& state, const Bytes& rest)
{
    const size_t length = digestLengthOf(kind);
    // A state is 40 bytes for SHA-256 (32 + 8) and 28 for the others. A count of 1024 passes; 1000
    // leaves 488 and is refused. The length test must come before bitCountOf.
    if (!state.empty() &&
        (state.size() != length + kCountLength || bitCountOf(state) % kBlockBits != 0)) {
        return std::nullopt;
    }
    switch (kind) {
    case HashKind::Sha1:
        return run<SHA_CTX>(length, state, rest, SHA1_Init, SHA1_Update, SHA1_Final,
                            [&state](SHA_CTX& c) {
                                // SHA_CTX has five separate members instead of an array, so the
                                // words are loaded here first and then handed over.
                                uint32_t words[5];
                                load(c, words, state, true);
                                c.h0 = words[0];
                                c.h1 = words[1];
                                c.h2 = words[2];
                                c.h3 = words[3];
                                c.h4 = words[4];
                            });
    case HashKind::Sha256:
        return run<SHA256_CTX>(length, state, rest, SHA256_Init, SHA256_Update, SHA256_Final,
                               [&state](SHA256_CTX& c) { load(c, c.h, state, true); });
    case HashKind::Ripemd160:
        return run<RIPEMD160_CTX>(length, state, rest, RIPEMD160_Init, RIPEMD160_Update,
                                  RIPEMD160_Final, [&state](RIPEMD160_CTX& c) {
                                      uint32_t words[5];
                                      load(c, words, state, false);
                                      c.A = words[0];
                                      c.B = words[1];
                                      c.C = words[2];
                                      c.D = words[3];
                                      c.E = words[4];
                                  });
    }
    // Reached only by a value outside the three enumerators.
    return std::nullopt;
}

} // namespace SecoderSim
