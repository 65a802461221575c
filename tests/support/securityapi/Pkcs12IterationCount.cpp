/*
 * Rewrites an iteration count inside an encoded PKCS#12 file by decoding its ASN.1 structures,
 * changing the integer and encoding them again. No key is derived with the new count and no
 * content is encrypted again, so the old ciphertext stays beside the new number. Parameters nested
 * in other structures are packed from the inside out. After a change to the contents the MAC is
 * made last, over the packed result.
 */
#include "support/Pkcs12IterationCount.h"

#include <openssl/asn1t.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace ZsTest {

namespace {

// Throws with the oldest entry of OpenSSL's error queue and clears the rest, so that a later
// failure does not report a stale reason. The comparisons made here, such as "not PBKDF2", queue
// nothing themselves, so the text in brackets need not explain them.
void need(bool ok, const char* what)
{
    if (!ok) {
        char reason[256] = {};
        ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
        ERR_clear_error();
        throw std::runtime_error(std::string("withIterationCount: ") + what + " (" + reason + ")");
    }
}

// Item and Parameters must name the same ASN.1 type, since the cast from void* is unchecked. The
// result is a separate copy that the caller frees; changes to it count only once it is packed
// back.
template <typename Parameters>
Parameters* decoded(const ASN1_ITEM* item, const ASN1_TYPE* parameter)
{
    auto* result = static_cast<Parameters*>(ASN1_TYPE_unpack_sequence(item, parameter));
    need(result != nullptr, "parameters do not decode");
    return result;
}

// Sets the count of a PKCS#12 or PKCS#5 v1 scheme, or of PBES2 with PBKDF2.
void setCount(X509_ALGOR* algorithm, uint64_t count)
{
    need(algorithm != nullptr && algorithm->parameter != nullptr, "no parameters");
    // PKCS#12 and PKCS#5 v1 schemes share the PBEPARAM structure of salt and count, so one branch
    // serves them both.
    if (OBJ_obj2nid(algorithm->algorithm) != NID_pbes2) {
        PBEPARAM* pbe = decoded<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter);
        need(ASN1_INTEGER_set_uint64(pbe->iter, count) == 1, "count not set");
        need(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBEPARAM), pbe, &algorithm->parameter) !=
                 nullptr,
             "parameters not encoded");
        PBEPARAM_free(pbe);
        return;
    }
    PBE2PARAM* pbe2 = decoded<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter);
    need(OBJ_obj2nid(pbe2->keyfunc->algorithm) == NID_id_pbkdf2, "not PBKDF2");
    PBKDF2PARAM* kdf = decoded<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter);
    need(ASN1_INTEGER_set_uint64(kdf->iter, count) == 1, "count not set");
    // The PBKDF2 parameters lie encoded inside the PBES2 parameters. They must be packed into pbe2
    // first; packing pbe2 before that would write the old count.
    need(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdf, &pbe2->keyfunc->parameter) !=
             nullptr,
         "key derivation not encoded");
    need(ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbe2, &algorithm->parameter) != nullptr,
         "parameters not encoded");
    PBKDF2PARAM_free(kdf);
    PBE2PARAM_free(pbe2);
}

// Changes the first shrouded key bag of a data content; true when there was one.
bool changeKeyBag(STACK_OF(PKCS7) * contents, int index, uint64_t count)
{
    PKCS7* content = sk_PKCS7_value(contents, index);
    STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(content);
    need(bags != nullptr, "data content does not unpack");
    bool changed = false;
    for (int i = 0; !changed && i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        if (PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag) {
            X509_ALGOR* algorithm = nullptr;
            // Gives the algorithm inside the bag itself, not a copy, so setCount changes the bag
            // in place. The const_cast is needed because the getter returns a const pointer.
            X509_SIG_getm(const_cast<X509_SIG*>(PKCS12_SAFEBAG_get0_pkcs8(bag)), &algorithm,
                          nullptr);
            setCount(algorithm, count);
            changed = true;
        }
    }
    if (changed) {
        // The unpacked bags are a copy, so they are packed into a new PKCS7 that takes the old
        // one's slot. sk_PKCS7_set does not free the element it replaces, hence the explicit free;
        // pointers to the old content are invalid afterwards.
        PKCS7* packed = PKCS12_pack_p7data(bags);
        need(packed != nullptr, "data content not packed");
        sk_PKCS7_set(contents, index, packed);
        PKCS7_free(content);
    }
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    return changed;
}

} // namespace

SecurityApi::ByteArray withIterationCount(const SecurityApi::ByteArray& file,
                                          Pkcs12CountPlace place, uint64_t count,
                                          const std::string& password)
{
    // d2i_PKCS12 moves the pointer it is given past the bytes it has read, so it gets a separate
    // cursor.
    const unsigned char* cursor = file.get();
    PKCS12* p12 = d2i_PKCS12(nullptr, &cursor, static_cast<long>(file.size()));
    need(p12 != nullptr, "no PKCS#12 structure");
    if (place == Pkcs12CountPlace::Mac) {
        const ASN1_INTEGER* iterations = nullptr;
        // The pointer leads into p12 itself, so setting the integer changes the structure
        // directly. It is null when the file has no MAC or leaves the count out.
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12);
        need(iterations != nullptr, "no MAC count");
        need(ASN1_INTEGER_set_uint64(const_cast<ASN1_INTEGER*>(iterations), count) == 1,
             "count not set");
    } else {
        STACK_OF(PKCS7)* contents = PKCS12_unpack_authsafes(p12);
        need(contents != nullptr, "no contents");
        bool changed = false;
        for (int i = 0; !changed && i < sk_PKCS7_num(contents); ++i) {
            PKCS7* content = sk_PKCS7_value(contents, i);
            const int type = OBJ_obj2nid(content->type);
            if (place == Pkcs12CountPlace::EncryptedContent && type == NID_pkcs7_encrypted) {
                setCount(content->d.encrypted->enc_data->algorithm, count);
                changed = true;
            } else if (place == Pkcs12CountPlace::ShroudedKeyBag && type == NID_pkcs7_data) {
                changed = changeKeyBag(contents, i, count);
            }
        }
        need(changed, "nothing at that place");
        // Must come before PKCS12_set_mac, because the MAC covers the packed contents.
        need(PKCS12_pack_authsafes(p12, contents) == 1, "contents not packed");
        sk_PKCS7_pop_free(contents, PKCS7_free);
        // The length -1 makes OpenSSL measure the password up to its terminating zero; the null
        // salt makes it create a random one.
        need(PKCS12_set_mac(p12, password.c_str(), -1, nullptr, 0, 2048, EVP_sha256()) == 1,
             "MAC not made");
    }
    unsigned char* der = nullptr;
    // With der null, i2d_PKCS12 allocates the buffer itself, so it is released with OPENSSL_free
    // after the copy.
    const int length = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    need(length > 0, "not encoded");
    SecurityApi::ByteArray bytes(der, static_cast<uint32_t>(length));
    OPENSSL_free(der);
    return bytes;
}

} // namespace ZsTest
