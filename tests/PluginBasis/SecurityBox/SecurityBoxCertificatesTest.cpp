/*
 * Checks what boxes for different kinds of media answer about certificates, card hardware and hash
 * values. makeBox builds a box for a profile, with one bank account in record 1 and a security
 * method if the test needs one; the tests then compare returned bytes, exception messages and the
 * trace. Two free functions are also called directly: one takes the public key out of a
 * certificate, the other computes a digital signature hash that differs from the box's own.
 */
#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Values/KeyTypes.h"
#include "Signing/HashValues.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediumSecurityBox.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BankingAccount;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

class SecurityBoxCertificates : public ::testing::Test {
protected:
    // Without the second argument the box has no valid security method. This is enough for the
    // certificate getters, but a hash without an explicit signature type then fails.
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(FakeProfile profile,
                                                 SecurityMethod method = SecurityMethod())
    {
        FakeMediumSecurityBox::Options options;
        options.profile = profile;
        options.method = std::move(method);
        // Taken from the fixture when the box is made, so a test that wants a new trace must
        // replace the logger first.
        options.logger = logger;
        options.prepare = [](FakeMediaFactory& factory) {
            BankingAccount account;
            account.setCountryCode("280");
            account.setBankCode("12030000");
            account.setUserId("user1");
            factory.medium().putEntry(1, account);
        };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }

    std::string trace() const { return logger->getTraceText(); }

    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
};

using Getter = ByteArray (SecurityBox::*)();

TEST_F(SecurityBoxCertificates, GettersAnswerTheCertificateOrEmptyWithTheirTraceLines)
{
    // "Not found" stands for a certificate the medium could have but lacks, "not supported" for
    // one it cannot have. Both give an empty array and no exception, so a caller can tell them
    // apart only in the trace. The Seccos and Des0 rows return empty without any trace line about
    // a certificate.
    const struct {
        FakeProfile profile;
        Getter getter;
        const char* reading;  // null: no line at all
        const char* fallback; // null: a certificate comes back
    } cases[] = {
        {FakeProfile::Pkcs12, &SecurityBox::getUserSignKeyCertificate,
         "Getting user sign key certificate...", nullptr},
        {FakeProfile::Pkcs12, &SecurityBox::getNewUserSignKeyCertificate,
         "Getting new user sign key certificate...", "New user sign key certificate not found"},
        {FakeProfile::Pkcs12, &SecurityBox::getUserDigSignKeyCertificate,
         "Getting user digital sign key certificate...",
         "User digital sign key certificate not supported"},
        {FakeProfile::Pkcs12, &SecurityBox::getNewUserDigSignKeyCertificate,
         "Getting new user digital sign key certificate...",
         "New user digital sign key certificate not supported"},
        {FakeProfile::Rdh2, &SecurityBox::getUserDigSignKeyCertificate,
         "Getting user digital sign key certificate...",
         "User digital sign key certificate not supported"},
        {FakeProfile::Rdh2, &SecurityBox::getUserSignKeyCertificate,
         "Getting user sign key certificate...", "User sign key certificate not found"},
        {FakeProfile::Seccos, &SecurityBox::getUserSignKeyCertificate, nullptr, nullptr},
        {FakeProfile::Des0, &SecurityBox::getNewUserDigSignKeyCertificate, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Each row needs an empty trace, above all those which demand that no certificate is
        // mentioned.
        logger = makeHeapObject<Logger>();
        auto box = makeBox(c.profile);
        // A call through a pointer to member; the outer parentheses are needed because the call
        // would otherwise bind before the .* operator.
        const ByteArray certificate = ((*box).*c.getter)();
        if (c.reading == nullptr) {
            EXPECT_TRUE(certificate.empty());
            EXPECT_EQ(trace().find("certificate"), std::string::npos) << trace();
            continue;
        }
        EXPECT_NE(trace().find(c.reading), std::string::npos) << c.reading;
        if (c.fallback != nullptr) {
            EXPECT_TRUE(certificate.empty()) << c.reading;
            EXPECT_NE(trace().find(std::string(c.fallback) + "\n"), std::string::npos)
                << c.fallback;
        } else {
            // A non-empty result would not prove that it is the right certificate, so its modulus
            // is compared with that of the 2048-bit test key.
            const ByteArray publicKey = getRsaPublicKeyFromCertificate(certificate).getModulus();
            EXPECT_EQ(publicKey, ZsTest::rsaTestKey(2048).publicKey.getModulus());
        }
    }
}

TEST_F(SecurityBoxCertificates, CertificateBytesMustBeX509)
{
    // A box switches the library's messages to English; the function serves
    // the plug-in, which always has one.
    const auto box = makeBox(FakeProfile::Pkcs12);
    // The bytes begin with 30 81, a DER sequence whose length takes one byte, while the function
    // wants 30 82, a length of two bytes. The second byte is thus what fails.
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::BaseException>(
                  [] { getRsaPublicKeyFromCertificate(ByteArray::fromHex("3081020000")); }),
              "Missing 0x30 0x82 at the beginning of the certificate.");
}

TEST_F(SecurityBoxCertificates, OnlyCardBoxesKnowReaderAndCardType)
{
    auto box = makeBox(FakeProfile::Rdh2);
    // The lambdas hold box by reference and are run in the loop below, while it still exists.
    const struct {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"CardReaderClass not supported by medium.", [&] { box->getCardReaderClass(); }},
        {"SecoderCardReaderId not supported by medium.", [&] { box->getSecoderCardReaderId(); }},
        {"CardType not supported by medium.", [&] { box->getCardType(); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZsTest::messageOf<SecurityApi::NotSupportedException>(c.call), c.message);
    }
    // The refusals follow from the kind of box alone, so none of the three calls may start the
    // medium.
    EXPECT_FALSE(box->started());
}

TEST_F(SecurityBoxCertificates, HashValuesAreComputedWithoutTheHashingFilter)
{
    // Seven bytes, among them CR, LF and 0x1A. The hashing filter removes these three and leaves
    // "ABCD", so a filtered hash differs from an unfiltered one.
    const ByteArray data(std::string("AB\r\nCD\x1A"));
    auto box = makeBox(FakeProfile::Seccos, SecurityMethod::parseEbics("X002/A005"));
    // Without a signature type the box's method decides: A005 leads to SHA-256, here over all
    // seven bytes. Both method names must give the same value.
    const ByteArray viaBox = box->computeHashValueDig(data, std::nullopt);
    EXPECT_EQ(viaBox, SecurityApi::sha256(data));
    EXPECT_EQ(box->computeHashValueDigitally(data, std::nullopt), viaBox);
    EXPECT_NE(trace().find(" (without hashing filter)\n"), std::string::npos);
    EXPECT_NE(trace().find("HashValue     : " + SecurityApi::sha256(data).toHexString()),
              std::string::npos);
    // An explicit type overrules the method of the box: RDH3 gives RIPEMD-160 although the box is
    // set to A005.
    EXPECT_EQ(box->computeHashValueDig(data, DigitalSignatureType(DigitalSignatureType::RDH3)),
              SecurityApi::ripemd160(data));

    // The free function does apply the filter for A005 and hashes the four bytes "ABCD". It cannot
    // stand in for the box's method, since the two give different values for the same data.
    EXPECT_EQ(
        computeDigitalHashValue(nullptr, DigitalSignatureType(DigitalSignatureType::A005), data),
        SecurityApi::sha256(ByteArray(std::string("ABCD"))));
    // RDH3 stands for SHA-1 in an authentication signature, not for RIPEMD-160 as in the digital
    // one above.
    EXPECT_EQ(box->computeHashValueAut(data, AuthSignatureType(AuthSignatureType::RDH3)),
              SecurityApi::sha1(data));
    EXPECT_EQ(box->computeHashValueAut(data, std::nullopt), SecurityApi::sha256(data));

    // With neither a type nor a valid method there is nothing to choose the hash by, so the call
    // must throw instead of picking a default.
    auto withoutMethod = makeBox(FakeProfile::Seccos);
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::BaseException>(
                  [&] { withoutMethod->computeHashValueDig(data, std::nullopt); }),
              "invalid SecurityMethod");
}

} // namespace
