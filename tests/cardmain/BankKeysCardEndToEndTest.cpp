// New bank keys on a SECCOS card through the host's sign mode: the group of
// the card's bank signing key proves them, the new key's hash goes to the
// card, and every refusal leaves the card as it was.
#include "SigningCardRun.h"

#include "support/RsaKeyMaker.h"

#include <openssl/evp.h>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;

namespace {

class BankKeysCardTest : public CardHostTest {
protected:
    BankKeysCardTest()
    {
        addEbicsSignPage(parameters);
        options.generation = 6;
        options.notepadContent = {{1, bankEntry("USER1", bankKeyHash(oldKey))}};
        front.insert(0, Image::make(options));
    }

    std::string pemOf(const ZsTest::TestRsaKey& key, const std::string& name)
    {
        return writePrivateKeyPem(dir.path() / (name + ".pem"), key);
    }

    // The page names `key` (number, version) as the bank's current signing
    // key and signs itself with it.
    void currentKey(const ZsTest::TestRsaKey& key, const std::string& number)
    {
        parameters["BankSignKeyModulus"] = b64(key.publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(key.publicKey.getExponent());
        parameters["BankSignKeyNumber"] = number;
        parameters["BankSignKeyVersion"] = "1";
        parameters.erase("BankSignature");
        parameters["BankSignature"] =
            b64(x002Signature(pemOf(key, "current"), signedParameterText(parameters)));
    }

    // New signing key 4 and a cipher key; group 1 names a key the card does
    // not hold, group 2 the card's key 3, signed by `signer`.
    void newKeys(const ZsTest::TestRsaKey& signer, const std::string& exponent = "AQAB")
    {
        parameters["NewBankSignKeyModulus"] = b64(newKey.publicKey.getModulus());
        parameters["NewBankSignKeyExponent"] = exponent;
        parameters["NewBankSignKeyNumber"] = "4";
        parameters["NewBankSignKeyVersion"] = "1";
        parameters["NewBankCiphKeyModulus"] = b64(cipherKey.publicKey.getModulus());
        parameters["NewBankCiphKeyExponent"] = b64(cipherKey.publicKey.getExponent());
        parameters["NewBankCiphKeyNumber"] = "4";
        parameters["NewBankCiphKeyVersion"] = "1";
        const std::string text = unb64(parameters["NewBankSignKeyModulus"]) + unb64(exponent) +
                                 "41" + cipherKey.publicKey.getModulus().toStdString() +
                                 cipherKey.publicKey.getExponent().toStdString() + "41";
        parameters["NewBankKeysSignature1"] = b64(std::string("not this one"));
        parameters["NewBankKeysSignKeyNumber1"] = "2";
        parameters["NewBankKeysSignKeyVersion1"] = "1";
        parameters["NewBankKeysSignature2"] = b64(x002Signature(pemOf(signer, "signer"), text));
        parameters["NewBankKeysSignKeyNumber2"] = "3";
        parameters["NewBankKeysSignKeyVersion2"] = "1";
        parameters["NewBankKeysSignKeyModulus2"] = b64(oldKey.publicKey.getModulus());
        parameters["NewBankKeysSignKeyExponent2"] = b64(oldKey.publicKey.getExponent());
    }

    CardRunEnd sign() { return run(kEbics, "", "", typing({options.cardPin})); }

    Image::Options options;
    const ZsTest::TestRsaKey& oldKey = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& newKey = ZsTest::rsaTestKey(1536);
    const ZsTest::TestRsaKey& cipherKey = ZsTest::rsaTestKey(2048);
};

TEST_F(BankKeysCardTest, TheMatchingGroupReplacesTheKeyAndItsHashGoesToTheCard)
{
    newKeys(oldKey);
    currentKey(newKey, "4");
    CardRunEnd end = sign();
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("BankSignKeyChanged"), "true");
    EXPECT_EQ(end.result.at("OldBankSignKeyNumber"), "3");
    EXPECT_EQ(end.result.at("OldBankSignKeyVersion"), "1");
    // A SECCOS card never takes a new cipher key.
    EXPECT_EQ(end.result.count("BankCiphKeyChanged"), 0u);
    EXPECT_NE(trace().find("Skipping update of bank cipher key for SECCOS card."),
              std::string::npos);
    // The card now proves the new key and refuses the old one.
    for (const char* name : {"NewBankSignKeyModulus", "NewBankSignKeyExponent",
                             "NewBankSignKeyNumber", "NewBankSignKeyVersion"}) {
        parameters.erase(name);
    }
    currentKey(newKey, "4");
    end = sign();
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_EQ(end.result.count("BankSignKeyChanged"), 0u);
    currentKey(oldKey, "3");
    end = sign();
    ASSERT_TRUE(end.posted);
    EXPECT_NE(end.result.at("ReturnCode"), "0");
}

// Every refusal ends the run with its code and text, or its error page, and
// the card still holds the old key afterwards.
TEST_F(BankKeysCardTest, RefusedNewKeysLeaveTheCardAsItWas)
{
    const ZsTest::TestRsaKey& stranger = ZsTest::rsaTestKey(1024 + 256);
    struct Case {
        const char* name;
        std::function<void()> page;
        const char* code;    // posted return code; empty: an error page
        const char* message; // the posted return message, or a part of the page
    };
    const Case cases[] = {
        {"signed by another key",
         [&] {
             newKeys(stranger);
             currentKey(newKey, "4");
         },
         "", "The bank signature is invalid."},
        {"an even exponent re-splits the text",
         [&] {
             newKeys(oldKey, "AQAC");
             currentKey(newKey, "4");
         },
         "903", "The new bank signing key is no valid RSA key for this medium"},
        {"the group's key is not the card's",
         [&] {
             newKeys(oldKey);
             parameters["NewBankKeysSignKeyModulus2"] = b64(stranger.publicKey.getModulus());
             currentKey(newKey, "4");
         },
         "", "The hash value of the bank keys does not match the expected value."},
        {"no complete group",
         [&] {
             newKeys(oldKey);
             parameters.erase("NewBankKeysSignature1");
             currentKey(newKey, "4");
         },
         "901",
         "Missing at least one plugin parameter of 'NewBankKeysSignature[n]', "
         "'NewBankKeysSignKeyNumber[n]', 'NewBankKeysSignKeyVersion[n]'"},
        {"no group names the card's key",
         [&] {
             newKeys(oldKey);
             parameters["NewBankKeysSignKeyNumber2"] = "03";
             currentKey(newKey, "4");
         },
         "205", "Bank key not found on chipcard."},
        {"the group lacks the key's modulus",
         [&] {
             newKeys(oldKey);
             parameters.erase("NewBankKeysSignKeyModulus2");
             currentKey(newKey, "4");
         },
         "901",
         "Missing plugin parameter. All parameters 'NewBankKeysSignKeyNumber[n]', "
         "'NewBankKeysSignKeyVersion[n]', 'NewBankKeysSignKeyModulus[n]', "
         "'NewBankKeysSignKeyExponent[n]' must be set for SECCOS cards."},
        // The page's new key numbers are refused before the card is asked
        // when they are more than three digits or not digits only.
        {"a new key number beyond 16 bits",
         [&] {
             newKeys(oldKey);
             parameters["NewBankSignKeyNumber"] = "65539";
             currentKey(oldKey, "3");
         },
         "903", "Plugin parameter 'NewBankSignKeyNumber' exceeds maximum size(3 characters)."},
        {"a sign in front of the new key number",
         [&] {
             newKeys(oldKey);
             parameters["NewBankSignKeyNumber"] = "+3";
             currentKey(oldKey, "3");
         },
         "903", "Plugin parameter 'NewBankSignKeyNumber' is not numerical."},
        {"the page's current key without its number",
         [&] {
             currentKey(oldKey, "3");
             parameters.erase("BankSignKeyNumber");
         },
         "901",
         "Missing plugin parameter. All parameters 'BankSignKeyModulus', "
         "'BankSignKeyExponent', 'BankSignKeyNumber', 'BankSignKeyVersion' must be set for "
         "SECCOS cards."},
        {"the page's current key is not the card's", [&] { currentKey(oldKey, "5"); }, "205",
         "Bank key not found on chipcard."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, std::string> before = parameters;
        c.page();
        CardRunEnd end = sign();
        if (*c.code == '\0') {
            EXPECT_FALSE(end.posted);
            ASSERT_FALSE(end.pages.empty());
            EXPECT_NE(end.pages.back().message.find(c.message), std::string::npos)
                << end.pages.back().message;
        } else {
            ASSERT_TRUE(end.posted) << trace();
            EXPECT_EQ(end.result.at("ReturnCode"), c.code) << end.result.at("ReturnMessage");
            EXPECT_EQ(end.result.at("ReturnMessage"), c.message);
            EXPECT_EQ(end.result.count("BankSignKeyChanged"), 0u);
        }
        // Still the old key on the card.
        parameters = before;
        currentKey(oldKey, "3");
        end = sign();
        ASSERT_TRUE(end.posted);
        EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    }
}

} // namespace
