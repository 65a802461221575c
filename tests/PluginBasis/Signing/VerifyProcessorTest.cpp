/*
 * Checks how the bank's signature over a page's parameters is verified. VerifyProcessor joins
 * selected parameter values into one text in a fixed order, then has the signature over it checked
 * either by the medium, with the bank key stored there, or in software, with a key from the page
 * or its certificate. The first tests pin down the exact bytes of that text, since one differing
 * byte makes a genuine signature fail. The fixtures then sign such texts with the test bank's key,
 * change a value afterwards and expect the matching exception type and message.
 */
#include "Signing/VerifyProcessor.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/Tools.h"
#include "Signing/CertificateVerifyProcessor.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/SettingsSandbox.h"
#include "support/SigningTestBox.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::SigningTestBox;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds the parameters from name and value pairs. The order of the pairs has no influence on the
// signed text, which follows its own order of names.
HeapObjectPtr<InputParameters> parametersOf(const Pairs& pairs)
{
    auto parameters = makeHeapObject<InputParameters>();
    for (const auto& [name, value] : pairs) {
        parameters->set(name, value);
    }
    return parameters;
}

std::string b64(const std::string& bytes)
{
    return Tools::base64Encode(bytes);
}

// The same pair that the signed pages name in their SecurityMethod value, "X002/A005".
const SecurityMethod kX002(AuthSignatureType(AuthSignatureType::X002),
                           DigitalSignatureType(DigitalSignatureType::A005));

// The table is the contract for the signed text: its rows stand in the order in which the values
// are joined, and the flag tells whether a value is Base64-decoded first. Moving a row or turning
// a flag changes the signed bytes, and signatures made over the former text would no longer
// verify.
TEST(VerifyProcessor, SignedTextTakesTheValuesInOrderDecodingExactlyTheBinaryOnes)
{
    Pairs every;
    // Decoded values are given as Base64 of their name in lower case, text
    // values as their name: the expected bytes show which is which.
    const std::vector<std::pair<std::string, bool>> order = {
        {"TransactionDescription", true},
        {"SecoderTransactionDescription", true},
        {"HashFragment", true},
        {"SigFragment", true},
        {"SigHashValue", true},
        {"SigHashValueList", false},
        {"ModeFlags", false},
        {"SignButtonLabel", true},
        {"CardPinLabel", true},
        {"SignaturePinLabel", true},
        {"TanPinLabel", true},
        {"PinLabel", true},
        {"NewCommunicationAddress", false},
        {"BankCodePattern", false},
        {"NewUserID", false},
        {"NewCountryCode", false},
        {"NewBankCode", false},
        {"NewCardPinRegex", false},
        {"NewSignaturePinRegex", false},
        {"UserIDText", true},
        {"MinimalCardReaderClass", false},
        {"OrderType", false},
        {"SecurityMethod", false},
        {"SecoderVersions", false},
        {"BankCodeList", false},
        {"SecoderUnconfirmedChallenge", true},
        {"Messages", true},
        {"GuiFixedFontName", false},
        {"GuiFontName", false},
        {"GuiFontAttributes", false},
        {"PluginGui", true}};
    std::string expected;
    // For example, TransactionDescription is passed as the Base64 of "transactiondescription" and
    // must appear decoded, while ModeFlags is passed and expected as "ModeFlags". A value wrongly
    // decoded or wrongly left alone therefore changes the result.
    for (const auto& [name, decoded] : order) {
        const std::string lower = Tools::toLower(name);
        every.emplace_back(name, decoded ? b64(lower) : name);
        expected += decoded ? lower : name;
    }
    // Names outside the signed set change nothing.
    every.emplace_back("BankSignature", "AAAA");
    every.emplace_back("ReturnURL", "https://bank.example/");
    EXPECT_EQ(VerifyProcessor::buildSignedParameterText(nullptr, parametersOf(every)), expected);

    // 32 bytes, the length of a SHA-256 value, to show that SigHashValue goes into the text as raw
    // bytes while SigHashValueList keeps its Base64 and commas.
    const std::string hash(32, '\x5A');
    const struct {
        const char* name;
        Pairs parameters;
        std::string expected;
    } cases[] = {
        {"nothing", {}, ""},
        {"only two texts", {{"SecurityMethod", "X002/A005"}, {"ModeFlags", "A,B"}}, "A,BX002/A005"},
        {"hash value raw, hash list as text",
         {{"SigHashValue", b64(hash)}, {"SigHashValueList", b64(hash) + "," + b64("x")}},
         hash + b64(hash) + "," + b64("x")},
        {"empty values add nothing", {{"PluginGui", ""}, {"OrderType", ""}}, ""},
    };
    // The row with two texts passes SecurityMethod before ModeFlags and still gets "A,B" first.
    // Absent and empty values both contribute nothing, so the text cannot tell them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerifyProcessor::buildSignedParameterText(nullptr, parametersOf(c.parameters)),
                  c.expected);
    }
    // Where one value ends and the next begins is not signed.
    EXPECT_EQ(VerifyProcessor::buildSignedParameterText(
                  nullptr, parametersOf({{"GuiFixedFontName", "ab"}, {"GuiFontName", "c"}})),
              VerifyProcessor::buildSignedParameterText(
                  nullptr, parametersOf({{"GuiFixedFontName", "a"}, {"GuiFontName", "bc"}})));
}

// The bytes 0x41 and 0x01 appear as "4101", which keeps unprintable bytes readable in the trace.
// The logger is optional: tests that need just the result pass null.
TEST(VerifyProcessor, SignedTextIsTracedInHexadecimal)
{
    const auto logger = makeHeapObject<Logger>();
    VerifyProcessor::buildSignedParameterText(logger, parametersOf({{"ModeFlags", "A\x01"}}));
    EXPECT_NE(logger->getTraceText().find("Signed Data        : 4101"), std::string::npos);
}

// The text for initialisation has its own order and set of names. With plain keys it reads
// 12030000, 280, U1, pin, SM, SE, 2, 1, CM, CE, 3, mail without separators. With certificates,
// SCERT stands in for SM and SE, and the empty decoded certificate for CM and CE, which leaves
// "213mail" after SCERT. Key number and versions stay in both forms.
TEST(VerifyProcessor, InitTextTakesTheCertificateInsteadOfModulusAndExponent)
{
    const Pairs common = {{"BankCode", "12030000"},
                          {"CountryCode", "280"},
                          {"UserID", "U1"},
                          {"PinLabel", b64("pin")},
                          {"BankSignKeyModulus", b64("SM")},
                          {"BankSignKeyExponent", b64("SE")},
                          {"BankSignKeyNumber", "2"},
                          {"BankSignKeyVersion", "1"},
                          {"BankCiphKeyModulus", b64("CM")},
                          {"BankCiphKeyExponent", b64("CE")},
                          {"BankCiphKeyVersion", "3"},
                          {"UserEmail", b64("mail")}};
    // Modulus and exponent remain among the parameters, so the row shows that a certificate
    // displaces them and does not merely fill a gap.
    Pairs withCertificates = common;
    withCertificates.emplace_back("BankSignKeyCertificate", b64("SCERT"));
    // A certificate text that decodes to nothing still takes the place.
    withCertificates.emplace_back("BankCiphKeyCertificate", "=");
    const struct {
        const char* name;
        Pairs parameters;
        std::string expected;
    } cases[] = {
        {"keys as numbers", common, "12030000280U1pinSMSE21CMCE3mail"},
        {"keys as certificates", withCertificates, "12030000280U1pinSCERT213mail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            VerifyProcessor::buildInitSignedParameterText(nullptr, parametersOf(c.parameters)),
            ByteArray(c.expected));
    }
}

// Skips leading white space, takes an optional sign and reads digits up to the first other
// character: " \t+7" gives 7 and "2x" gives 2. Text without leading digits gives 0 instead of an
// error, and values beyond the range of long stop at its limits. The comparison of key numbers
// depends on this leniency.
TEST(VerifyProcessor, ParsesKeyNumbersAsAtolDoes)
{
    const struct {
        const char* text;
        long value;
    } cases[] = {{"2", 2},
                 {"02", 2},
                 {"2x", 2},
                 {" \t+7", 7},
                 {"-3", -3},
                 {"x2", 0},
                 {"", 0},
                 {"99999999999999999999", LONG_MAX},
                 {"-99999999999999999999", LONG_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VerifyProcessor::parseDecimalPrefix(c.text), c.value);
    }
}

// Supplies pages signed with the test bank's key and boxes whose medium can be varied. The tests
// change pairs by index, so the order of page_ matters: 0 is SigFragment, 1 ModeFlags, 2
// SecurityMethod, and signedPage puts BankSignature behind them.
class BankSignatureTest : public ::testing::Test {
protected:
    // Signs the text built from the given values and appends the signature last, keeping the
    // indexes of the values. BankSignature is not part of the signed text, so adding it does not
    // invalidate itself.
    Pairs signedPage(const Pairs& values)
    {
        Pairs page = values;
        const std::string text =
            VerifyProcessor::buildSignedParameterText(nullptr, parametersOf(values));
        page.emplace_back("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                               SigningTestBox::bankSignKey(), ByteArray(text),
                                               EVP_sha256(), false)));
        return page;
    }

    // Without an argument the medium has its defaults, which include a bank signing key with
    // number 2 and version 1.
    HeapObjectPtr<SigningTestBox> box(SigningTestBox::Medium medium = {})
    {
        return makeHeapObject<SigningTestBox>(SignatureKindAuthentication, kX002,
                                              std::move(medium));
    }

    const Pairs page_ = {{"SigFragment", b64("order 4711")},
                         {"ModeFlags", "CreateDigitalSignature"},
                         {"SecurityMethod", "X002/A005"}};
};

// A box with bank keys does the check itself, seen as its single logged call. Changing ModeFlags
// after signing alters the text but not the signature, which ends in an InvalidSignatureException.
TEST_F(BankSignatureTest, MediumVerifiesTheSignedTextAndRefusesAChangedValue)
{
    const auto good = box();
    VerifyProcessor::verifyBankSignature(nullptr, parametersOf(signedPage(page_)), good, true);
    EXPECT_EQ(good->calls, std::vector<std::string>{"verifySignature(unchecked)"});

    Pairs changed = signedPage(page_);
    changed[1].second = "CreateDigitalSignature,X";
    EXPECT_EQ(ZsTest::exactMessageOf<InvalidSignatureException>([&] {
                  VerifyProcessor::verifyBankSignature(nullptr, parametersOf(changed), box(),
                                                       false);
              }),
              "Invalid bank signature");
}

// Number and version are compared as parsed numbers, so "02", "2x" and " 1" match the medium's 2
// and 1. The comparison takes place only if the page gives both: an empty number with version 3
// passes, and so does number 3 with an empty version. For a DES card it is left out, so even 9 and
// 9 pass.
TEST_F(BankSignatureTest, PageKeyNumberAndVersionMustNameTheMediumsKey)
{
    SigningTestBox::Medium des;
    des.des = true;
    const struct {
        const char* name;
        std::string number;
        std::string version;
        SigningTestBox::Medium medium;
        bool accepted;
    } cases[] = {
        {"same", "2", "1", {}, true},
        {"leading zero", "02", "1", {}, true},
        {"trailing letter", "2x", " 1", {}, true},
        {"other version", "2", "3", {}, false},
        {"other number", "3", "1", {}, false},
        {"no number", "", "3", {}, true},
        {"no version", "3", "", {}, true},
        {"DES card", "9", "9", des, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs values = page_;
        // Neither name belongs to the signed text, so these values leave the signature valid and a
        // refusal can come from the key comparison alone.
        values.emplace_back("BankSignKeyNumber", c.number);
        values.emplace_back("BankSignKeyVersion", c.version);
        const auto medium = box(c.medium);
        const auto logger = makeHeapObject<Logger>();
        const auto verify = [&] {
            VerifyProcessor::verifyBankSignature(logger, parametersOf(signedPage(values)), medium,
                                                 false);
        };
        if (c.accepted) {
            EXPECT_NO_THROW(verify());
            // Accepted rows end here; the checks below apply to refusals.
            continue;
        }
        EXPECT_EQ(ZsTest::exactMessageOf<SecurityApi::BankKeysNotFoundException>(verify),
                  "Bank signing key missing");
        // Refused before any signature is looked at.
        EXPECT_TRUE(medium->calls.empty());
        // The trace gives the medium's own number and version together, whichever of the two did
        // not match.
        EXPECT_NE(logger->getTraceText().find("existing BankSignKeyNumber:  2"), std::string::npos);
        EXPECT_NE(logger->getTraceText().find("existing BankSignKeyVersion: 1"), std::string::npos);
    }
}

// Adds a small certificate chain: a self-signed root stored in the sandboxed machine settings, and
// a bank certificate issued by it for the same key with which signedPage signs. That shared key is
// what lets the signatures verify through the certificate. noBankKeys_ describes a medium without
// bank keys, which leads verification to the certificate.
class CertificateSignatureTest : public BankSignatureTest {
protected:
    CertificateSignatureTest()
    {
        const auto& root = ZsTest::rsaTestKey(3072);
        const ZsTest::NameEntries rootName = {{NID_commonName, "Root"}};
        ZsTest::CertificateTerms authority;
        // Marks the root as a certificate authority, since it has to issue the bank's certificate;
        // the bank's own keeps the default terms.
        authority.authority = true;
        // The sandbox member is already constructed when the body runs, so the root is written
        // into the sandbox and is in place before a test verifies anything.
        sandbox_.writeMachineFile(
            "[Software\\Quenor\\Zantrel-Sign]\nBankRootCertificate=" +
            Tools::byteArrayToBase64(ZsTest::makeCertificate(
                root.openssl.get(), rootName, root.openssl.get(), rootName, authority)) +
            "\n");
        certificate_ = Tools::byteArrayToBase64(
            ZsTest::makeCertificate(SigningTestBox::bankSignKey().openssl.get(),
                                    {{NID_commonName, "Bank"}}, root.openssl.get(), rootName));
        noBankKeys_.bankKeys = false;
    }

    ZsTest::SettingsSandbox sandbox_;
    std::string certificate_;
    SigningTestBox::Medium noBankKeys_;
};

// The empty call log proves that the medium took no part: the key comes from the certificate, once
// that has been verified against the configured root. The certificate is appended after signing,
// which is possible because its name is not in the signed text.
TEST_F(CertificateSignatureTest, KeyOfTheVerifiedCertificateChecksTheSignatureInSoftware)
{
    Pairs page = signedPage(page_);
    page.emplace_back("BankSignKeyCertificate", certificate_);
    // A box without bank keys takes the certificate path and compares no
    // key numbers.
    page.emplace_back("BankSignKeyNumber", "9");
    page.emplace_back("BankSignKeyVersion", "9");
    const auto medium = box(noBankKeys_);
    const auto logger = makeHeapObject<Logger>();
    VerifyProcessor::verifyBankSignature(logger, parametersOf(page), medium, false);
    EXPECT_TRUE(medium->calls.empty());
    EXPECT_NE(logger->getTraceText().find("BankSignKeyLength  : 2048 Bits"), std::string::npos);
    EXPECT_NE(logger->getTraceText().find("bank signature is valid."), std::string::npos);

    const std::string refused = "Invalid bank signature (but certificate was valid).";
    const struct {
        const char* name;
        std::string signature;
    } cases[] = {
        {"changed text", ""},
        {"not a signature", b64("xyz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs bad = page;
        // An empty signature means that the genuine one is kept and the signed text changed
        // instead, from order 4711 to 4712. Otherwise index 3, BankSignature, gets bytes that are
        // no signature at all. Both end in the same message, and the exception type differs from
        // the one used when the medium refuses.
        if (c.signature.empty()) {
            bad[0].second = b64("order 4712");
        } else {
            bad[3].second = c.signature;
        }
        EXPECT_EQ(ZsTest::exactMessageOf<InvalidInputParameterFormatException>([&] {
                      VerifyProcessor::verifyBankSignature(nullptr, parametersOf(bad),
                                                           box(noBankKeys_), false);
                  }),
                  refused);
    }
}

// At initialisation the page brings the bank key along, as modulus and exponent or in a
// certificate, and the signature is checked with that key. The refusal mentions a valid
// certificate only in the row that has one.
TEST_F(CertificateSignatureTest, InitialisationIsCheckedWithThePagesKey)
{
    const auto& bank = SigningTestBox::bankSignKey();
    const Pairs keys = {
        {"BankCode", "12030000"},
        {"BankSignKeyModulus", Tools::byteArrayToBase64(bank.publicKey.getModulus())},
        {"BankSignKeyExponent", Tools::byteArrayToBase64(bank.publicKey.getExponent())}};
    // Keeps modulus and exponent next to the certificate, so the row also shows which of them is
    // taken.
    Pairs withCertificate = keys;
    withCertificate.emplace_back("BankSignKeyCertificate", certificate_);
    const SecurityMethod rdh9(AuthSignatureType(AuthSignatureType::RDH9));
    const struct {
        const char* name;
        Pairs values;
        SecurityMethod method;
        bool bankKeys;
        std::string refusal;
    } cases[] = {
        {"modulus and exponent", keys, kX002, true, "Invalid bank signature for initialization."},
        {"certificate", withCertificate, kX002, false,
         "Invalid bank signature for initialization (but certificate was valid)."},
        {"hash of the text for RDH9", keys, rdh9, true,
         "Invalid bank signature for initialization."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteArray text =
            VerifyProcessor::buildInitSignedParameterText(nullptr, parametersOf(c.values));
        // For RDH9 the signed message is the SHA-256 value of the text, which opensslSign then
        // hashes again as its input; for X002 it is the text itself. The last argument of
        // opensslSign differs between the two as well.
        const bool rdh9Case = c.method == rdh9;
        const ByteArray signature =
            rdh9Case ? ZsTest::opensslSign(bank, SecurityApi::sha256(text), EVP_sha256(), true)
                     : ZsTest::opensslSign(bank, text, EVP_sha256(), false);
        SigningTestBox::Medium medium;
        medium.bankKeys = c.bankKeys;
        Pairs page = c.values;
        // Appended after the signed values, so index 0 is still BankCode for the change further
        // down.
        page.emplace_back("BankSignature", Tools::byteArrayToBase64(signature));
        const auto makeBox = [&] {
            return makeHeapObject<SigningTestBox>(SignatureKindAuthentication, c.method, medium);
        };
        EXPECT_NO_THROW(
            VerifyProcessor::verifyInitSignatureInSoftware(nullptr, parametersOf(page), makeBox()));
        // Changes one digit of the signed bank code while the signature stays, so the same page
        // that has just passed must be refused.
        page[0].second = "12030001";
        EXPECT_EQ(ZsTest::exactMessageOf<InvalidInputParameterFormatException>([&] {
                      VerifyProcessor::verifyInitSignatureInSoftware(nullptr, parametersOf(page),
                                                                     makeBox());
                  }),
                  c.refusal);
    }
}

} // namespace

namespace {

// A medium that answers a wrong signature with false instead of raising.
class QuietlyRefusingBox : public SigningTestBox {
public:
    using SigningTestBox::SigningTestBox;
    bool verifySignature(const ByteArray&, const ByteArray&, bool) override { return false; }
};

// The return value has to be checked too: a false without an exception must end in the same
// InvalidSignatureException as a signature the medium refuses by raising. The page is empty, so no
// key numbers are compared before the medium is asked.
TEST(VerifyProcessor, AMediumThatAnswersFalseRefusesTheSignature)
{
    const auto box = makeHeapObject<QuietlyRefusingBox>(SignatureKindAuthentication, kX002);
    EXPECT_EQ(ZsTest::exactMessageOf<InvalidSignatureException>([&] {
                  VerifyProcessor::verifyBankSignature(nullptr, parametersOf({}), box, false);
              }),
              "Invalid bank signature");
}

} // namespace
