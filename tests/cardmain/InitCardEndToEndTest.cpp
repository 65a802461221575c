// The init-card plug-in type through the shipped host on a simulated SECCOS
// card behind a private pcscd: the page's bank data and bank keys land in
// the card's notepad, and the parameter rules stop a run before any page.
#include "InitNotepad.h"
#include "SigningCardRun.h"

#include "support/X509Maker.h"

#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;
using InitNotepad::find;

namespace {

// Drives the init-card plug-in type through the host and reads back what it wrote into the
// simulated card's notepad. The fixture's constructor prepares a complete parameter set without a
// cipher key and inserts the card. A test then alters the map, calls init() and compares the
// posted result and notepad record 1 with the parameters. The card stays inserted between runs, so
// a second init() meets the bank data written by the first.
const std::string kInitCard = "application/x-quenor-sealkit-init-card";

class InitCardTest : public CardHostTest {
protected:
    InitCardTest()
    {
        for (const auto& [name, value] : bankPage(kInitCard, "")) {
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        parameters["CommunicationAddress"] = "hbci.bank.example";
        parameters["CustSysID"] = "SYS7";
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        // The keys and options are declared further down but already usable here, since member
        // initializers run before the constructor's body.
        parameters["BankSignKeyModulus"] = b64(signKey.publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(signKey.publicKey.getExponent());
        // The card is made from the default options; a test that needs others has to make and
        // insert its own.
        card = Image::make(options);
        front.insert(0, card);
    }

    // Sets the four cipher-key parameters together, because the host accepts them complete or not
    // at all. Without this call a run still succeeds, with the signing key alone.
    void cipherKey()
    {
        parameters["BankCiphKeyNumber"] = "4";
        parameters["BankCiphKeyVersion"] = "2";
        parameters["BankCiphKeyModulus"] = b64(ciphKey.publicKey.getModulus());
        parameters["BankCiphKeyExponent"] = b64(ciphKey.publicKey.getExponent());
    }

    CardRunEnd init(const std::string& flags = "")
    {
        return run(kInitCard, "", flags, typing({options.cardPin}));
    }

    // Reads the card anew on each call; a string taken before a run does not show what that run
    // wrote.
    std::string notepad() const { return InitNotepad::record(*card, 1); }

    Image::Options options;
    // Shared with the reader, so that the notepad can be read directly once the host has finished.
    std::shared_ptr<CardSim::SimulatedCard> card;
    const ZsTest::TestRsaKey& signKey = ZsTest::rsaTestKey(1024);
    // A different key from signKey, so a mix-up of the two would show in the stored hash of the
    // signing key.
    const ZsTest::TestRsaKey& ciphKey = ZsTest::rsaTestKey(1536);
};

TEST_F(InitCardTest, AnEmptyCardGetsTheBankAccessWithBankKeysActiveAndUserKeysInactive)
{
    cipherKey();
    CardRunEnd end = init();
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("UserID"), "USER1");
    EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(options)));
    EXPECT_EQ(end.result.at("CardType"), "SECCOS7");
    EXPECT_EQ(end.result.at("CardReaderClass"), "1");
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "false");
    EXPECT_EQ(end.result.at("IsInitialSignaturePIN"), "false");
    EXPECT_FALSE(end.result.at("SecurityMethod").empty());
    // The user's key is not on the page: it comes from the card, whose image was made with this
    // key pair.
    EXPECT_EQ(end.result.at("UserSignKeyModulus"), b64(Image::keys().aut->publicKey.getModulus()));
    // The results come in their fixed order.
    std::vector<std::string> ours;
    // Names other than the seven are skipped, so further results may stand in between. A missing,
    // repeated or misplaced one makes the comparison fail.
    for (const std::string& name : namesIn(end.body)) {
        for (const char* wanted : {"UserID", "CID", "SecurityMethod", "CardType", "CardReaderClass",
                                   "IsInitialCardPIN", "IsInitialSignaturePIN"}) {
            if (name == wanted) {
                ours.push_back(name);
            }
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"UserID", "CID", "SecurityMethod", "CardType",
                                              "CardReaderClass", "IsInitialCardPIN",
                                              "IsInitialSignaturePIN"}));
    // The page message names the bank and the user.
    EXPECT_TRUE(anyMessage(end, "for bank (280:12345678) and")) << end.pages.front().message;

    const std::string record = notepad();
    EXPECT_EQ(find(record, 0xC3), "12345678");
    EXPECT_EQ(find(record, 0xC7), "hbci.bank.example");
    EXPECT_EQ(find(record, 0xC8), "USER1");
    // Number "3" and version "1" of the page are expected as three digits, "003" and "001", in the
    // stored entry.
    EXPECT_EQ(find(record, 0xC4), InitNotepad::storedHashInfo("003", "001", signKey));
    // The state is a set of bits compared as a whole, so an additional bit would fail the test as
    // well.
    EXPECT_EQ(InitNotepad::keyState(record),
              InitNotepad::kBankKeysValidated | InitNotepad::kUserKeysNotActive);
    EXPECT_EQ(trace().find(options.cardPin), std::string::npos);

    // With "ActivateUserKeys" the user keys end active.
    end = init("ActivateUserKeys");
    ASSERT_TRUE(end.posted);
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    // The record is read again after the second run. The bit for inactive user keys must be gone
    // while the one for the bank keys stays.
    EXPECT_EQ(InitNotepad::keyState(notepad()), InitNotepad::kBankKeysValidated);
}

TEST_F(InitCardTest, TheCertificatesKeyBecomesTheSigningKey)
{
    // With modulus and exponent gone, the certificate is the one source of the signing key. Number
    // and version stay on the page and still go into the stored entry.
    parameters.erase("BankSignKeyModulus");
    parameters.erase("BankSignKeyExponent");
    const ZsTest::NameEntries name = {{NID_commonName, "Bank"}};
    // The same key and name serve as subject and issuer, which makes the certificate self-signed.
    parameters["BankSignKeyCertificate"] =
        b64(ZsTest::makeCertificateDer(signKey.openssl.get(), name, signKey.openssl.get(), name));
    const CardRunEnd end = init();
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    // The entry equals the one stored when the key is given by modulus and exponent, so both ways
    // lead to the same key.
    EXPECT_EQ(find(notepad(), 0xC4), InitNotepad::storedHashInfo("003", "001", signKey));
}

// Each rule ends the run with its code and text before any page, the card
// untouched.
TEST_F(InitCardTest, TheParameterRulesEndTheRunBeforeAnyPage)
{
    struct Case {
        // Shown with a failure, to tell which case it belongs to.
        const char* name;
        std::map<std::string, std::string> changed; // empty value: absent
        const char* code;
        const char* message;
    };
    // Kept in a named string because the case below stores its c_str() pointer, which is valid
    // only as long as this string lives.
    const std::string certificateText =
        "Certificate in 'BankSignKeyCertificate' or 'BankCiphKeyCertificate' is not a valid "
        "X.509 certificate.";
    // Code 901 stands for missing parameters, 903 for present but invalid ones. Completeness is
    // checked first: the incomplete cipher cases hold unusable values too, yet expect 901. In
    // Base64 "AQAB" is 01 00 01, or 65537, and "AQAC" is 01 00 02, or 65538, hence the even
    // exponent. "AQAB" as both modulus and exponent gives two numbers of equal length.
    const std::vector<Case> cases = {
        {"the required parameters come first",
         {{"CountryCode", ""}, {"BankSignKeyModulus", ""}},
         "901",
         "Missing plugin parameter 'CountryCode'."},
        {"no user id", {{"UserID", ""}}, "901", "Missing plugin parameter 'UserID'."},
        {"no signing key",
         {{"BankSignKeyExponent", ""}},
         "901",
         "Missing plugin parameter 'BankSignKeyExponent' or 'BankSignKeyCertificate'"},
        {"three of the four cipher-key parameters",
         {{"BankCiphKeyModulus", "AQAB"},
          {"BankCiphKeyExponent", "AQAB"},
          {"BankCiphKeyNumber", "4"}},
         "901",
         "Missing plugin parameter. All or none of the the parameters 'BankCiphKeyModulus', "
         "'BankCiphKeyExponent', 'BankCiphKeyNumber', 'BankCiphKeyVersion' must be set."},
        {"a cipher certificate without its version",
         {{"BankCiphKeyCertificate", "AQAB"}, {"BankCiphKeyNumber", "4"}},
         "901",
         "Missing plugin parameter. All or none of the the parameters 'BankCiphKeyCertificate', "
         "'BankCiphKeyNumber', 'BankCiphKeyVersion' must be set."},
        {"a certificate that is none",
         {{"BankSignKeyModulus", ""},
          {"BankSignKeyExponent", ""},
          {"BankSignKeyCertificate", b64(std::string("no certificate"))}},
         "903",
         certificateText.c_str()},
        {"an even exponent",
         {{"BankSignKeyExponent", "AQAC"}},
         "903",
         "Plugin parameters 'BankSignKeyModulus' and 'BankSignKeyExponent' are no valid RSA "
         "public key."},
        {"a cipher exponent not shorter than its modulus",
         {{"BankCiphKeyModulus", "AQAB"},
          {"BankCiphKeyExponent", "AQAB"},
          {"BankCiphKeyNumber", "4"},
          {"BankCiphKeyVersion", "1"}},
         "903",
         "Plugin parameters 'BankCiphKeyModulus' and 'BankCiphKeyExponent' are no valid RSA "
         "public key."},
    };
    const std::map<std::string, std::string> before = parameters;
    // Taken before the first case and compared after the last, so a single command sent to the
    // card in between would be noticed.
    const uint64_t apdus = front.apduCount(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the valid set, so that the changes of the case before do not add a
        // second error.
        parameters = before;
        for (const auto& [name, value] : c.changed) {
            if (value.empty()) {
                parameters.erase(name);
            } else {
                parameters[name] = value;
            }
        }
        const CardRunEnd end = init();
        // A broken rule is still reported to the page as a posted result, not as a run without an
        // answer.
        ASSERT_TRUE(end.posted);
        EXPECT_EQ(end.result.at("ReturnCode"), c.code);
        EXPECT_EQ(end.result.at("ReturnMessage"), c.message);
        // Pages may have been recorded, but none may offer a button, which means that the user was
        // asked nothing.
        for (const Page& page : end.pages) {
            EXPECT_TRUE(page.buttons.empty()) << page.message;
        }
    }
    EXPECT_EQ(front.apduCount(0), apdus);
}

} // namespace
