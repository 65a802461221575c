#pragma once

// The few OpenSSL routines that OpenSSL 3 deprecates and that have no
// equivalent in its EVP interface: digest contexts whose chaining value and
// bit count can be read (a chip card finishes a hash that the PC started),
// the bare signature encodings without the signing (the card or the key
// file applies the private key itself) and single-DES blocks for MDC-2.
// Only OpensslLegacy.cpp calls the deprecated functions; everything else
// goes through these wrappers.

#include <openssl/evp.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <cstddef>

namespace SecurityApi::OpensslLegacy {

void sha1Init(SHA_CTX& context);
void sha1Update(SHA_CTX& context, const unsigned char* data, size_t length);
void sha1Final(SHA_CTX& context, unsigned char* digest);

void sha256Init(SHA256_CTX& context);
void sha256Update(SHA256_CTX& context, const unsigned char* data, size_t length);
void sha256Final(SHA256_CTX& context, unsigned char* digest);

void ripemd160Init(RIPEMD160_CTX& context);
void ripemd160Update(RIPEMD160_CTX& context, const unsigned char* data, size_t length);
void ripemd160Final(RIPEMD160_CTX& context, unsigned char* digest);

// PKCS#1 v1.5 block type 1 (00 01 FF... 00 data) of tlen bytes; 1 on success.
int paddingAddPkcs1Type1(unsigned char* to, int tlen, const unsigned char* from, int flen);
// Checks a type-1 block given without its leading 00 byte (num is the
// modulus length) and copies the data behind the separator to `to`;
// returns the data length or -1.
int paddingCheckPkcs1Type1(unsigned char* to, int tlen, const unsigned char* from, int flen,
                           int num);

// EMSA-PSS encoding of mHash for the RSA key into em (EVP_PKEY_get_size
// bytes); 1 on success.
int paddingAddPss(const EVP_PKEY* key, unsigned char* em, const unsigned char* mHash,
                  const EVP_MD* hash, const EVP_MD* mgf1Hash, int saltLength);
// Checks the EMSA-PSS encoding em (EVP_PKEY_get_size bytes) of mHash; 1 when
// it matches.
int verifyPss(const EVP_PKEY* key, const unsigned char* mHash, const EVP_MD* hash,
              const EVP_MD* mgf1Hash, const unsigned char* em, int saltLength);

// One single-DES block in ECB mode; the key's parity bits are ignored.
void desEncryptBlock(const unsigned char key[8], const unsigned char in[8], unsigned char out[8]);

} // namespace SecurityApi::OpensslLegacy
