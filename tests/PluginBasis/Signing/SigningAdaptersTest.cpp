/*
 * Exercises the adapters and preparers that SignProcessor makes, against a SigningTestBox that
 * records its calls. An adapter forwards signing and hashing to box operations picked by the
 * adapter's type and the box's kind, and keeps the latest signature, signature list and method
 * names for its getters. A preparer offers the same interface but passes the bytes to a
 * Sha256Hasher and leaves the box alone. The tests look at both ends: the call log shows which
 * operation was picked, and OpenSSL verifies the resulting bytes independently. The log is
 * compared whole, so the order of the calls in a test body is part of its expectation.
 */
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Sha256Hasher.h"
#include "Common/Exceptions/SimpleException.h"
#include "Signing/SignProcessor.h"
#include "support/ExceptionMessage.h"
#include "support/SigningTestBox.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::SigningTestBox;

namespace {

using Calls = std::vector<std::string>;

// Two halves with different names, so a reported X002 or A005 tells which signature type an
// adapter used.
const SecurityMethod kX002A005(AuthSignatureType(AuthSignatureType::X002),
                               DigitalSignatureType(DigitalSignatureType::A005));
const ByteArray kData(std::string("line 1\r\nline 2\x1A"));

// Gives a new box with its own call log, so the rows of a table do not see each other's calls. The
// security method stays the same; just the kind varies.
HeapObjectPtr<SigningTestBox> boxOf(SignatureKind kind)
{
    return makeHeapObject<SigningTestBox>(kind, kX002A005);
}

// Entry i is the hash of the decimal text of i, so the entries differ and a mixed-up order would
// show. A count of 0 gives an empty list, not a null one.
HeapObjectPtr<HeapArray<ByteArray>> hashList(int count)
{
    auto list = makeHeapObject<HeapArray<ByteArray>>();
    for (int i = 0; i < count; ++i) {
        list->add(SecurityApi::sha256(ByteArray(std::to_string(i))));
    }
    return list;
}

// The first two rows use the same adapter type: the box's kind alone moves it from the Aut to the
// Dig operations and from X002 to A005, while the key and the reported kind 1 stay. The digital
// adapter goes to the separate Digitally operations, key and counter even though its box is of the
// authentication kind.
TEST(SigningAdapters, EachAdapterSignsThroughItsOwnBoxOperations)
{
    const struct {
        const char* name;
        bool digitalAdapter;
        SignatureKind boxKind;
        Calls calls;
        int32_t kind;
        std::string method;
        const ZsTest::TestRsaKey& key;
    } cases[] = {
        {"authentication adapter, authentication box",
         false,
         SignatureKindAuthentication,
         {"signAut(-)", "signHashValueAut(-)", "computeHashValueAut(-)", "getSignatureCounter"},
         1,
         "X002",
         SigningTestBox::userSignKey()},
        {"authentication adapter, digital box: DIG form with the signing key",
         false,
         SignatureKindDigital,
         {"signDig(-)", "signHashValueDig(-)", "computeHashValueDig(-)", "getSignatureCounter"},
         1,
         "A005",
         SigningTestBox::userSignKey()},
        {"digital adapter",
         true,
         SignatureKindAuthentication,
         {"signDigitally(-)", "signHashValueDigitally(-)", "computeHashValueDigitally(-)",
          "getDigitalSignatureCounter"},
         2,
         "A005",
         SigningTestBox::userDigSignKey()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = boxOf(c.boxKind);
        const auto signer = c.digitalAdapter ? SignProcessor::makeDigSigningAdapter(box)
                                             : SignProcessor::makeAutSigningAdapter(box);
        EXPECT_TRUE(signer->doesSign());
        signer->sign(kData);
        // The value is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(signer->getSignatureValue().has_value());
        EXPECT_TRUE(ZsTest::opensslVerify(c.key, kData, ByteArray(*signer->getSignatureValue()),
                                          EVP_sha256(), false));
        const ByteArray hashValue = SecurityApi::sha256(kData);
        // Replaces the signature of the step before. The input is already a digest, hence the
        // check with opensslVerifyDigest, which must not hash it again.
        signer->signHashValue(hashValue);
        EXPECT_TRUE(ZsTest::opensslVerifyDigest(
            c.key, hashValue, ByteArray(*signer->getSignatureValue()), EVP_sha256()));
        EXPECT_EQ(signer->computeHashValue(kData), hashValue);
        // The expected counter is read from the medium's field and not through the box, as a call
        // would add an entry to the log compared below.
        EXPECT_EQ(signer->getCachedSignatureCounter(),
                  c.digitalAdapter ? box->medium.digitalCounter : box->medium.counter);
        // Asked once, whatever the number of calls.
        signer->getCachedSignatureCounter();
        // Compares order and number as well: one sign, one hash signature, one hash and one
        // counter query. A "-" stands where no explicit method was passed.
        EXPECT_EQ(box->calls, c.calls);
        EXPECT_EQ(signer->getSignatureKind(), c.kind);
        EXPECT_EQ(signer->getSignatureMethodName(), c.method);
    }
}

// Filtering depends on the signature type in use, not on the adapter: X002 hashes the data as it
// is, while A005 hashes it without line breaks, whether it comes from a digital box or from the
// digital adapter.
TEST(SigningAdapters, FilteredHashValueFollowsTheSignatureTypeInUse)
{
    const ByteArray unfiltered = SecurityApi::sha256(kData);
    const ByteArray filtered = SecurityApi::sha256WithoutLineBreaks(kData);
    // If both hashes were equal, the rows below would pass whichever one the adapter computed.
    ASSERT_NE(unfiltered, filtered);
    const struct {
        const char* name;
        bool digitalAdapter;
        SignatureKind boxKind;
        ByteArray expected;
    } cases[] = {
        {"authentication type: never filtered", false, SignatureKindAuthentication, unfiltered},
        {"digital type of a digital box", false, SignatureKindDigital, filtered},
        {"digital adapter", true, SignatureKindAuthentication, filtered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = boxOf(c.boxKind);
        const auto signer = c.digitalAdapter ? SignProcessor::makeDigSigningAdapter(box)
                                             : SignProcessor::makeAutSigningAdapter(box);
        EXPECT_EQ(signer->computeFilteredHashValue(kData), c.expected);
        // The same data in pieces, cut inside the line break, hash alike.
        const std::string text = kData.toStdString();
        EXPECT_EQ(
            signer->computeFilteredHashValue([&text](const SecurityApi::PieceReceiver& receive) {
                receive(std::string_view(text).substr(0, 7));
                receive(std::string_view(text).substr(7));
            }),
            c.expected);
    }
}

// Three hash values meet a method list with one entry. Index 0 uses that entry; indexes 1 and 2
// lie beyond its end and fall back to the box's current method, logged as "-". The names are still
// filled in for the fallbacks, giving "A006,A005,A005" for the digital adapter.
TEST(SigningAdapters, ListItemsTakeTheirMethodOrTheBoxsCurrentOne)
{
    // Both halves differ from the box's X002 and A005, so an explicit method cannot be mistaken
    // for the fallback.
    auto methods = makeHeapObject<HeapArray<SecurityMethod>>();
    methods->add(SecurityMethod(AuthSignatureType(AuthSignatureType::X001),
                                DigitalSignatureType(DigitalSignatureType::A006)));
    const struct {
        const char* name;
        bool digitalAdapter;
        SignatureKind boxKind;
        Calls calls;
        std::string names;
    } cases[] = {
        {"digital adapter",
         true,
         SignatureKindAuthentication,
         {"signHashValueDigitally(A006)", "signHashValueDigitally(-)", "signHashValueDigitally(-)"},
         "A006,A005,A005"},
        {"authentication adapter",
         false,
         SignatureKindAuthentication,
         {"signHashValueAut(X001)", "signHashValueAut(-)", "signHashValueAut(-)"},
         "X001,X002,X002"},
        {"authentication adapter, digital box",
         false,
         SignatureKindDigital,
         {"signHashValueDig(A006)", "signHashValueDig(-)", "signHashValueDig(-)"},
         "A006,A005,A005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = boxOf(c.boxKind);
        const auto signer = c.digitalAdapter ? SignProcessor::makeDigSigningAdapter(box)
                                             : SignProcessor::makeAutSigningAdapter(box);
        const auto hashValues = hashList(3);
        signer->signHashValueList(hashValues, methods);
        EXPECT_EQ(box->calls, c.calls);
        ASSERT_TRUE(signer->getSignatureMethodList().has_value());
        EXPECT_EQ(*signer->getSignatureMethodList(), c.names);
        const auto& signatures = signer->getSignatureValueList();
        ASSERT_EQ(signatures->getCount(), 3u);
        const auto& key =
            c.digitalAdapter ? SigningTestBox::userDigSignKey() : SigningTestBox::userSignKey();
        // Each signature is checked against the hash value of the same index, so results in
        // another order would fail.
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(ZsTest::opensslVerifyDigest(key, (*hashValues)[i],
                                                    ByteArray((*signatures)[i]), EVP_sha256()));
        }
    }
}

// An empty run still leaves a list object with count 0, so callers can read the count without a
// null check, but the method names stay unset rather than becoming an empty string. The method
// list may be null.
TEST(SigningAdapters, AnEmptyListKeepsAnEmptySignatureListAndNoNames)
{
    const auto signer = SignProcessor::makeAutSigningAdapter(boxOf(SignatureKindAuthentication));
    signer->signHashValueList(hashList(0), nullptr);
    ASSERT_TRUE(signer->getSignatureValueList());
    EXPECT_EQ(signer->getSignatureValueList()->getCount(), 0u);
    EXPECT_FALSE(signer->getSignatureMethodList().has_value());
}

// Both sign and signHashValue append their bytes unchanged to the one hasher: "abc" and then "def"
// end up as the hash of "abcdef". Nothing is signed, so the signature value stays unset and the
// box's log stays empty.
TEST(SigningPreparer, FeedsTheHasherInsteadOfSigning)
{
    for (const bool digital : {false, true}) {
        SCOPED_TRACE(digital ? "digital" : "authentication");
        const auto box = boxOf(SignatureKindAuthentication);
        const auto hasher = makeHeapObject<SecurityApi::Sha256Hasher>();
        const auto preparer = digital ? SignProcessor::makeDigSigningPreparer(box, hasher)
                                      : SignProcessor::makeAutSigningPreparer(box, hasher);
        EXPECT_FALSE(preparer->doesSign());
        preparer->sign(ByteArray(std::string("abc")));
        preparer->signHashValue(ByteArray(std::string("def")));
        EXPECT_FALSE(preparer->getSignatureValue().has_value());
        EXPECT_TRUE(box->calls.empty());
        // Finishing comes after both calls, since it yields the digest of all that was fed so far.
        EXPECT_EQ(hasher->finish(), SecurityApi::sha256(ByteArray(std::string("abcdef"))));
        // Everything but signing is the adapter's.
        EXPECT_EQ(preparer->getSignatureKind(), digital ? 2 : 1);
    }
}

// A null hasher is accepted when the preparer is made; the failure comes with the first sign, as a
// SimpleException, and leaves no signature value behind.
TEST(SigningPreparer, WithoutAHasherRefusesToSign)
{
    const auto preparer =
        SignProcessor::makeAutSigningPreparer(boxOf(SignatureKindAuthentication), nullptr);
    const std::string message =
        ZsTest::exactMessageOf<SecurityApi::SimpleException>([&] { preparer->sign(kData); });
    EXPECT_NE(message.find("No hasher"), std::string::npos) << message;
    EXPECT_FALSE(preparer->getSignatureValue().has_value());
}

} // namespace
