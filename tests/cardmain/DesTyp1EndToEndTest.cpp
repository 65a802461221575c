// The DES type-1 bank card through the shipped host: HBCI pages with the
// card types "DES1", the card in the card front end's vpcd reader or in the
// keypad reader of our driver; OpenSSL recomputes the card's MACs.
#include "SigningCardRun.h"

#include "support/DesTyp1CardImage.h"
#include "support/OpensslCli.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::DesTyp1Image;

namespace {

// ISO/IEC 9797-1 algorithm 3 over the zero-padded data, by the openssl
// program (single DES from its legacy provider).
std::string opensslRetailMac(const CardSim::Bytes& key, const std::string& data)
{
    const auto des = [](std::vector<std::string> arguments, const std::string& input) {
        for (const char* a : {"-provider", "legacy", "-provider", "default", "-nopad"}) {
            arguments.emplace_back(a);
        }
        return ZsTest::opensslOutput(arguments, input);
    };
    std::string padded = data;
    padded.resize((data.size() + 7) / 8 * 8, '\0');
    const std::string k1 = hexOf(CardSim::Bytes(key.begin(), key.begin() + 8));
    const std::string k2 = hexOf(CardSim::Bytes(key.begin() + 8, key.end()));
    const std::string chained =
        des({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, padded);
    return des({"enc", "-des-ecb", "-K", k1},
               des({"enc", "-d", "-des-ecb", "-K", k2}, chained.substr(chained.size() - 8)));
}

std::string shownPages(const CardRunEnd& end)
{
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + " | " + page.field + "\n";
    }
    return shown;
}

class DesTyp1HostTest : public CardHostTest {
protected:
    explicit DesTyp1HostTest(const std::vector<std::string>& profiles = {}) : CardHostTest(profiles)
    {
        for (const auto& [name, value] : bankPage(kHbci, "")) {
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        parameters["CardTypes"] = "DES1";
        parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
        options.bankRecords = {{1, Image::bankRecord("Example Bank", "12345678", 2, "hbci.example",
                                                     "", "280", "USER1")}};
    }

    // The page's bank signature: the card's MAC over the RIPEMD-160 hash of
    // the signed parameters.
    void signAsBank()
    {
        parameters["BankSignature"] = b64(opensslRetailMac(
            options.signingKey, digest(EVP_ripemd160(), signedParameterText(parameters))));
    }

    void expectNoSecretInTrace() const
    {
        const std::string text = trace();
        EXPECT_EQ(text.find(options.pin), std::string::npos);
        // The PIN block of format 2 either.
        EXPECT_EQ(text.find("25" + options.pin + "FFFFFFFFF"), std::string::npos);
    }

    Image::Options options;
};

TEST_F(DesTyp1HostTest, SignPostsTheMacOpensslRecomputesAndTheCounterRisesByOne)
{
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    const std::string hash = digest(EVP_ripemd160(), "order data");
    parameters["SigHashValue"] = b64(hash);
    signAsBank();
    const CardRunEnd end = run(kHbci, "", "", typing({options.pin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(unb64(end.result.at("SignatureValue")), opensslRetailMac(options.signingKey, hash));
    EXPECT_EQ(Image::counterOf(*made.card), options.counter + 1);
    EXPECT_EQ(end.result.at("SecurityMethod"), "DES1");
    // Two MACs of the card: the bank signature's, compared, and the order's.
    size_t macs = 0;
    for (const CardSim::Bytes& command : made.card->log()) {
        macs += command.size() > 1 && command[0] == 0x08 && command[1] == 0xB2 ? 1 : 0;
    }
    EXPECT_EQ(macs, 2u);
    expectNoSecretInTrace();
}

// The HBCI type leaves "CreateDigitalSignature" to the card: a DES card,
// which has no digital-signature key, refuses it on its page before the PIN,
// and signs nothing.
TEST_F(DesTyp1HostTest, ADigitalSignatureIsRefusedByTheCardOnItsPage)
{
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    parameters["SigHashValue"] = b64(digest(EVP_ripemd160(), "order data"));
    parameters["ModeFlags"] = "CreateDigitalSignature";
    signAsBank();
    CardRunEnd end = run(kHbci, "", "CreateDigitalSignature", typing({options.pin}));
    EXPECT_FALSE(end.posted) << end.result["ReturnCode"] << " " << end.result["ReturnMessage"];
    ASSERT_FALSE(end.pages.empty());
    EXPECT_NE(end.pages.back().message.find("does not support digital signatures"),
              std::string::npos)
        << shownPages(end) << trace();
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
    EXPECT_EQ(Image::counterOf(*made.card), options.counter);
}

// A DES card's bank keys are not updated: new keys on the page are neither
// checked nor written, no signature over them is asked for, and nothing of
// the update is traced.
TEST_F(DesTyp1HostTest, NewBankKeysOnThePageLeaveADesCardAloneAndUntraced)
{
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    const std::string key = b64(ZsTest::rsaTestKey(1024).publicKey.getModulus());
    for (const char* prefix : {"NewBankSignKey", "NewBankCiphKey"}) {
        const std::string p(prefix);
        parameters[p + "Modulus"] = key;
        parameters[p + "Exponent"] = "AQAB";
        parameters[p + "Number"] = "9";
        parameters[p + "Version"] = "2";
    }
    parameters["SigHashValue"] = b64(digest(EVP_ripemd160(), "order data"));
    signAsBank();
    const CardRunEnd end = run(kHbci, "", "", typing({options.pin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    for (const char* output : {"BankSignKeyChanged", "BankCiphKeyChanged", "OldBankSignKeyNumber",
                               "OldBankCiphKeyNumber"}) {
        EXPECT_EQ(end.result.count(output), 0u) << output;
    }
    const std::string text = trace();
    for (const char* line : {"Checking if update of bank signing key is necessary...",
                             "Checking if update of bank cipher key is necessary...",
                             "Verifying signature of new bank keys...", "Updating bank"}) {
        EXPECT_EQ(text.find(line), std::string::npos) << line;
    }
}

TEST_F(DesTyp1HostTest, AWrongBankSignatureIsRefusedByTheCardsMac)
{
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    parameters["SigHashValue"] = b64(digest(EVP_ripemd160(), "order data"));
    signAsBank();
    // The MAC of other parameters.
    parameters["SigHashValue"] = b64(digest(EVP_ripemd160(), "other order"));
    const CardRunEnd end = run(kHbci, "", "", typing({options.pin}));
    EXPECT_FALSE(end.posted);
    ASSERT_FALSE(end.pages.empty());
    EXPECT_EQ(end.pages.back().message,
              "The bank signature is invalid. The operation has been cancelled for security "
              "reasons.")
        << shownPages(end);
    // The card computed the MAC it compared, and signed nothing.
    size_t macs = 0;
    for (const CardSim::Bytes& command : made.card->log()) {
        macs += command.size() > 1 && command[0] == 0x08 && command[1] == 0xB2 ? 1 : 0;
    }
    EXPECT_EQ(macs, 1u);
    EXPECT_EQ(Image::counterOf(*made.card), options.counter);
    expectNoSecretInTrace();
}

TEST_F(DesTyp1HostTest, LoginPostsTheCardsMacOverTheLoginText)
{
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    parameters["SigFragment"] = b64(std::string("challenge 8812"));
    const CardRunEnd end = run(kHbci, "login", "", typing({options.pin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    const std::string text = "login:280:12345678:USER1:" + end.result.at("CID") + ":" +
                             end.result.at("SignatureID") + ":challenge 8812";
    EXPECT_EQ(unb64(end.result.at("SignatureValue")),
              opensslRetailMac(options.signingKey, digest(EVP_ripemd160(), text)))
        << text;
    EXPECT_EQ(Image::counterOf(*made.card), options.counter + 1);
    expectNoSecretInTrace();
}

TEST_F(DesTyp1HostTest, InfoPostsTheCardTypeAndMethodDes1)
{
    front.insert(0, Image::make(options).card);
    const CardRunEnd end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << trace();
    EXPECT_EQ(end.result.at("CardType"), "DES1");
    EXPECT_EQ(end.result.at("SecurityMethod"), "DES1");
    EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(options)));
    EXPECT_EQ(end.result.at("CardReaderClass"), "1");
    // No PIN page.
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
}

TEST_F(DesTyp1HostTest, ChangePinEndsOnPinChangeNotSupported)
{
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    const CardRunEnd end =
        run(kHbci, "changepin", "ChangeCardPin", typing({options.pin, "13579", "13579"}));
    ASSERT_FALSE(end.pages.empty()) << trace();
    // One PIN on the card: it is labelled "PIN".
    EXPECT_EQ(end.pages.back().message, "Changing the PIN is not supported by the signature card.")
        << shownPages(end);
    EXPECT_EQ(end.pages.back().buttons.at(0), "Retry");
    // The card never saw a change command.
    for (const CardSim::Bytes& command : made.card->log()) {
        EXPECT_FALSE(command.size() > 1 && command[1] == 0x24) << hexOf(command);
    }
    expectNoSecretInTrace();
}

class DesTyp1KeypadHostTest : public DesTyp1HostTest {
protected:
    DesTyp1KeypadHostTest() : DesTyp1HostTest({"direct"}) {}
};

TEST_F(DesTyp1KeypadHostTest, TheKeypadTakesThePinAndA6A80EndsOnTheWrongPinPage)
{
    const Image::Card made = Image::make(options);
    front.insertInto("direct", made.card);
    const std::string hash = digest(EVP_ripemd160(), "keypad order");
    parameters["SigHashValue"] = b64(hash);
    signAsBank();
    front.driverReader("direct").scriptKeypad({options.pin, "", 0});
    CardRunEnd end = run(kHbci, "", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(unb64(end.result.at("SignatureValue")), opensslRetailMac(options.signingKey, hash));
    EXPECT_EQ(end.result.at("CardReaderClass"), "3");
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
    expectNoSecretInTrace();

    // A reader that cannot tell the PIN's length makes the card answer
    // 6A 80 (PIN length may be invalid): the medium's verification takes it
    // as a wrong entry on the keypad, the box ends the run at that news
    // before a second entry, and the run ends on the wrong-PIN page without
    // a signature.
    made.card->forgetVerification(Image::kPinReference);
    made.card->scriptAnswer({0x00, 0x20, 0x00, 0x81}, {{}, 0x6A80});
    front.driverReader("direct").scriptKeypad({options.pin, "", 0});
    made.card->clearLog();
    end = run(kHbci, "", "", typing({}));
    EXPECT_FALSE(end.posted) << shownPages(end);
    ASSERT_FALSE(end.pages.empty());
    EXPECT_EQ(end.pages.back().message, "The PIN you have entered is incorrect. ")
        << shownPages(end);
    EXPECT_EQ(end.pages.back().buttons.at(0), "Retry");
    EXPECT_EQ(Image::counterOf(*made.card), options.counter + 1);
    size_t verifications = 0;
    for (const CardSim::Bytes& command : made.card->log()) {
        verifications += command.size() > 3 && command[1] == 0x20 && command[3] == 0x81 ? 1 : 0;
        // No MAC command without the PIN.
        EXPECT_FALSE(command.size() > 1 && command[0] == 0x08 && command[1] == 0xB2)
            << hexOf(command);
    }
    EXPECT_EQ(verifications, 1u);
    expectNoSecretInTrace();
}

} // namespace
