/*
 * Turns the bytes of a PKCS#12 file into pairs of private key and certificate. The path is DER
 * decoding, a limit check on the MAC's iteration count, the MAC check with the password, then a
 * walk over the bags that gathers keys and certificates separately. Matching by public key comes
 * last, so a key bag may stand before or after its certificate. The certificate's friendly name
 * supplies the pair's name, number, version and state. OpenSSL's error queue is shared state:
 * parse clears it before the exceptions it raises itself and leaves it as it is on success.
 */
#include "Pkcs12File2/Pkcs12File2Parser.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/MessageId.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Text/StringTokenizer.h"
#include "Pkcs12File/OpensslPassword.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12File/Pkcs12BagWalk.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2Parser"};
constexpr int32_t kUnknownTries = 255;

using KeyCertPair = Pkcs12File2Parser::ParseResults::KeyCertPair;

// The RSA key of a key bag; empty for a bag that does not open or holds
// another kind of key.
HeapObjectPtr<Pkcs12RsaPrivateKey> rsaKeyOf(const PKCS12_SAFEBAG* bag, const OpensslPassword& pass)
{
    EVP_PKEY* key = Pkcs12BagWalk::privateKeyOf(bag, pass.text(), pass.length());
    // Another kind of key is freed and turned into null, so it ends up as the same empty key
    // object as a bag that does not open.
    if (key != nullptr && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    auto result = makeHeapObject<Pkcs12RsaPrivateKey>(key);
    // Releases the local reference; freeing null does nothing, so the empty case needs no branch.
    EVP_PKEY_free(key);
    return result;
}

X509CertificatePtr certificateOf(const PKCS12_SAFEBAG* bag)
{
    X509* certificate = Pkcs12BagWalk::certificateOf(bag);
    X509CertificatePtr result;
    if (certificate != nullptr) {
        result.reset(certificate);
    }
    X509_free(certificate);
    return result;
}

// The number of a word "<letter><integer>..." or none.
std::optional<int32_t> numberOf(const std::string& word, char letter)
{
    // At least one character must follow the letter, which also makes reading *first below valid.
    if (word.size() < 2 || word[0] != letter) {
        return std::nullopt;
    }
    const char* first = word.data() + 1;
    const char* last = word.data() + word.size();
    // from_chars accepts a minus sign but no plus, so the plus is skipped by hand: n+5 gives 5 and
    // n-5 gives -5, while n+-5 and a bare n+ give none.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-') {
            return std::nullopt;
        }
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Digits are read up to the first other character, so n12x gives 12. The word name has no
    // digits after its n, and n99999999999 does not fit int32_t; both give none and stay part of
    // the name.
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return value;
}

// What the walk gathers, in the order met; entries may be empty objects and are sorted out in
// pair.
struct Found {
    std::vector<HeapObjectPtr<Pkcs12RsaPrivateKey>> keys;
    std::vector<X509CertificatePtr> certificates;
};

// Other kinds of bag are passed over. Done is returned even when the key or certificate came out
// empty, so this callback does not report an unreadable bag to the walk.
Pkcs12BagWalk::Outcome takeBag(const PKCS12_SAFEBAG* bag, const OpensslPassword& pass, Found& found)
{
    switch (PKCS12_SAFEBAG_get_nid(bag)) {
    case NID_keyBag:
    case NID_pkcs8ShroudedKeyBag:
        found.keys.push_back(rsaKeyOf(bag, pass));
        break;
    case NID_certBag:
        found.certificates.push_back(certificateOf(bag));
        break;
    default:
        break;
    }
    return Pkcs12BagWalk::Outcome::Done;
}

// Gives each key a pass over the certificates still unclaimed. A match moves the certificate into
// a pair, so no second key can claim it, and the pass goes on, so a key with two matching
// certificates gets two pairs. A key without a match leaves no trace in the result.
HeapObjectPtr<Pkcs12File2Parser::ParseResults> pair(Found& found)
{
    auto results = makeHeapObject<Pkcs12File2Parser::ParseResults>();
    std::vector<X509CertificatePtr> search = std::move(found.certificates);
    std::vector<X509CertificatePtr> others;
    for (const HeapObjectPtr<Pkcs12RsaPrivateKey>& key : found.keys) {
        // Takes from the back: of certificates A, B, C the first key sees C, B, A. If none match,
        // they are left as C, B, A and the second key sees A, B, C.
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
                // The alias points into the certificate and comes with a length, so it is copied
                // into a string before the certificate is moved away below.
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
        // The drained list takes over the leftovers, and others is empty again for the next key.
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

// The alias "Sig n5 v2 s1" gives the name Sig, number 5, version 2 and state 1. These words may
// stand in any order, and the last of a kind wins. A field without its word keeps the value it
// had.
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

    const OpensslPassword pass(password);
    // Must come before the MAC check, which derives its key with the iteration count from the
    // file; a huge count would keep it busy for a long time.
    if (!Pkcs12BagWalk::macIterationsAllowed(p12.get())) {
        ERR_clear_error();
        raise<InitMediaException>(kSource, MessageId::IterationCounterOutBounds);
    }
    // A length of -1 makes OpenSSL measure the password up to its terminating zero.
    if (PKCS12_verify_mac(p12.get(), pass.text(), -1) != 1) {
        ERR_clear_error();
        throw VerificationException(kUnknownTries, formatMessage(MessageId::DiskMacInvalid),
                                    __LINE__, kSource.text(), 0);
    }

    Found found;
    // Contents that do not open give no bags; their reasons stay queued.
    const Pkcs12BagWalk::Outcome outcome = Pkcs12BagWalk::walkContents(
        p12.get(), pass.text(), pass.length(), true,
        [&](const PKCS12_SAFEBAG* bag) { return takeBag(bag, pass, found); });
    // Bags gathered before the refused count are dropped with the exception; other outcomes go on
    // to the pairing.
    if (outcome == Pkcs12BagWalk::Outcome::IterationsRefused) {
        ERR_clear_error();
        raise<InitMediaException>(kSource, MessageId::IterationCounterOutBounds);
    }
    return pair(found);
}

} // namespace SecurityApi
