// The init types' parameter check and the order in which they write to a
// medium, on a recording box: what the host's own parameter checks never
// let through to a run (a certificate beside a modulus, a key number
// without digits) is checked here.
#include "ModeSteps/InitParameters.h"

#include "Core/Logger.h"
#include "Core/Tools.h"
#include "support/RsaKeyMaker.h"
#include "support/SigningTestBox.h"
#include "support/TestMode.h"
#include "support/X509Maker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

// Puts the init parameter check and the medium writes through a box that logs its calls as text,
// so a test can compare whole call sequences. The fixture fills one InputParameters object with a
// signing key and no cipher key, and each test changes entries there before it calls
// checkInitParameters. That check can rewrite the input, as the certificate test shows by reading
// the modulus back. writeInitDataToMedium runs after the check, on the same mode object, and the
// box's log is then held against the expected lines.
std::string b64(const ByteArray& bytes)
{
    return Tools::byteArrayToBase64(bytes);
}

// Records the writes of the set-up besides what the signing box records.
class InitRecordingBox : public ZsTest::SigningTestBox {
public:
    using SigningTestBox::setBankCiphKey;
    using SigningTestBox::setBankSignKey;
    InitRecordingBox()
        : SigningTestBox(SignatureKindAuthentication, SecurityMethod::parseHbci("RDH10"))
    {
    }

    // One entry per logged call, in call order: the name, then the arguments separated by blanks.
    // Nothing clears it, so a second run needs a new box.
    std::vector<std::string> writes;

    // The setters only log and do not pass the value on to the base class. An empty value still
    // leaves the blank after the name, which the expected texts have to contain.
    void setUserId(const std::string& value) override { writes.push_back("setUserId " + value); }
    void setCustSysId(const std::string& value) override
    {
        writes.push_back("setCustSysId " + value);
    }
    void setCommunicationAddress(const std::string& value) override
    {
        writes.push_back("setCommunicationAddress " + value);
    }
    void setCommunicationAddressAddOn(const std::string& value) override
    {
        writes.push_back("setCommunicationAddressAddOn " + value);
    }
    void setCommunicationService(int32_t value) override
    {
        writes.push_back("setCommunicationService " + std::to_string(value));
    }
    // Overriding one overload hides others of the same name in the base class, hence the using
    // declarations at the top of the class.
    void setBankSignKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                        int32_t version, const std::string& name) override
    {
        writes.push_back("setBankSignKey " + keyText(modulus, exponent, number, version, name));
    }
    void setBankCiphKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                        int32_t version, const std::string& name) override
    {
        writes.push_back("setBankCiphKey " + keyText(modulus, exponent, number, version, name));
    }
    void activateBankSignKey() override { writes.push_back("activateBankSignKey"); }
    void activateBankCiphKey() override { writes.push_back("activateBankCiphKey"); }
    // The getters log and then forward, because the caller works with the key that comes back.
    // Which getters are called is part of the expected order: the key file reads moduli, the chip
    // card whole keys.
    PublicKeyRSA getPublicUserSignKey() override
    {
        writes.push_back("getPublicUserSignKey");
        return SigningTestBox::getPublicUserSignKey();
    }
    PublicKeyRSA getPublicUserCiphKey() override
    {
        writes.push_back("getPublicUserCiphKey");
        return SigningTestBox::getPublicUserCiphKey();
    }
    std::string getPublicUserSignKeyModulus() override
    {
        writes.push_back("getPublicUserSignKeyModulus");
        return SigningTestBox::getPublicUserSignKeyModulus();
    }
    std::string getPublicUserCiphKeyModulus() override
    {
        writes.push_back("getPublicUserCiphKeyModulus");
        return SigningTestBox::getPublicUserCiphKeyModulus();
    }
    // Logged under a text other than the method's name; the expected chip-card sequence uses the
    // same text.
    void updateUserKeyInfoFromSecurityMethod() override { writes.push_back("initUserKeyInfo"); }
    void deactivateUserKeys() override { writes.push_back("deactivateUserKeys"); }

private:
    // Both bank key setters share this format, so a signing and a cipher entry for the same key
    // differ only in the leading name.
    static std::string keyText(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                               int32_t version, const std::string& name)
    {
        return b64(modulus) + " " + b64(exponent) + " " + std::to_string(number) + " " +
               std::to_string(version) + " " + name;
    }
};

class InitParameters : public ::testing::Test {
protected:
    // The members declared further down are already constructed when this body runs, so input and
    // signKey can be used here. No key name is set.
    InitParameters()
    {
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"CountryCode", "280"},
                 {"BankCode", "12345678"},
                 {"CommunicationAddress", "hbci.example"},
                 {"UserID", "USER1"},
                 {"CustSysID", "SYS7"},
                 {"BankSignKeyNumber", "3"},
                 {"BankSignKeyVersion", "1"},
                 {"BankSignKeyModulus", b64(signKey.publicKey.getModulus())},
                 {"BankSignKeyExponent", b64(signKey.publicKey.getExponent())},
                 {"ModeFlags", "DoNotSendUserKeys"}}) {
            input->set(name, value);
        }
    }

    // Built on first use and then kept, so the check and the write within a test work on the same
    // mode.
    ZsTest::TestMode& mode()
    {
        if (main.isNull()) {
            main = SecurityApi::makeHeapObject<ZsTest::TestMode>(nullptr, input, logger);
        }
        return *main;
    }

    // Modulus and exponent as keyText writes them; a test appends number, version and name, such
    // as " 3 1 12345678".
    std::string signText() const
    {
        return b64(signKey.publicKey.getModulus()) + " " + b64(signKey.publicKey.getExponent());
    }

    HeapObjectPtr<InputParameters> input = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    HeapObjectPtr<ZsTest::TestMode> main;
    HeapObjectPtr<InitRecordingBox> box = SecurityApi::makeHeapObject<InitRecordingBox>();
    // The two keys differ in size and so in modulus, which makes a mix-up of signing and cipher
    // key visible in the log.
    const ZsTest::TestRsaKey& signKey = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& ciphKey = ZsTest::rsaTestKey(1536);
};

TEST_F(InitParameters, BothVariantsWriteInTheirOrder)
{
    input->set("BankCiphKeyNumber", "4");
    input->set("BankCiphKeyVersion", "2");
    input->set("BankCiphKeyModulus", b64(ciphKey.publicKey.getModulus()));
    input->set("BankCiphKeyExponent", b64(ciphKey.publicKey.getExponent()));
    input->set("BankCiphKeyName", "Cipher");
    checkInitParameters(mode());
    const std::string ciph = "setBankCiphKey " + b64(ciphKey.publicKey.getModulus()) + " " +
                             b64(ciphKey.publicKey.getExponent()) + " 4 2 Cipher";
    // The part both variants share. The signing key has no name in the input and is expected under
    // the bank code, while the cipher key carries its given name.
    const std::vector<std::string> common = {
        "setUserId USER1",
        "setCustSysId SYS7",
        "setCommunicationAddress hbci.example",
        "setCommunicationAddressAddOn ",
        "setCommunicationService 2",
        "setBankSignKey " + signText() + " 3 1 12345678",
        ciph,
    };
    // A key file has its bank keys activated before the user moduli are read. A chip card has the
    // user keys read and their information written first, and the bank keys activated after that.
    std::vector<std::string> keyFile = common;
    keyFile.insert(keyFile.end(),
                   {"activateBankSignKey", "activateBankCiphKey", "getPublicUserSignKeyModulus",
                    "getPublicUserCiphKeyModulus", "deactivateUserKeys"});
    std::vector<std::string> card = common;
    card.insert(card.end(), {"getPublicUserSignKey", "getPublicUserCiphKey", "initUserKeyInfo",
                             "activateBankSignKey", "activateBankCiphKey", "deactivateUserKeys"});

    writeInitDataToMedium(mode(), box, InitMediumVariant::KeyFile);
    EXPECT_EQ(box->writes, keyFile);
    // A fresh box, since the log of the first run would otherwise precede the second sequence and
    // the comparison would fail.
    box = SecurityApi::makeHeapObject<InitRecordingBox>();
    writeInitDataToMedium(mode(), box, InitMediumVariant::ChipCard);
    EXPECT_EQ(box->writes, card);
}

TEST_F(InitParameters, WithoutACipherKeyTheSigningKeyStandsInAndANumberWithoutDigitsIsZero)
{
    // "abc" has no digits and becomes 0. " +7x" becomes 7: the blank and the plus sign are passed
    // over and reading ends at the x.
    input->set("BankSignKeyNumber", "abc");
    input->set("BankSignKeyVersion", " +7x");
    checkInitParameters(mode());
    writeInitDataToMedium(mode(), box, InitMediumVariant::ChipCard);
    // Entries 0 to 4 are user id, system id, address, add-on and service, so the bank keys are at
    // 5 and 6. The size is asserted first because indexing past the end of a vector is undefined.
    ASSERT_GE(box->writes.size(), 7u);
    EXPECT_EQ(box->writes[5], "setBankSignKey " + signText() + " 0 7 12345678");
    EXPECT_EQ(box->writes[6], "setBankCiphKey " + signText() + " 0 7 12345678");
    EXPECT_NE(logger->getTraceText().find(
                  "At least one of BankCiphKeyModulus, BankCiphKeyExponent, BankCiphKeyNumber and "
                  "BankCiphKeyVersion not defined. Using BankSignKeyModulus, BankSignKeyExponent, "
                  "BankSignKeyNumber and BankSignKeyVersion instead."),
              std::string::npos);
}

TEST_F(InitParameters, ACertificateReplacesTheGivenModulus)
{
    // The modulus of the other key on purpose: the check has to replace it with the one from the
    // certificate, or the comparison below fails.
    input->set("BankSignKeyModulus", b64(ciphKey.publicKey.getModulus()));
    const ZsTest::NameEntries name = {{NID_commonName, "Bank"}};
    // The same key and name are passed twice, which makes the certificate self-signed.
    input->set("BankSignKeyCertificate",
               Tools::base64Encode(ZsTest::makeCertificateDer(signKey.openssl.get(), name,
                                                              signKey.openssl.get(), name)));
    checkInitParameters(mode());
    EXPECT_EQ(input->get("BankSignKeyModulus"), b64(signKey.publicKey.getModulus()));
    EXPECT_EQ(input->get("BankSignKeyExponent"), b64(signKey.publicKey.getExponent()));
}

TEST_F(InitParameters, AnUnreadableCertificateRaisesContentException)
{
    // The Base64 itself is valid; what it decodes to is not a certificate, so the failure comes
    // from reading the content.
    input->set("BankCiphKeyCertificate", Tools::base64Encode("no certificate"));
    input->set("BankCiphKeyNumber", "4");
    input->set("BankCiphKeyVersion", "1");
    try {
        checkInitParameters(mode());
        // Reached only when nothing was thrown. An exception not derived from BaseException passes
        // this handler and fails the test in the framework.
        FAIL() << "no exception";
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getName(), "ContentException");
    }
}

} // namespace
