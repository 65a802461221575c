// The letter-init mode of the chip-card types through the shipped host on a
// simulated SECCOS card: the bank's signature over the init parameters, the
// bank key's hash (vouched for by the card, or compared by the user), the
// writes to the card's notepad and the INI letter in the PostScript file.
#include "InitNotepad.h"
#include "SigningCardRun.h"

#include "support/PrintCapture.h"
#include "support/ScopedEnvironment.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;
using InitNotepad::find;

namespace {

const std::string kCipherTrace =
    "At least one of BankCiphKeyModulus, BankCiphKeyExponent, BankCiphKeyNumber and "
    "BankCiphKeyVersion not defined. Using BankSignKeyModulus, BankSignKeyExponent, "
    "BankSignKeyNumber and BankSignKeyVersion instead.";

// Lower-case hexadecimal without leading zeros, as the EBICS key hash reads
// it.
std::string shortHex(const SecurityApi::ByteArray& bytes)
{
    std::string hex;
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes.get()[i]);
        hex += pair;
    }
    const size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? "0" : hex.substr(first);
}

class LetterInitCardTest : public CardHostTest {
protected:
    LetterInitCardTest()
    {
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nPrintFile=" + printFile.string() + "\n");
        const std::filesystem::path zenity = tools.path() / "zenity";
        // The print chooser answers with its first row, the PostScript file.
        std::ofstream(zenity) << "#!/bin/sh\nwhile read -r line; do :; done\necho 1\n";
        std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
        for (const auto& [name, value] : bankPage(kEbics, "init")) {
            if (name != "Type" && name != "Mode") {
                parameters[name] = value;
            }
        }
        parameters["SecurityMethod"] = "X002/A005";
        parameters["CommunicationAddress"] = "ebics.bank.example";
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        parameters["BankSignKeyModulus"] = b64(bankKey.publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(bankKey.publicKey.getExponent());
        bankPem = writePrivateKeyPem(dir.path() / "bank.pem", bankKey);
    }

    // The card, its notepad naming the bank signing key `stored`.
    void insertCard(const ZsTest::TestRsaKey& stored)
    {
        options.notepadContent = {
            {1, InitNotepad::bankEntry(stored, "003", "001", "USER1", "009002009002009002")}};
        card = Image::make(options);
        front.insert(0, card);
    }

    // The bank signs the mode flags too.
    CardRunEnd init(const User& user, const std::string& flags = "")
    {
        parameters["ModeFlags"] = flags;
        parameters.erase("BankSignature");
        parameters["BankSignature"] =
            b64(x002Signature(bankPem, initSignedParameterText(parameters)));
        return run(kEbics, "init", flags, user);
    }

    static bool hashPageShown(const CardRunEnd& end)
    {
        return anyMessage(end, "Please compare the hash value");
    }

    Image::Options options;
    std::shared_ptr<CardSim::SimulatedCard> card;
    const ZsTest::TestRsaKey& bankKey = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& otherKey = ZsTest::rsaTestKey(1536);
    std::string bankPem;
    ZsTest::TempDir tools;
    ZsTest::ScopedEnvironment path{"PATH", pathWithoutLp(tools.path())};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    std::filesystem::path printFile = dir.path() / "print.ps";
};

TEST_F(LetterInitCardTest, TheCardVouchesForTheKeyTheLetterIsPrintedAndTheOutputsFollowInOrder)
{
    insertCard(bankKey);
    const CardRunEnd end = init(typing({options.cardPin}));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_FALSE(hashPageShown(end));
    EXPECT_TRUE(anyMessage(end, "You are going to initialise your signature card for bank "
                                "(280:12345678) and"));
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + "\n";
    }
    EXPECT_TRUE(anyMessage(end, "Your ini letter has been printed successfully. To complete the "
                                "initialisation process your generated public keys will be "
                                "transmitted to your bank."))
        << shown;
    EXPECT_EQ(end.result.at("UserID"), "USER1");
    EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(options)));
    EXPECT_EQ(end.result.at("CardType"), "SECCOS7");
    EXPECT_FALSE(end.result.at("UserSignKeyModulus").empty());
    const std::vector<std::string> order = {
        "SignatureTimestamp",   "SignatureID", "UserID",          "CID",
        "SecurityMethod",       "CardType",    "CardReaderClass", "IsInitialCardPIN",
        "IsInitialSignaturePIN"};
    std::vector<std::string> ours;
    for (const std::string& name : namesIn(end.body)) {
        for (const std::string& wanted : order) {
            if (name == wanted) {
                ours.push_back(name);
            }
        }
    }
    EXPECT_EQ(ours, order);

    const std::string record = InitNotepad::record(*card, 1);
    EXPECT_EQ(find(record, 0xC8), "USER1");
    EXPECT_EQ(find(record, 0xC7), "ebics.bank.example");
    EXPECT_EQ(InitNotepad::keyState(record) & InitNotepad::kUserKeysNotActive,
              InitNotepad::kUserKeysNotActive);
    // No cipher key on the page: the signing key stands in, with its line.
    EXPECT_NE(trace().find(kCipherTrace), std::string::npos);
    EXPECT_EQ(trace().find(options.cardPin), std::string::npos);

    const auto pages = ZsTest::readPostScriptPages(printFile);
    if (pages) {
        ASSERT_EQ(pages->size(), 1u);
        for (const char* label : {"INI-Brief", "USER1", "Exponent:", "Modulus:", "Hashwert:"}) {
            EXPECT_NE((*pages)[0].find(label), std::string::npos) << label;
        }
    }
}

TEST_F(LetterInitCardTest, AllOrPartOfTheCipherKeyDecidesWhichKeyIsTheCipherKey)
{
    insertCard(bankKey);
    parameters["BankCiphKeyModulus"] = b64(otherKey.publicKey.getModulus());
    parameters["BankCiphKeyExponent"] = b64(otherKey.publicKey.getExponent());
    parameters["BankCiphKeyNumber"] = "4";
    parameters["BankCiphKeyVersion"] = "1";
    CardRunEnd end = init(typing({options.cardPin}), "SkipUserIniLetter");
    ASSERT_TRUE(end.posted);
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(trace().find(kCipherTrace), std::string::npos);
    EXPECT_FALSE(anyMessage(end, "INI letter"));
    EXPECT_FALSE(std::filesystem::exists(printFile));

    parameters.erase("BankCiphKeyVersion");
    end = init(typing({options.cardPin}), "SkipUserIniLetter");
    ASSERT_TRUE(end.posted);
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_NE(trace().find(kCipherTrace), std::string::npos);
}

TEST_F(LetterInitCardTest, AMismatchShowsTheHashAcceptGoesOnRejectCancelsWithNothingWritten)
{
    insertCard(otherKey);
    const std::string before = InitNotepad::record(*card, 1);
    std::string formatted;
    for (unsigned char c : digest(EVP_sha256(), shortHex(bankKey.publicKey.getExponent()) + " " +
                                                    shortHex(bankKey.publicKey.getModulus()))) {
        char pair[4];
        std::snprintf(pair, sizeof pair, formatted.empty() ? "%02X" : ":%02X", c);
        formatted += pair;
    }
    parameters["ModeFlags"] = "";
    parameters["BankSignature"] = b64(x002Signature(bankPem, initSignedParameterText(parameters)));
    auto pinOnce = std::make_shared<bool>(false);
    CardRunEnd end = run(kEbics, "init", "", [&](const Page& page) -> Answer {
        if (page.message.find("Please compare the hash value") != std::string::npos) {
            EXPECT_NE(page.message.find(formatted), std::string::npos) << page.message;
            return {"Reject", ""};
        }
        if (!page.field.empty()) {
            if (*pinOnce) {
                return {};
            }
            *pinOnce = true;
            return {page.buttons[0], options.cardPin};
        }
        return {page.buttons[0], ""};
    });
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "101");
    EXPECT_EQ(end.result.at("ReturnMessage"), "Cancelled by user.");
    EXPECT_EQ(InitNotepad::record(*card, 1), before);

    end = init(typing({options.cardPin}), "SkipUserIniLetter");
    ASSERT_TRUE(end.posted);
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_TRUE(hashPageShown(end));
    EXPECT_EQ(find(InitNotepad::record(*card, 1), 0xC8), "USER1");
}

} // namespace
