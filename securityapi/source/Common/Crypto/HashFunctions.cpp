#include "Common/Crypto/HashFunctions.h"

#include "Common/Crypto/EbicsA00xHashFilter.h"
#include "Common/Crypto/Mdc2.h"
#include "Common/Crypto/OpensslAlgorithms.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/HashFunctions"};

// The filtered bytes go through one buffer. Any size up to 1 MiB bounds the
// memory; 64 KiB stays in the processor's second-level cache between the
// filter writing it and the digest reading it, which is measurably faster.
constexpr size_t kFilterBufferSize = 65536;

// The digest calls cannot fail for these inputs except when memory runs out.
void check(int ok)
{
    if (ok != 1) {
        throw std::bad_alloc();
    }
}

ByteArray digest(const EVP_MD* md, const ByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_Digest(data.get(), data.size(), out, &length, md, nullptr));
    return ByteArray(out, length);
}

const EVP_MD* mdOf(HashAlgorithmId algorithm)
{
    switch (algorithm) {
    case HashAlgorithmSha1:
        return OpensslAlgorithms::sha1();
    case HashAlgorithmSha256:
        return OpensslAlgorithms::sha256();
    case HashAlgorithmRipemd160:
        return OpensslAlgorithms::ripemd160();
    }
    raise<NotSupportedException>(kSource,
                                 "SignHashalg '" + std::to_string(algorithm) + "' not supported.");
}

} // namespace

ByteArray sha1(const ByteArray& data)
{
    return digest(OpensslAlgorithms::sha1(), data);
}

ByteArray sha256(const ByteArray& data)
{
    return digest(OpensslAlgorithms::sha256(), data);
}

ByteArray ripemd160(const ByteArray& data)
{
    return digest(OpensslAlgorithms::ripemd160(), data);
}

ByteArray mdc2(const ByteArray& data)
{
    Mdc2 hash;
    hash.update(data.get(), data.size());
    return hash.finish();
}

ByteArray ripemd160WithoutLineBreaks(const ByteArray& data)
{
    DigestStream stream(HashAlgorithmRipemd160, true);
    stream.update(data.get(), data.size());
    return stream.finish();
}

ByteArray sha256WithoutLineBreaks(const ByteArray& data)
{
    DigestStream stream(HashAlgorithmSha256, true);
    stream.update(data.get(), data.size());
    return stream.finish();
}

void DigestStream::ContextDeleter::operator()(evp_md_ctx_st* context) const noexcept
{
    EVP_MD_CTX_free(context);
}

DigestStream::DigestStream(HashAlgorithmId algorithm, bool withoutLineBreaks)
    : context_(EVP_MD_CTX_new())
{
    if (!context_) {
        throw std::bad_alloc();
    }
    check(EVP_DigestInit_ex(context_.get(), mdOf(algorithm), nullptr));
    if (withoutLineBreaks) {
        buffer_.reset(new unsigned char[kFilterBufferSize]);
    }
}

DigestStream::~DigestStream()
{
    // The data may be secret; what the filter copied of it does not stay.
    if (buffer_) {
        wipeMemory(buffer_.get(), kFilterBufferSize);
    }
}

void DigestStream::update(const unsigned char* data, size_t length)
{
    if (!buffer_) {
        if (length > 0) {
            check(EVP_DigestUpdate(context_.get(), data, length));
        }
        return;
    }
    size_t position = 0;
    while (position < length) {
        // Each slice of the input fits the buffer even when nothing is dropped.
        const size_t slice = std::min(kFilterBufferSize, length - position);
        const size_t kept =
            EbicsA00xHashFilter::copyWithoutLineBreaks(data + position, slice, buffer_.get());
        position += slice;
        if (kept > 0) {
            check(EVP_DigestUpdate(context_.get(), buffer_.get(), kept));
        }
    }
}

ByteArray DigestStream::finish()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(context_.get(), out, &length));
    return ByteArray(out, length);
}

} // namespace SecurityApi
