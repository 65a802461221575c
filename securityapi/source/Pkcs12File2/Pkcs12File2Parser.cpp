#include "Pkcs12File2/Pkcs12File2Parser.h"

#include "Common/MessageId.h"
#include "Common/Raise.h"
#include "Common/StringFunctions.h"
#include "Common/StringTokenizer.h"
#include "Common/VerificationException.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2Parser"};
constexpr int32_t kUnknownTries = 255;

} // namespace

// The contents of the authenticated safe and the password that opens them.
class Pkcs12File2Parser::StackOfPkcs7 : public HeapObject {
public:
    StackOfPkcs7(STACK_OF(PKCS7) * adopted, const ByteArray& password)
        : contents(adopted), pass(password.size() + 1, 0)
    {
        pass.setSensitive();
        if (!password.empty()) {
            std::memcpy(pass.get(), password.get(), password.size());
        }
    }
    ~StackOfPkcs7() override { sk_PKCS7_pop_free(contents, PKCS7_free); }

    const char* passText() const { return reinterpret_cast<const char*>(pass.get()); }
    int passLength() const { return static_cast<int>(pass.size() - 1); }

    STACK_OF(PKCS7) * contents;
    ByteArray pass;
};

class Pkcs12File2Parser::StackOfPKCS12SafebagKeeper : public HeapObject {
public:
    explicit StackOfPKCS12SafebagKeeper(STACK_OF(PKCS12_SAFEBAG) * adopted) : bags(adopted) {}
    ~StackOfPKCS12SafebagKeeper() override
    {
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }

    STACK_OF(PKCS12_SAFEBAG) * bags;
};

// A read view of the bags that keeps their owner alive.
class Pkcs12File2Parser::StackOfPkcs12Safebag : public HeapObject {
public:
    explicit StackOfPkcs12Safebag(HeapObjectPtr<StackOfPKCS12SafebagKeeper> owner)
        : keeper(std::move(owner))
    {
    }

    int count() const { return keeper->bags == nullptr ? 0 : sk_PKCS12_SAFEBAG_num(keeper->bags); }
    HeapObjectPtr<Pkcs12Safebag> at(int index) const;

    HeapObjectPtr<StackOfPKCS12SafebagKeeper> keeper;
};

class Pkcs12File2Parser::Pkcs12Safebag : public HeapObject {
public:
    Pkcs12Safebag(const PKCS12_SAFEBAG* safebag, HeapObjectPtr<StackOfPKCS12SafebagKeeper> owner)
        : bag(safebag), keeper(std::move(owner))
    {
    }

    const PKCS12_SAFEBAG* bag;
    HeapObjectPtr<StackOfPKCS12SafebagKeeper> keeper;
};

HeapObjectPtr<Pkcs12File2Parser::Pkcs12Safebag>
Pkcs12File2Parser::StackOfPkcs12Safebag::at(int index) const
{
    return makeHeapObject<Pkcs12Safebag>(sk_PKCS12_SAFEBAG_value(keeper->bags, index), keeper);
}

namespace {

using KeyCertPair = Pkcs12File2Parser::ParseResults::KeyCertPair;

// An RSA key of the PKCS#8 structure; empty for any other kind of key.
HeapObjectPtr<Pkcs12RsaPrivateKey> rsaKeyOf(const PKCS8_PRIV_KEY_INFO* info)
{
    EVP_PKEY* key = info == nullptr ? nullptr : EVP_PKCS82PKEY(info);
    if (key != nullptr && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    auto result = makeHeapObject<Pkcs12RsaPrivateKey>(key);
    EVP_PKEY_free(key);
    return result;
}

X509CertificatePtr certificateOf(const PKCS12_SAFEBAG* bag)
{
    if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) {
        return X509CertificatePtr();
    }
    X509* certificate = PKCS12_SAFEBAG_get1_cert(bag);
    if (certificate == nullptr) {
        return X509CertificatePtr();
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
    X509CertificatePtr result;
    if (ok) {
        result.reset(certificate);
    }
    X509_free(certificate);
    return result;
}

// The number of a word "<letter><integer>..." or none.
std::optional<int32_t> numberOf(const std::string& word, char letter)
{
    if (word.size() < 2 || word[0] != letter) {
        return std::nullopt;
    }
    const char* first = word.data() + 1;
    const char* last = word.data() + word.size();
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return std::nullopt;
        }
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return value;
}

struct Found {
    std::vector<HeapObjectPtr<Pkcs12RsaPrivateKey>> keys;
    std::vector<X509CertificatePtr> certificates;
};

void takeBags(const Pkcs12File2Parser::StackOfPkcs12Safebag& bags, const char* pass, int passLength,
              Found& found)
{
    for (int i = 0; i < bags.count(); ++i) {
        const HeapObjectPtr<Pkcs12File2Parser::Pkcs12Safebag> safebag = bags.at(i);
        const PKCS12_SAFEBAG* bag = safebag->bag;
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_keyBag:
            found.keys.push_back(rsaKeyOf(PKCS12_SAFEBAG_get0_p8inf(bag)));
            break;
        case NID_pkcs8ShroudedKeyBag: {
            PKCS8_PRIV_KEY_INFO* decrypted = PKCS12_decrypt_skey(bag, pass, passLength);
            found.keys.push_back(rsaKeyOf(decrypted));
            PKCS8_PRIV_KEY_INFO_free(decrypted);
            break;
        }
        case NID_certBag:
            found.certificates.push_back(certificateOf(bag));
            break;
        default:
            break;
        }
    }
}

HeapObjectPtr<Pkcs12File2Parser::ParseResults> pair(Found& found)
{
    auto results = makeHeapObject<Pkcs12File2Parser::ParseResults>();
    std::vector<X509CertificatePtr> search = std::move(found.certificates);
    std::vector<X509CertificatePtr> others;
    for (const HeapObjectPtr<Pkcs12RsaPrivateKey>& key : found.keys) {
        while (!search.empty()) {
            X509CertificatePtr certificate = std::move(search.back());
            search.pop_back();
            if (certificate.isNull()) {
                continue;
            }
            // An empty key (undecryptable or not RSA) matches nothing.
            if (!key->isNull() && certificate.matchesPublicKey(key->get())) {
                auto keyCertPair = makeHeapObject<KeyCertPair>();
                keyCertPair->key.assign(*key);
                int length = 0;
                const unsigned char* alias = X509_alias_get0(certificate.get(), &length);
                Pkcs12File2Parser::readName(alias == nullptr
                                                ? std::string()
                                                : std::string(reinterpret_cast<const char*>(alias),
                                                              static_cast<size_t>(length)),
                                            *keyCertPair);
                keyCertPair->certificate = std::move(certificate);
                results->pairs.add(keyCertPair);
            } else {
                others.push_back(std::move(certificate));
            }
        }
        std::swap(search, others);
    }
    for (const X509CertificatePtr& certificate : search) {
        results->otherCertificates.add(certificate);
    }
    return results;
}

} // namespace

HeapObjectPtr<Pkcs12File2Parser::ParseResults::KeyCertPair>
Pkcs12File2Parser::ParseResults::findPair(const std::string& name) const
{
    for (uint32_t i = 0; i < pairs.getCount(); ++i) {
        if (pairs[i]->name == name) {
            return pairs[i];
        }
    }
    return HeapObjectPtr<KeyCertPair>();
}

void Pkcs12File2Parser::readName(const std::string& alias, ParseResults::KeyCertPair& pair)
{
    std::string name;
    StringTokenizer words(alias, ' ');
    while (words.hasMoreTokens()) {
        const std::string word = words.nextToken();
        if (const auto number = numberOf(word, 'n')) {
            pair.keyNumber = *number;
        } else if (const auto version = numberOf(word, 'v')) {
            pair.keyVersion = *version;
        } else if (const auto state = numberOf(word, 's')) {
            pair.keyState = *state;
        } else {
            name += word;
            name += ' ';
        }
    }
    pair.name = trim(name);
}

HeapObjectPtr<Pkcs12File2Parser::ParseResults> Pkcs12File2Parser::parse(const ByteArray& bytes,
                                                                        const ByteArray& password)
{
    OpensslPkcs12Ptr p12;
    p12.fromDer(bytes);

    ByteArray pass(password.size() + 1, 0);
    pass.setSensitive();
    if (!password.empty()) {
        std::memcpy(pass.get(), password.get(), password.size());
    }
    if (PKCS12_verify_mac(p12.get(), reinterpret_cast<const char*>(pass.get()), -1) != 1) {
        ERR_clear_error();
        throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                    __LINE__, kSource.text(), 0);
    }

    const auto contents =
        makeHeapObject<StackOfPkcs7>(PKCS12_unpack_authsafes(p12.get()), password);
    Found found;
    const int count = contents->contents == nullptr ? 0 : sk_PKCS7_num(contents->contents);
    for (int i = 0; i < count; ++i) {
        PKCS7* content = sk_PKCS7_value(contents->contents, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        switch (OBJ_obj2nid(content->type)) {
        case NID_pkcs7_data:
            bags = PKCS12_unpack_p7data(content);
            break;
        case NID_pkcs7_encrypted:
            bags = PKCS12_unpack_p7encdata(content, contents->passText(), contents->passLength());
            break;
        default:
            break;
        }
        const StackOfPkcs12Safebag view(makeHeapObject<StackOfPKCS12SafebagKeeper>(bags));
        takeBags(view, contents->passText(), contents->passLength(), found);
    }
    return pair(found);
}

} // namespace SecurityApi
