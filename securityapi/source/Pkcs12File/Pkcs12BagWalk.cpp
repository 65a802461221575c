#include "Pkcs12File/Pkcs12BagWalk.h"

#include <openssl/objects.h>
#include <openssl/pkcs7.h>

namespace SecurityApi {

Pkcs12BagWalk::Outcome Pkcs12BagWalk::walkContents(PKCS12* p12, const char* pass, int passLength,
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
            bags = PKCS12_unpack_p7encdata(content, pass, passLength);
            break;
        default:
            continue;
        }
        if (bags != nullptr) {
            outcome = walkBags(bags, visit);
        } else if (!skipUnreadable) {
            outcome = Outcome::Stopped;
        }
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(contents, PKCS7_free);
    return outcome;
}

Pkcs12BagWalk::Outcome Pkcs12BagWalk::walkBags(const STACK_OF(PKCS12_SAFEBAG) * bags,
                                               const Visitor& visit)
{
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const Outcome outcome = visit(sk_PKCS12_SAFEBAG_value(bags, i));
        if (outcome != Outcome::Done) {
            return outcome;
        }
    }
    return Outcome::Done;
}

EVP_PKEY* Pkcs12BagWalk::privateKeyOf(const PKCS12_SAFEBAG* bag, const char* pass, int passLength)
{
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
