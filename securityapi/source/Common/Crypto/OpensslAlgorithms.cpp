#include "Common/Crypto/OpensslAlgorithms.h"

#include "Common/Crypto/OpensslProviders.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace SecurityApi {

namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};
using MdPtr = std::unique_ptr<EVP_MD, MdDeleter>;

struct CipherDeleter {
    void operator()(EVP_CIPHER* cipher) const noexcept { EVP_CIPHER_free(cipher); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;

// A failed fetch leaves an error on the queue that belongs to nobody.
MdPtr fetchMd(const char* name)
{
    MdPtr md(EVP_MD_fetch(nullptr, name, nullptr));
    if (!md) {
        ERR_clear_error();
    }
    return md;
}

CipherPtr fetchCipher(const char* name)
{
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    if (!cipher) {
        ERR_clear_error();
    }
    return cipher;
}

MdPtr fetchRipemd160()
{
    MdPtr md = fetchMd("RIPEMD160");
    if (!md) {
        loadOpensslProviders();
        md = fetchMd("RIPEMD160");
    }
    return md;
}

// Each holder is a local static: built on first use, after OpenSSL has
// initialised itself, so it is destroyed before OpenSSL's clean-up at exit;
// its initialisation is thread-safe.
const EVP_MD* orBuiltIn(const MdPtr& fetched, const EVP_MD* builtIn)
{
    return fetched ? fetched.get() : builtIn;
}

const EVP_CIPHER* orBuiltIn(const CipherPtr& fetched, const EVP_CIPHER* builtIn)
{
    return fetched ? fetched.get() : builtIn;
}

} // namespace

const EVP_MD* OpensslAlgorithms::sha1()
{
    static const MdPtr md = fetchMd("SHA1");
    return orBuiltIn(md, EVP_sha1());
}

const EVP_MD* OpensslAlgorithms::sha256()
{
    static const MdPtr md = fetchMd("SHA256");
    return orBuiltIn(md, EVP_sha256());
}

const EVP_MD* OpensslAlgorithms::ripemd160()
{
    static const MdPtr md = fetchRipemd160();
    return orBuiltIn(md, EVP_ripemd160());
}

const EVP_CIPHER* OpensslAlgorithms::desEdeCbc()
{
    static const CipherPtr cipher = fetchCipher("DES-EDE-CBC");
    return orBuiltIn(cipher, EVP_des_ede_cbc());
}

const EVP_CIPHER* OpensslAlgorithms::desEde3Cbc()
{
    static const CipherPtr cipher = fetchCipher("DES-EDE3-CBC");
    return orBuiltIn(cipher, EVP_des_ede3_cbc());
}

} // namespace SecurityApi
