/*
 * Checks a security box whose keys and identity come from a certificate context of the fixture
 * instead of a key file. Each test builds its box through the factory, and signing runs through a
 * helper thread invoker that the test can query afterwards. Signatures are verified against hashes
 * the test computes itself, which shows the algorithm that was really used. Unsupported operations
 * are compared by exception name, text and source.
 */
#include "SecurityBox/SystemStoreSecurityBox.h"

#include "CertificateStoreFixture.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Dialog/WinCertException.h"
#include "SecurityBox/SystemStoreSecurityBoxFactory.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "platform/WindowSystem.h"

#include <functional>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

class SystemStoreSecurityBoxTest : public ZsTest::CertificateStoreFixture {
protected:
    // Shared by the boxes of a test and held here, so a test can still ask after a call whether
    // the helper thread is running.
    HeapObjectPtr<HelperThreadInvoker> invoker =
        makeHeapObject<HelperThreadInvoker>(Platform::currentThreadId());

    // Without a method the box falls back to X001/A005. The digital flag decides which half of the
    // method plain sign() uses.
    HeapObjectPtr<BaseSecurityBox> makeBox(const Optional<SecurityMethod>& method = std::nullopt,
                                           bool digital = false)
    {
        return SystemStoreSecurityBoxFactory().createSecurityBox(annaContext(), method, digital,
                                                                 makeHeapObject<InputParameters>(),
                                                                 makeHeapObject<Logger>(), invoker);
    }

    // Fails if the call returns, and otherwise compares all three parts of the exception. Anything
    // not derived from BaseException passes through and fails the test by itself.
    static void expectFailure(const std::function<void()>& call, const std::string& name,
                              const std::string& message, const std::string& source)
    {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(e.getName(), name);
            EXPECT_EQ(e.getMessage(), message);
            EXPECT_EQ(e.getSourceFile(), source);
        }
    }
};

} // namespace

TEST_F(SystemStoreSecurityBoxTest, FixedAnswersAndTheCertificatesData)
{
    auto box = makeBox();
    EXPECT_EQ(box->getSecurityMethod().toString(), "X001/A005");
    EXPECT_EQ(box->getAuthSignatureTypeName(), "X001");
    EXPECT_EQ(box->getDigitalHashKind(),
              DigitalSignatureType(DigitalSignatureType::A005).getHashKind());
    // The certificate's SHA-1 in hex serves as both media id and customer system id.
    EXPECT_EQ(box->getMediaId(), anna.sha1Hex);
    EXPECT_EQ(box->getCustSysId(), anna.sha1Hex);
    EXPECT_EQ(box->getCardType(), "SystemToken");
    EXPECT_EQ(box->getCountryCode(), "280");
    EXPECT_EQ(box->getBankCode(), "99999999");
    EXPECT_EQ(box->getUserId(), "");
    EXPECT_FALSE(box->isChipCard());
    EXPECT_FALSE(box->isBankKeySupported());
    EXPECT_FALSE(box->isUserIdSupported());
    EXPECT_FALSE(box->supportsDigitalSignature());
    EXPECT_TRUE(box->isUserSignKeyActive());
    EXPECT_TRUE(box->hasUserSignKeyCertificate());
    EXPECT_FALSE(box->isPinSet());
    EXPECT_EQ(box->getUserSignKeyNumber(), 0);
    EXPECT_EQ(box->getSignatureCounter(), 0);

    // 128 bytes, a 1024-bit modulus. The certificate has a single key pair, so the signing and
    // cipher getters must return the same values.
    EXPECT_EQ(box->getPublicUserSignKeyModulus().size(), 128u);
    EXPECT_EQ(box->getPublicUserCiphKeyModulus(), box->getPublicUserSignKeyModulus());
    // The length is given because the middle byte is zero and would end the string early. The
    // bytes 01 00 01 are the exponent 65537.
    EXPECT_EQ(box->getPublicUserSignKeyExponent(), std::string("\x01\x00\x01", 3));
    EXPECT_EQ(box->getPublicUserCiphKeyExponent(), box->getPublicUserSignKeyExponent());
    EXPECT_EQ(box->getUserSignKeyCertificate().toStdString(), anna.der);
}

TEST_F(SystemStoreSecurityBoxTest, OnlyEbicsMethodsWithA005AreValid)
{
    auto box = makeBox();
    EXPECT_TRUE(box->isValidSecurityMethod("X002/A005"));
    EXPECT_TRUE(box->isValidSecurityMethod("X001/A005"));
    // A valid authentication half doesn't help: the digital half must be A005.
    EXPECT_FALSE(box->isValidSecurityMethod("X002/A006"));
    EXPECT_FALSE(box->isValidSecurityMethod("RDH2"));
    // Lower case is accepted, and the parsed method comes back in upper case.
    EXPECT_EQ(box->parseSecurityMethod("x002/a005").toString(), "X002/A005");
    EXPECT_EQ(makeBox(SecurityMethod::parseEbics("X002/A005"))->getAuthSignatureTypeName(), "X002");
}

TEST_F(SystemStoreSecurityBoxTest, SignsWithTheBoxsMethodOnTheHelperThread)
{
    auto box = makeBox();
    // X001 hashes with SHA-1.
    const ByteArray hash1 = sha1("order");
    // The empty option makes the box use the type from its own method, here X001.
    EXPECT_TRUE(verifies(hash1, box->signHashValueAut(hash1, std::nullopt), EVP_sha1()));
    // An explicit X002 signs a SHA-256 value.
    const ByteArray hash256 = sha256("order");
    EXPECT_TRUE(verifies(
        hash256, box->signHashValueAut(hash256, AuthSignatureType(AuthSignatureType::X002))));
    // Data under A005: the EBICS filter drops the line breaks first.
    const ByteArray signature = box->signDig(ByteArray(std::string("a\r\nb")), std::nullopt);
    // The test hashes "ab", so the check fails if the carriage return or line feed was still part
    // of the signed data.
    EXPECT_TRUE(verifies(sha256("ab"), signature));
    EXPECT_FALSE(invoker->isRunning());

    // A digitally signing box signs with the digital type of the method.
    auto digital = makeBox(std::nullopt, true);
    // The signature must fit a SHA-256 value. X001 would have used SHA-1, so this proves that the
    // A005 half was applied.
    const ByteArray viaSign =
        digital->sign(ByteArray(std::string("ab")), SecurityMethod::parseEbics("X001/A005"));
    EXPECT_TRUE(verifies(sha256("ab"), viaSign));
}

TEST_F(SystemStoreSecurityBoxTest, FailuresOfTheHelperThreadReachTheCaller)
{
    auto box = makeBox();
    // A SHA-1 value has 20 bytes where A005 needs the 32 of SHA-256. The error arises on the
    // helper thread and must arrive here with its name, text and source intact.
    expectFailure([&] { box->signHashValueDig(sha1("order"), std::nullopt); }, "WinCertException",
                  "invalid hashlen", "pluginbasis\\WinCryptoProvider");
    // The helper thread must have ended after a failure as well, not only after a successful
    // signature.
    EXPECT_FALSE(invoker->isRunning());
}

TEST_F(SystemStoreSecurityBoxTest, UnsupportedOperationsFailWithTheirTexts)
{
    auto box = makeBox();
    // Two source strings are in use, and which one an operation reports is part of what is
    // checked, as is the lower-case "not implemented" of the public key getters.
    const std::string header = "pluginbasis\\SystemStoreSecurityBox";
    const std::string source = "PluginBasis/SystemStoreSecurityBox";
    const std::string unsupported = "UnsupportedOperationException";
    expectFailure([&] { box->verifySignature(ByteArray(), ByteArray(), false); }, unsupported,
                  "Not implemented.", header);
    expectFailure([&] { box->getCardReaderClass(); }, unsupported, "Not implemented.", header);
    expectFailure([&] { box->computeHashValueAut(ByteArray(), std::nullopt); }, unsupported,
                  "Not implemented.", header);
    expectFailure([&] { box->getMinPinLength(); }, unsupported, "Not implemented.", header);
    expectFailure([&] { box->signDigitally(ByteArray(), std::nullopt); }, unsupported,
                  "Not implemented.", source);
    expectFailure([&] { box->getPublicUserSignKey(); }, unsupported, "not implemented", source);
    expectFailure([&] { box->getPublicUserCiphKey(); }, unsupported, "not implemented", source);
    // Each call is paired with its name because the expected message begins with the name of the
    // refused method.
    for (const auto& [call, name] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { box->getNewPublicUserSignKey(); }, "getNewPublicUserSignKey"},
             {[&] { box->getNewPublicUserCiphKey(); }, "getNewPublicUserCiphKey"},
             {[&] { box->getNewPublicUserDigSignKey(); }, "getNewPublicUserDigSignKey"},
             {[&] { box->getNewUserSignKeyCertificate(); }, "getNewUserSignKeyCertificate"},
             {[&] { box->getNewUserDigSignKeyCertificate(); }, "getNewUserDigSignKeyCertificate"},
         }) {
        expectFailure(call, "NotSupportedException", name + " not supported by medium.", source);
    }
}
