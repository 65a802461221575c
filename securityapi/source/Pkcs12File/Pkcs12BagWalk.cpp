/*
 * Walks the safe bags of a PKCS#12 structure and checks iteration counts before a key is derived
 * with them. walkContents unpacks one content at a time, checks an encrypted one before decrypting
 * it, and gives its bags to walkBags, which checks each bag before the visitor sees it. Refusals
 * come from countAllowed, whose queued reason iterationsRefused looks for. The walk does not look
 * at the MAC, so macIterationsAllowed has to be called separately, before the MAC is verified.
 */
#include "Pkcs12File/Pkcs12BagWalk.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/proverr.h>

namespace SecurityApi {

namespace {

using Outcome = Pkcs12BagWalk::Outcome;

bool countAllowed(const ASN1_INTEGER* count)
{
    // A missing count passes. One that does not fit 64 bits fails the conversion and is refused
    // like one above the limit.
    int64_t value = 0;
    if (count == nullptr || (ASN1_INTEGER_get_int64(&value, count) == 1 &&
                             value <= Pkcs12BagWalk::kMaxIterationCount)) {
        return true;
    }
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_ITERATION_COUNT);
    return false;
}

// Decodes the parameters of an algorithm; what does not decode is left to
// OpenSSL to refuse, and the reasons of the attempt are dropped.
template <typename Parameters>
Parameters* decoded(const ASN1_ITEM* item, const ASN1_TYPE* parameter)
{
    // The mark confines the clean-up to this attempt; entries queued earlier stay.
    ERR_set_mark();
    auto* result = static_cast<Parameters*>(ASN1_TYPE_unpack_sequence(item, parameter));
    ERR_pop_to_mark();
    return result;
}

// The iteration count of a password-based encryption (the PKCS#12 and
// PKCS#5 v1 schemes, or PBES2 with PBKDF2); other algorithms name none.
bool algorithmAllowed(const X509_ALGOR* algorithm)
{
    if (algorithm == nullptr || algorithm->parameter == nullptr) {
        return true;
    }
    // Anything but PBES2 is tried as a PBEPARAM, a salt and a count; parameters of another shape
    // decode to null and pass.
    if (OBJ_obj2nid(algorithm->algorithm) != NID_pbes2) {
        PBEPARAM* pbe = decoded<PBEPARAM>(ASN1_ITEM_rptr(PBEPARAM), algorithm->parameter);
        const bool allowed = pbe == nullptr || countAllowed(pbe->iter);
        PBEPARAM_free(pbe);
        return allowed;
    }
    PBE2PARAM* pbe2 = decoded<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter);
    bool allowed = true;
    // PBES2 keeps its count one level deeper: its parameters name a key derivation function, and
    // the parameters of PBKDF2 hold the count.
    if (pbe2 != nullptr && pbe2->keyfunc != nullptr &&
        OBJ_obj2nid(pbe2->keyfunc->algorithm) == NID_id_pbkdf2 &&
        pbe2->keyfunc->parameter != nullptr) {
        PBKDF2PARAM* kdf =
            decoded<PBKDF2PARAM>(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter);
        allowed = kdf == nullptr || countAllowed(kdf->iter);
        PBKDF2PARAM_free(kdf);
    }
    PBE2PARAM_free(pbe2);
    return allowed;
}

bool contentAllowed(const PKCS7* content)
{
    // d is a union, so this member may be read only for encrypted data, which the switch in
    // walkContents has established.
    const PKCS7_ENCRYPT* encrypted = content->d.encrypted;
    return encrypted == nullptr || encrypted->enc_data == nullptr ||
           algorithmAllowed(encrypted->enc_data->algorithm);
}

bool bagAllowed(const PKCS12_SAFEBAG* bag)
{
    // A bag of nested safe contents passes here unopened; its inner bags are checked once the
    // visitor hands their list to walkBags.
    if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag) {
        return true;
    }
    const X509_ALGOR* algorithm = nullptr;
    X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
    return algorithmAllowed(algorithm);
}

} // namespace

bool Pkcs12BagWalk::macIterationsAllowed(const PKCS12* p12)
{
    const ASN1_OCTET_STRING* mac = nullptr;
    const ASN1_INTEGER* count = nullptr;
    // A count left out of the file comes back as null, which stands for the default of 1.
    PKCS12_get0_mac(&mac, nullptr, nullptr, &count, p12);
    return mac == nullptr || countAllowed(count);
}

bool Pkcs12BagWalk::iterationsRefused()
{
    const unsigned long first = ERR_peek_error();
    return ERR_GET_LIB(first) == ERR_LIB_PROV &&
           ERR_GET_REASON(first) == PROV_R_INVALID_ITERATION_COUNT;
}

Outcome Pkcs12BagWalk::walkContents(PKCS12* p12, const char* pass, int passLength,
                                    bool skipUnreadable, const Visitor& visit)
{
    STACK_OF(PKCS7)* contents = PKCS12_unpack_authsafes(p12);
    if (contents == nullptr) {
        return Outcome::Stopped;
    }
    Outcome outcome = Outcome::Done;
    for (int i = 0; outcome == Outcome::Done && i < sk_PKCS7_num(contents); ++i) {
        PKCS7* content = sk_PKCS7_value(contents, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        switch (OBJ_obj2nid(content->type)) {
        case NID_pkcs7_data:
            bags = PKCS12_unpack_p7data(content);
            break;
        case NID_pkcs7_encrypted:
            if (!contentAllowed(content)) {
                outcome = Outcome::IterationsRefused;
                // Continues the for loop, whose condition then ends it; bags is still null, so
                // nothing is left to free.
                continue;
            }
            bags = PKCS12_unpack_p7encdata(content, pass, passLength);
            break;
        default:
            // Contents of other types are passed over without ending the walk.
            continue;
        }
        if (bags != nullptr) {
            outcome = walkBags(bags, visit);
        } else if (!skipUnreadable) {
            outcome = Outcome::Stopped;
        }
        // The bags are freed after each content, so a visitor must copy or reference what it wants
        // to keep.
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(contents, PKCS7_free);
    return outcome;
}

Outcome Pkcs12BagWalk::walkBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const Visitor& visit)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        if (!bagAllowed(bag)) {
            return Outcome::IterationsRefused;
        }
        const Outcome outcome = visit(bag);
        if (outcome != Outcome::Done) {
            return outcome;
        }
    }
    return Outcome::Done;
}

EVP_PKEY* Pkcs12BagWalk::privateKeyOf(const PKCS12_SAFEBAG* bag, const char* pass, int passLength)
{
    // Every bag that is not a plain key bag is treated as shrouded, so the caller must check the
    // kind first. The plain key info is borrowed from the bag, the decrypted one below is owned
    // and freed.
    if (PKCS12_SAFEBAG_get_nid(bag) == NID_keyBag) {
        return EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag));
    }
    PKCS8_PRIV_KEY_INFO* decrypted = PKCS12_decrypt_skey(bag, pass, passLength);
    if (decrypted == nullptr) {
        return nullptr;
    }
    EVP_PKEY* key = EVP_PKCS82PKEY(decrypted);
    PKCS8_PRIV_KEY_INFO_free(decrypted);
    return key;
}

X509* Pkcs12BagWalk::certificateOf(const PKCS12_SAFEBAG* bag)
{
    if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) {
        return nullptr;
    }
    X509* certificate = PKCS12_SAFEBAG_get1_cert(bag);
    if (certificate == nullptr) {
        return nullptr;
    }
    bool ok = true;
    const ASN1_TYPE* keyId = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (keyId != nullptr && keyId->type == V_ASN1_OCTET_STRING) {
        const ASN1_OCTET_STRING* id = keyId->value.octet_string;
        ok = X509_keyid_set1(certificate, ASN1_STRING_get0_data(id), ASN1_STRING_length(id)) == 1;
    }
    const ASN1_TYPE* friendlyName = PKCS12_SAFEBAG_get0_attr(bag, NID_friendlyName);
    if (ok && friendlyName != nullptr && friendlyName->type == V_ASN1_BMPSTRING) {
        unsigned char* utf8 = nullptr;
        // Converts two-byte characters to UTF-8: the bytes 00 4B 00 E4 become 4B C3 A4, length 3.
        // A failure gives a negative length and leaves utf8 null, which OPENSSL_free accepts.
        const int length = ASN1_STRING_to_UTF8(&utf8, friendlyName->value.bmpstring);
        ok = length >= 0 && X509_alias_set1(certificate, utf8, length) == 1;
        OPENSSL_free(utf8);
    }
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

} // namespace SecurityApi
