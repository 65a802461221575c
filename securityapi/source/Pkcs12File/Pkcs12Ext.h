#pragma once

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

// PKCS#12 reading and building beside OpenSSL's own PKCS12_parse and
// PKCS12_create, in OpenSSL's manner: 1 (or a structure) for success, 0 (or
// null) for failure with the reason on the calling thread's OpenSSL error
// queue (library PKCS12). Nothing here throws.
namespace SecurityApi {

// Opens `p12` with `pass` (null or "" tries no password, then the empty
// text) and returns the private key of the `keyIndex`-th key bag (from 0),
// the certificate matching it and the remaining certificates, each where a
// place is given. The remaining certificates come in the reverse order of
// the file, appended to *ca (created when null). A missing key or matching
// certificate is no failure. Reasons: 105 null structure, 113 MAC failure
// (after OpenSSL's own "mac absent" for a file without MAC), 114 parse
// error. An iteration count above Pkcs12BagWalk's limit (the MAC's, an
// encrypted content's or a key bag's) fails before anything is derived with
// it, with "invalid iteration count" as the first reason. On failure nothing
// is returned.
int PKCS12EXT_parse2(PKCS12* p12, const char* pass, EVP_PKEY** pkey, int keyIndex, X509** cert,
                     STACK_OF(X509) * *ca);

// Appends to *safes (created when null) an encrypted safe with the
// certificate bags of `cert` and `ca` and a plain safe with the shrouded key
// bag of `pkey`; the bags of key and certificate carry `name` and the SHA-1
// of the certificate as local key id. Encryption NIDs 0 mean AES-256-CBC,
// iteration count 0 means 2048. Returns 0 without touching *safes when
// `cert` does not match `pkey`; on any other failure frees *safes and sets
// it to null.
int PKCS12EXT_addKeyAndCertificate(STACK_OF(PKCS7) * *safes, const char* pass, const char* name,
                                   EVP_PKEY* pkey, X509* cert, STACK_OF(X509) * ca, int nidKey,
                                   int nidCert, int iter, int keyType);

// A PKCS#12 structure of the safes with a SHA-256 MAC keyed with `pass`
// (macIter 0 means 2048, -1 no MAC). Takes over and frees `safes` on
// success; on failure returns null and leaves them to the caller. `unused`
// is not read.
PKCS12* PKCS12EXT_createFromSafes(STACK_OF(PKCS7) * safes, const char* pass, int unused,
                                  int macIter);

} // namespace SecurityApi
