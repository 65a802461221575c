#include "Common/HashFunctions.h"

#include "Common/EbicsA00xHashFilter.h"
#include "Common/Mdc2.h"
#include "Common/OpensslProviders.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <new>

namespace SecurityApi {

namespace {

// The filtered bytes go through one buffer. Any size up to 1 MiB bounds the
// memory; 64 KiB stays in the processor's second-level cache between the
// filter writing it and the digest reading it, which is measurably faster.
constexpr size_t kFilterBufferSize = 65536;

struct MdContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

// The digest calls cannot fail for these inputs except when memory runs out.
void check(int ok)
{
    if (ok != 1) {
        throw std::bad_alloc();
    }
}

const EVP_MD* ripemd160Md()
{
    loadOpensslProviders();
    return EVP_ripemd160();
}

ByteArray digest(const EVP_MD* md, const ByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_Digest(data.get(), data.size(), out, &length, md, nullptr));
    return ByteArray(out, length);
}

ByteArray digestWithoutLineBreaks(const EVP_MD* md, const ByteArray& data)
{
    MdContextPtr context(EVP_MD_CTX_new());
    if (!context) {
        throw std::bad_alloc();
    }
    check(EVP_DigestInit_ex(context.get(), md, nullptr));
    const size_t bufferSize = std::min<size_t>(kFilterBufferSize, data.size());
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bufferSize == 0 ? 1 : bufferSize]);
    const unsigned char* in = data.get();
    size_t position = 0;
    while (position < data.size()) {
        // Each slice of the input fits the buffer even when nothing is dropped.
        const size_t slice = std::min(bufferSize, data.size() - position);
        const size_t kept =
            EbicsA00xHashFilter::copyWithoutLineBreaks(in + position, slice, buffer.get());
        position += slice;
        if (kept > 0) {
            check(EVP_DigestUpdate(context.get(), buffer.get(), kept));
        }
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(context.get(), out, &length));
    if (data.isSensitive()) {
        wipeMemory(buffer.get(), bufferSize);
    }
    return ByteArray(out, length);
}

} // namespace

ByteArray sha1(const ByteArray& data)
{
    return digest(EVP_sha1(), data);
}

ByteArray sha256(const ByteArray& data)
{
    return digest(EVP_sha256(), data);
}

ByteArray ripemd160(const ByteArray& data)
{
    return digest(ripemd160Md(), data);
}

ByteArray mdc2(const ByteArray& data)
{
    Mdc2 hash;
    hash.update(data.get(), data.size());
    return hash.finish();
}

ByteArray ripemd160WithoutLineBreaks(const ByteArray& data)
{
    return digestWithoutLineBreaks(ripemd160Md(), data);
}

ByteArray sha256WithoutLineBreaks(const ByteArray& data)
{
    return digestWithoutLineBreaks(EVP_sha256(), data);
}

} // namespace SecurityApi
