/*
 * Reads a PKCS#12 structure into a key, its matching certificate and the remaining ones, and
 * builds such a structure in two steps. Reading checks the iteration limit and the MAC, then walks
 * the bags, collecting the certificates in one list that is sorted into match and rest only after
 * the walk. Building first appends safes to a stack, then wraps that stack and adds the MAC.
 * Failures leave their reasons on OpenSSL's error queue.
 */
#include "Pkcs12File/Pkcs12Ext.h"

#include "Pkcs12File/Pkcs12BagWalk.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>

namespace SecurityApi {

namespace {

constexpr int kDefaultIterations = 2048;

// The line comes from the caller so that the queue entry names the place of the failure. ERR_new
// must come first: it opens the entry that the next two calls fill.
void raiseReason(int reason, int line)
{
    ERR_new();
    ERR_set_debug(__FILE__, line, "PKCS12EXT_parse2");
    ERR_set_error(ERR_LIB_PKCS12, reason, nullptr);
}

// The state of one walk over the bags of a file.
struct BagWalk {
    const char* pass;
    EVP_PKEY** pkey; // null when no key is wanted
    int keysToSkip;  // key bags still to pass before the wanted one
    STACK_OF(X509) * certificates;
};

using Outcome = Pkcs12BagWalk::Outcome;

// Counts key bags in walk order, nested ones included. With keysToSkip 1 the first bag lowers it
// to 0 and is passed over without being decoded, and the second is wanted; from then on the
// non-null *walk.pkey ends the search. An index past the last key bag leaves *walk.pkey null, and
// the walk still succeeds.
Outcome takeKey(const PKCS12_SAFEBAG* bag, BagWalk& walk)
{
    if (walk.pkey == nullptr || *walk.pkey != nullptr) {
        return Outcome::Done;
    }
    const bool wanted = walk.keysToSkip == 0;
    --walk.keysToSkip;
    if (!wanted) {
        return Outcome::Done;
    }
    *walk.pkey = Pkcs12BagWalk::privateKeyOf(bag, walk.pass, -1);
    return *walk.pkey != nullptr ? Outcome::Done : Outcome::Stopped;
}

Outcome takeCertificate(const PKCS12_SAFEBAG* bag, BagWalk& walk)
{
    if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) {
        return Outcome::Done;
    }
    X509* certificate = Pkcs12BagWalk::certificateOf(bag);
    if (certificate == nullptr) {
        return Outcome::Stopped;
    }
    // The stack owns the certificate only once the push has succeeded.
    if (sk_X509_push(walk.certificates, certificate) <= 0) {
        X509_free(certificate);
        return Outcome::Stopped;
    }
    return Outcome::Done;
}

Outcome walkBag(const PKCS12_SAFEBAG* bag, BagWalk& walk)
{
    switch (PKCS12_SAFEBAG_get_nid(bag)) {
    case NID_keyBag:
    case NID_pkcs8ShroudedKeyBag:
        return takeKey(bag, walk);
    case NID_certBag:
        return takeCertificate(bag, walk);
    // Nested bags go through walkBag with the same state, so the key count and the certificate
    // list carry on across levels.
    case NID_safeContentsBag:
        return Pkcs12BagWalk::walkBags(
            PKCS12_SAFEBAG_get0_safes(bag),
            [&walk](const PKCS12_SAFEBAG* inner) { return walkBag(inner, walk); });
    default:
        return Outcome::Done;
    }
}

// Which password opens the MAC: the given one, or for none or "" first no
// password, then the empty text. False with reason 113 queued when none.
bool verifyMac(PKCS12* p12, const char*& pass)
{
    if (pass == nullptr || *pass == '\0') {
        // The mark lets a successful second try drop the reasons queued by the first. When both
        // fail, only the mark goes and the reasons stay in front of the MAC failure.
        ERR_set_mark();
        if (PKCS12_verify_mac(p12, nullptr, 0) == 1) {
            ERR_pop_to_mark();
            pass = nullptr;
            return true;
        }
        // OpenSSL derives different MAC keys for a null and an empty password, so the form that
        // fits is handed back through pass and the bags are then opened with that same form.
        if (PKCS12_verify_mac(p12, "", 0) == 1) {
            ERR_pop_to_mark();
            pass = "";
            return true;
        }
        ERR_clear_last_mark();
    } else if (PKCS12_verify_mac(p12, pass, -1) == 1) {
        return true;
    }
    raiseReason(PKCS12_R_MAC_VERIFY_FAILURE, __LINE__);
    return false;
}

void freeReturned(EVP_PKEY** pkey, X509** cert)
{
    if (pkey != nullptr) {
        EVP_PKEY_free(*pkey);
        *pkey = nullptr;
    }
    if (cert != nullptr) {
        X509_free(*cert);
        *cert = nullptr;
    }
}

bool copyKeyAttribute(PKCS12_SAFEBAG* bag, const EVP_PKEY* pkey, int nid)
{
    const int index = EVP_PKEY_get_attr_by_NID(pkey, nid, -1);
    if (index < 0) {
        return true;
    }
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(EVP_PKEY_get_attr(pkey, index), 0);
    // For these types the ASN1_TYPE union holds no ASN1_STRING, so reading asn1_string below would
    // use the wrong member.
    if (value == nullptr || value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL ||
        value->type == V_ASN1_OBJECT) {
        return false;
    }
    const ASN1_STRING* text = value->value.asn1_string;
    return PKCS12_add1_attr_by_NID(bag, nid, value->type, ASN1_STRING_get0_data(text),
                                   ASN1_STRING_length(text)) == 1;
}

bool nameBag(PKCS12_SAFEBAG* bag, const char* name, const unsigned char* keyId, int keyIdLength)
{
    return (name == nullptr || PKCS12_add_friendlyname_utf8(bag, name, -1) == 1) &&
           (keyIdLength == 0 ||
            PKCS12_add_localkeyid(bag, const_cast<unsigned char*>(keyId), keyIdLength) == 1);
}

} // namespace

int PKCS12EXT_parse2(PKCS12* p12, const char* pass, EVP_PKEY** pkey, int keyIndex, X509** cert,
                     STACK_OF(X509) * *ca)
{
    if (p12 == nullptr) {
        raiseReason(PKCS12_R_INVALID_NULL_PKCS12_POINTER, __LINE__);
        return 0;
    }
    // takeKey reads a non-null *pkey as already found, so the place must be cleared before the
    // walk.
    if (pkey != nullptr) {
        *pkey = nullptr;
    }
    if (cert != nullptr) {
        *cert = nullptr;
    }
    // Refused before the MAC derives its key with the count.
    if (!Pkcs12BagWalk::macIterationsAllowed(p12) || !verifyMac(p12, pass)) {
        return 0;
    }
    STACK_OF(X509)* found = sk_X509_new_null();
    if (found == nullptr) {
        raiseReason(ERR_R_MALLOC_FAILURE, __LINE__);
        return 0;
    }
    BagWalk walk{pass, pkey, keyIndex, found};
    const Outcome outcome = Pkcs12BagWalk::walkContents(
        p12, pass, -1, false, [&walk](const PKCS12_SAFEBAG* bag) { return walkBag(bag, walk); });
    if (outcome != Outcome::Done) {
        raiseReason(PKCS12_R_PARSE_ERROR, __LINE__);
        freeReturned(pkey, cert);
        sk_X509_pop_free(found, X509_free);
        return 0;
    }

    STACK_OF(X509)* created = nullptr;
    X509* certificate = nullptr;
    // Popping starts at the last certificate of the walk, so of several that fit the key the last
    // one becomes *cert. For A, B, C with B matching, *cert is B and *ca receives C, then A.
    // Without a key nothing is matched.
    while ((certificate = sk_X509_pop(found)) != nullptr) {
        if (pkey != nullptr && *pkey != nullptr && cert != nullptr && *cert == nullptr) {
            // The test queues its reasons when the pair does not match.
            ERR_set_mark();
            const bool matches = X509_check_private_key(certificate, *pkey) == 1;
            ERR_pop_to_mark();
            if (matches) {
                *cert = certificate;
                continue;
            }
        }
        if (ca == nullptr) {
            X509_free(certificate);
            continue;
        }
        if (*ca == nullptr) {
            created = *ca = sk_X509_new_null();
        }
        if (*ca == nullptr || sk_X509_push(*ca, certificate) <= 0) {
            X509_free(certificate);
            sk_X509_pop_free(found, X509_free);
            // created is set only when the stack was made here; a stack the caller brought must
            // not be freed.
            if (created != nullptr) {
                sk_X509_pop_free(created, X509_free);
                *ca = nullptr;
            }
            freeReturned(pkey, cert);
            raiseReason(ERR_R_MALLOC_FAILURE, __LINE__);
            return 0;
        }
    }
    sk_X509_free(found);
    return 1;
}

int PKCS12EXT_addKeyAndCertificate(STACK_OF(PKCS7) * *safes, const char* pass, const char* name,
                                   EVP_PKEY* pkey, X509* cert, STACK_OF(X509) * ca, int nidKey,
                                   int nidCert, int iter, int keyType)
{
    if (nidKey == 0) {
        nidKey = NID_aes_256_cbc;
    }
    if (nidCert == 0) {
        nidCert = NID_aes_256_cbc;
    }
    if (iter == 0) {
        iter = kDefaultIterations;
    }
    unsigned char keyId[EVP_MAX_MD_SIZE];
    unsigned int keyIdLength = 0;
    if (pkey != nullptr && cert != nullptr) {
        if (X509_check_private_key(cert, pkey) != 1) {
            return 0;
        }
    }
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    bool ok = true;
    if (pkey != nullptr && cert != nullptr) {
        ok = X509_digest(cert, EVP_sha1(), keyId, &keyIdLength) == 1;
    }
    if (ok && cert != nullptr) {
        // PKCS12_add_cert copies a certificate's own alias and key id into its bag. Clearing them,
        // which changes the caller's cert object, keeps nameBag from adding a second friendly name
        // or local key id.
        X509_alias_set1(cert, nullptr, 0);
        X509_keyid_set1(cert, nullptr, 0);
        PKCS12_SAFEBAG* bag = PKCS12_add_cert(&bags, cert);
        ok = bag != nullptr && nameBag(bag, name, keyId, static_cast<int>(keyIdLength));
    }
    for (int i = 0; ok && i < sk_X509_num(ca); ++i) {
        ok = PKCS12_add_cert(&bags, sk_X509_value(ca, i)) != nullptr;
    }
    if (ok && bags != nullptr) {
        ok = PKCS12_add_safe(safes, bags, nidCert, iter, pass) == 1;
        // The safe holds an encoded copy, so the bags are freed whether or not it was added. The
        // null then makes PKCS12_add_key start a new stack, keeping the key bag out of the
        // certificate safe.
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        bags = nullptr;
    }
    if (ok && pkey != nullptr) {
        PKCS12_SAFEBAG* bag = PKCS12_add_key(&bags, pkey, keyType, iter, nidKey, pass);
        // Encryption of the key is done per bag by PKCS12_add_key, so its safe is added with -1,
        // which means unencrypted.
        ok = bag != nullptr && copyKeyAttribute(bag, pkey, NID_ms_csp_name) &&
             copyKeyAttribute(bag, pkey, NID_LocalKeySet) &&
             nameBag(bag, name, keyId, static_cast<int>(keyIdLength)) &&
             PKCS12_add_safe(safes, bags, -1, 0, nullptr) == 1;
    }
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    if (!ok) {
        sk_PKCS7_pop_free(*safes, PKCS7_free);
        *safes = nullptr;
        return 0;
    }
    return 1;
}

PKCS12* PKCS12EXT_createFromSafes(STACK_OF(PKCS7) * safes, const char* pass, int /*unused*/,
                                  int macIter)
{
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    if (p12 == nullptr) {
        return nullptr;
    }
    if (macIter == 0) {
        macIter = kDefaultIterations;
    }
    if (macIter != -1 && PKCS12_set_mac(p12, pass, -1, nullptr, 0, macIter, EVP_sha256()) != 1) {
        PKCS12_free(p12);
        return nullptr;
    }
    // PKCS12_add_safes packs the safes without taking them over, so they are freed only here,
    // where nothing can fail any more.
    sk_PKCS7_pop_free(safes, PKCS7_free);
    return p12;
}

} // namespace SecurityApi
