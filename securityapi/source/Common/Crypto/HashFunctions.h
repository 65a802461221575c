#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Values/ByteArray.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

struct evp_md_ctx_st;

namespace SecurityApi {

// Data too large to hold in one piece more than once (order data of a
// hundred megabytes): a source hands every piece, in order, to the receiver
// it is given, and is called once.
using PieceReceiver = std::function<void(std::string_view)>;
using PieceSource = std::function<void(const PieceReceiver&)>;

// One-shot digests; each returns a new, non-sensitive array.
ByteArray sha1(const ByteArray& data);
ByteArray sha256(const ByteArray& data);
ByteArray ripemd160(const ByteArray& data);
// MDC-2 (ISO/IEC 10118-2 over DES, with the block padding of OpenSSL's
// MDC2), 16 bytes.
ByteArray mdc2(const ByteArray& data);

// The digest of the data with every byte 0x0D, 0x0A and 0x1A left out, as
// EBICS hashes order data. Works through one buffer of 64 KiB, so the
// extra memory stays bounded whatever the size of the data.
ByteArray ripemd160WithoutLineBreaks(const ByteArray& data);
ByteArray sha256WithoutLineBreaks(const ByteArray& data);

// The digests above (SHA-1, SHA-256 or RIPEMD-160, optionally without line
// breaks) over data that arrives in pieces: the same value as the one-shot
// function over all pieces in a row. Filtering works through one buffer of
// 64 KiB, which is wiped at the end.
class DigestStream {
public:
    DigestStream(HashAlgorithmId algorithm, bool withoutLineBreaks);
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;

    void update(const unsigned char* data, size_t length);
    void update(std::string_view piece)
    {
        update(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    }
    // The digest; the stream is used up.
    ByteArray finish();

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const noexcept;
    };

    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
    // Only for the filter; null without it.
    std::unique_ptr<unsigned char[]> buffer_;
};

} // namespace SecurityApi
