/*
 * Checks which key the security box signs with, which trace line each signing form leaves, and how
 * it judges bank signatures. The fixture equips a fake medium with a signer that knows two user
 * keys and, if wanted, a verifier with the bank key. Signatures are checked with OpenSSL outside
 * the box, so the key that verifies one is the key that made it. The verification tests sign with
 * OpenSSL instead and let the box decide, with the validation state of the bank key set on the
 * medium's entry.
 */
#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Values/KeyTypes.h"
#include "Core/InvalidSignatureException.h"
#include "SecurityBoxTestBase.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediaCompanions.h"
#include "support/FakeMediumSecurityBox.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;
using ZsTest::TestRsaKey;

namespace {

namespace KeyType = SecurityApi::KeyType;

// Three distinct key pairs: whose key signed shows which key the box chose.
const TestRsaKey& userSigningKey()
{
    return ZsTest::rsaTestKey(1024);
}

const TestRsaKey& userDigitalKey()
{
    return ZsTest::rsaTestKey(2048);
}

const TestRsaKey& bankSigningKey()
{
    return ZsTest::rsaTestKey(1536);
}

bool signedBy(const TestRsaKey& key, const ByteArray& data, const ByteArray& signature)
{
    // A signature counts only if it fits the SHA-256 digest of the data under this key, whichever
    // form the box was asked to sign in.
    return ZsTest::opensslVerify(key, data, signature, EVP_sha256(), false);
}

// Tests fill this by position, so the order of the fields matters. Fields left out keep their
// defaults: {FakeProfile::Rdh2} still means authentication, a validated bank key and a verifier.
struct BoxSetup {
    FakeProfile profile = FakeProfile::Seccos;
    SignatureKind kind = SignatureKindAuthentication;
    bool bankKeyValidated = true;
    bool verifier = true;
};

class SecurityBoxSigning : public ZsTest::SecurityBoxTestBase {
protected:
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(BoxSetup setup = {})
    {
        FakeMediumSecurityBox::Options options;
        options.profile = setup.profile;
        options.kind = setup.kind;
        options.method = SecurityMethod::parseEbics("X002/A005");
        options.logger = logger;
        // The setup is captured by value, so the callback does not refer back to the parameter of
        // makeBox.
        options.prepare = [setup](FakeMediaFactory& factory) {
            factory.medium().putEntry(1, ZsTest::testBankAccount());
            // The entry has to be stored first, since the flag is set on the entry found at record
            // 1.
            factory.medium().entryAt(1)->keyState.setBankSigningKeyValidated(
                setup.bankKeyValidated);
            auto signer = std::make_unique<ZsTest::FakeSigner>();
            // Each user key type gets its own key, which is what makes a wrong choice by the box
            // visible.
            signer->useKey(KeyType::UserSigning, userSigningKey());
            signer->useKey(KeyType::UserDigitalSigning, userDigitalKey());
            factory.setSigner(std::move(signer));
            if (setup.verifier) {
                // The verifier receives the address of the same medium whose entry holds the
                // validation flag set above.
                factory.setSignatureVerifier(std::make_unique<ZsTest::FakeSignatureVerifier>(
                    &factory.medium(), bankSigningKey()));
            }
        };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }
};

TEST_F(SecurityBoxSigning, EachFormSignsWithItsKeyAndTracesItsLine)
{
    // The length is given because a plain C string would end at the zero byte: 10 characters, the
    // zero and 11 more make 22. A signing form that cut the data there would fail the check.
    const ByteArray data(std::string("order data\0with a zero", 22));
    // The hash forms get the digest of the same data, so their signatures must verify against the
    // data too. A box that hashed the digest once more would fail.
    const ByteArray hash = SecurityApi::sha256(data);
    using Sign = std::function<ByteArray(SecurityBox&)>;
    // The AUT and DIG forms expect the user signing key, the two digital forms the user digital
    // key.
    const struct {
        const char* line;
        Sign sign;
        const TestRsaKey& key;
    } cases[] = {
        {"Signing (AUT format)...", [&](SecurityBox& b) { return b.signAut(data, std::nullopt); },
         userSigningKey()},
        {"Signing (DIG format)...", [&](SecurityBox& b) { return b.signDig(data, std::nullopt); },
         userSigningKey()},
        {"Signing hashvalue (AUT format)...",
         [&](SecurityBox& b) { return b.signHashValueAut(hash, std::nullopt); }, userSigningKey()},
        {"Signing hashvalue (DIG format)...",
         [&](SecurityBox& b) { return b.signHashValueDig(hash, std::nullopt); }, userSigningKey()},
        {"Signing digitally...",
         [&](SecurityBox& b) { return b.signDigitally(data, std::nullopt); }, userDigitalKey()},
        {"Signing hashvalue digitally...",
         [&](SecurityBox& b) { return b.signHashValueDigitally(hash, std::nullopt); },
         userDigitalKey()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        newTrace();
        auto box = makeBox();
        const ByteArray signature = c.sign(*box);
        EXPECT_TRUE(signedBy(c.key, data, signature));
        // The keys are compared by address, which works only because rsaTestKey hands out the same
        // object for the same argument each time.
        const TestRsaKey& otherKey =
            &c.key == &userSigningKey() ? userDigitalKey() : userSigningKey();
        // Guards against a check that would accept just any signature.
        EXPECT_FALSE(signedBy(otherKey, data, signature));
        EXPECT_TRUE(traced(c.line));
    }
}

// The signature kind of the box selects the format, AUT or DIG, but not the key. Even the digital
// kind leads to signDig and not to signDigitally.
TEST_F(SecurityBoxSigning, TheDispatchersAlwaysUseTheUserSigningKey)
{
    const ByteArray data(std::string("login"));
    const struct {
        SignatureKind kind;
        const char* line;
    } cases[] = {{SignatureKindDigital, "Signing (DIG format)..."},
                 {SignatureKindAuthentication, "Signing (AUT format)..."}};
    for (const auto& c : cases) {
        newTrace();
        auto box = makeBox({FakeProfile::Seccos, c.kind});
        EXPECT_TRUE(signedBy(userSigningKey(), data, box->sign(data, std::nullopt)));
        EXPECT_TRUE(traced(c.line)) << c.line;
        EXPECT_FALSE(traced("Signing digitally..."));
    }
}

TEST_F(SecurityBoxSigning, WithoutADigitalSignatureKeyTheDigitalFormsFail)
{
    auto box = makeBox({FakeProfile::Rdh2});
    const ByteArray data(std::string("x"));
    EXPECT_THROW(box->signDigitally(data, std::nullopt), SecurityApi::NotSupportedException);
    EXPECT_THROW(box->signHashValueDigitally(SecurityApi::sha256(data), std::nullopt),
                 SecurityApi::NotSupportedException);
    // The DIG format still works on this medium because it needs the user signing key only.
    EXPECT_TRUE(signedBy(userSigningKey(), data, box->signDig(data, std::nullopt)));
}

TEST_F(SecurityBoxSigning, BankSignaturesAreVerifiedOrRefused)
{
    const ByteArray data(std::string("<Parameters/>"));
    const ByteArray good = ZsTest::opensslSign(bankSigningKey(), data, EVP_sha256(), false);
    // Well formed and made over the same data, but with a user key, so the key is the only thing
    // wrong with it.
    const ByteArray forged = ZsTest::opensslSign(userSigningKey(), data, EVP_sha256(), false);
    // The flag validated goes into the medium's entry, unchecked is the last argument of
    // verifySignature. In the third row a matching signature is refused because the bank key is
    // not validated, and the fourth accepts it by waiving that check. The fifth shows that the
    // waiver does not make a foreign signature valid.
    const struct {
        const char* name;
        bool validated;
        bool unchecked;
        const ByteArray& signature;
        bool valid;
        // A check the medium could not carry out goes to the trace as an
        // error.
        bool errorLine;
    } cases[] = {
        {"matching signature", true, false, good, true, false},
        {"signature of another key", true, false, forged, false, false},
        {"bank key not validated", false, false, good, false, true},
        {"bank key not validated, unchecked", false, true, good, true, false},
        {"another key, unchecked", false, true, forged, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newTrace();
        auto box = makeBox({FakeProfile::Seccos, SignatureKindAuthentication, c.validated});
        if (c.valid) {
            EXPECT_TRUE(box->verifySignature(data, c.signature, c.unchecked));
        } else {
            // A check that could not be carried out reaches the caller as the same exception as a
            // wrong signature; the trace tells them apart.
            EXPECT_EQ(ZsTest::messageOf<InvalidSignatureException>(
                          [&] { box->verifySignature(data, c.signature, c.unchecked); },
                          [](const InvalidSignatureException& e) {
                              EXPECT_EQ(e.getSourceFile(), "PluginBasis/SecurityBox");
                          }),
                      "Invalid bank signature");
        }
        EXPECT_TRUE(traced("Verifying signature..."));
        EXPECT_TRUE(traced(c.valid ? "Signature is valid." : "Signature is invalid."));
        // Compared in both directions, so an error line in a row that expects none fails as well.
        EXPECT_EQ(logger->getTraceText().find("[ERR]") != std::string::npos, c.errorLine);
    }
}

TEST_F(SecurityBoxSigning, AMediumWithoutVerifierIsNotAnInvalidSignature)
{
    // The last field leaves out the verifier, although the bank key counts as validated.
    auto box = makeBox({FakeProfile::Seccos, SignatureKindAuthentication, true, false});
    const ByteArray data(std::string("x"));
    EXPECT_THROW(box->verifySignature(data, data, false), SecurityApi::NotSupportedException);
    // No verdict may be traced, since the signature was never judged.
    EXPECT_FALSE(traced("Signature is invalid."));
}

} // namespace
