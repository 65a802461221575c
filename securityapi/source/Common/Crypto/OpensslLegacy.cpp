// The one place that calls OpenSSL routines deprecated in OpenSSL 3; see
// OpensslLegacy.h for why they are still needed.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Common/Crypto/OpensslLegacy.h"

#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/rsa.h>

namespace SecurityApi::OpensslLegacy {

// The init, update and final wrappers of the three digests share one shape, context first and by
// reference, so that they fit the function parameters of OpensslHashImpl.
void sha1Init(SHA_CTX& context)
{
    SHA1_Init(&context);
}

void sha1Update(SHA_CTX& context, const unsigned char* data, size_t length)
{
    SHA1_Update(&context, data, length);
}

// OpenSSL expects the digest before the context, the reverse of this signature; digest needs room
// for 20 bytes.
void sha1Final(SHA_CTX& context, unsigned char* digest)
{
    SHA1_Final(digest, &context);
}

void sha256Init(SHA256_CTX& context)
{
    SHA256_Init(&context);
}

void sha256Update(SHA256_CTX& context, const unsigned char* data, size_t length)
{
    SHA256_Update(&context, data, length);
}

// Writes 32 bytes to digest.
void sha256Final(SHA256_CTX& context, unsigned char* digest)
{
    SHA256_Final(digest, &context);
}

void ripemd160Init(RIPEMD160_CTX& context)
{
    RIPEMD160_Init(&context);
}

void ripemd160Update(RIPEMD160_CTX& context, const unsigned char* data, size_t length)
{
    RIPEMD160_Update(&context, data, length);
}

// Writes 20 bytes to digest.
void ripemd160Final(RIPEMD160_CTX& context, unsigned char* digest)
{
    RIPEMD160_Final(digest, &context);
}

// Returns 1, or 0 when the data does not fit: the padding takes at least 11 of the tlen bytes.
int paddingAddPkcs1Type1(unsigned char* to, int tlen, const unsigned char* from, int flen)
{
    return RSA_padding_add_PKCS1_type_1(to, tlen, from, flen);
}

// Unlike the function above, this returns the length of the data found, or -1 for a malformed
// block, so success must not be tested as equal to 1. num is the modulus size in bytes.
int paddingCheckPkcs1Type1(unsigned char* to, int tlen, const unsigned char* from, int flen,
                           int num)
{
    return RSA_padding_check_PKCS1_type_1(to, tlen, from, flen, num);
}

// Fills em with as many bytes as the modulus has, so the caller must provide that much room.
int paddingAddPss(const EVP_PKEY* key, unsigned char* em, const unsigned char* mHash,
                  const EVP_MD* hash, const EVP_MD* mgf1Hash, int saltLength)
{
    // The RSA view is owned by the EVP key; it only supplies the modulus size.
    RSA* rsa = const_cast<RSA*>(EVP_PKEY_get0_RSA(key));
    // A key of another type has no RSA view and gives the same 0 as failed padding.
    if (rsa == nullptr) {
        return 0;
    }
    return RSA_padding_add_PKCS1_PSS_mgf1(rsa, em, mHash, hash, mgf1Hash, saltLength);
}

// Checks a block already recovered by the RSA operation; em is that block, not the signature.
int verifyPss(const EVP_PKEY* key, const unsigned char* mHash, const EVP_MD* hash,
              const EVP_MD* mgf1Hash, const unsigned char* em, int saltLength)
{
    RSA* rsa = const_cast<RSA*>(EVP_PKEY_get0_RSA(key));
    if (rsa == nullptr) {
        return 0;
    }
    return RSA_verify_PKCS1_PSS_mgf1(rsa, mHash, hash, mgf1Hash, em, saltLength);
}

void desEncryptBlock(const unsigned char key[8], const unsigned char in[8], unsigned char out[8])
{
    DES_cblock keyBlock;
    DES_cblock input;
    DES_cblock output;
    // Working on copies leaves the caller's key unchanged and lets in and out be the same array,
    // since out is written only after the encryption.
    for (int i = 0; i < 8; ++i) {
        keyBlock[i] = key[i];
        input[i] = in[i];
    }
    DES_key_schedule schedule;
    // The unchecked call accepts wrong parity bits and weak keys; chaining values used as keys
    // have arbitrary parity, which a checking call would refuse.
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_ecb_encrypt(&input, &output, &schedule, DES_ENCRYPT);
    for (int i = 0; i < 8; ++i) {
        out[i] = output[i];
    }
    // MDC-2 also hashes passwords: leave no key material on the stack.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(keyBlock, sizeof keyBlock);
    OPENSSL_cleanse(input, sizeof input);
    OPENSSL_cleanse(output, sizeof output);
}

} // namespace SecurityApi::OpensslLegacy
