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
#include <functional>
#include <memory>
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

// A user who takes the account of the card's bank where a choice is
// offered, types the entries in turn into the pages with a field, runs
// `onRetry` before pressing Retry, and presses the first button elsewhere.
User answering(std::vector<std::string> entries, std::function<void(const Page&)> onRetry = {})
{
    auto queue = std::make_shared<std::vector<std::string>>(std::move(entries));
    return [queue, onRetry](const Page& page) -> Answer {
        if (!page.entries.empty()) {
            return {"Next", "12345678 : USER1"};
        }
        if (!page.field.empty()) {
            if (queue->empty()) {
                return {};
            }
            const std::string typed = queue->front();
            queue->erase(queue->begin());
            return {page.buttons[0], typed};
        }
        if (page.buttons[0] == "Retry") {
            if (!onRetry) {
                return {};
            }
            onRetry(page);
        }
        return {page.buttons[0], ""};
    };
}

// Without "UserID" the page shows the card's user id to be changed; an
// entered id of 31 bytes is refused with the page again, one of 30 bytes is
// written.
TEST_F(LetterInitCardTest, TheEnteredUserIdTakesThirtyBytesAndRefusesThirtyOne)
{
    insertCard(bankKey);
    parameters.erase("UserID");
    const std::string thirty(30, 'U');
    const CardRunEnd end =
        init(answering({options.cardPin, thirty + "X", thirty}), "SkipUserIniLetter");
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    std::vector<Page> userIdPages;
    for (const Page& page : end.pages) {
        if (page.field == "UserId") {
            userIdPages.push_back(page);
        }
    }
    ASSERT_EQ(userIdPages.size(), 2u);
    EXPECT_NE(userIdPages[0].message.find("\"USER1\" has to be changed"), std::string::npos)
        << userIdPages[0].message;
    EXPECT_EQ(userIdPages[0].fieldText, "USER1");
    EXPECT_NE(userIdPages[1].message.find("was wrong"), std::string::npos)
        << userIdPages[1].message;
    EXPECT_EQ(find(InitNotepad::record(*card, 1), 0xC8), thirty);
    EXPECT_EQ(end.result.at("UserID"), thirty);
}

// A page that keeps no bank keys on the card and gives the bank signing key
// only as a certificate: the card's check of that key is only traced as
// incomplete, the run goes on without the hash page, and no bank key is
// written.
TEST_F(LetterInitCardTest, AnIncompleteBankSignKeyIsTracedAsSuchAndNotChecked)
{
    insertCard(otherKey);
    const auto keyHash = find(InitNotepad::record(*card, 1), 0xC4);
    ASSERT_TRUE(keyHash.has_value());
    // Without the card's bank keys the bank's signature is checked with the
    // key of its certificate, which stands in for the key's parts.
    for (const char* part : {"Number", "Version", "Modulus", "Exponent"}) {
        parameters.erase(std::string("BankSignKey") + part);
    }
    settings.writeMachineFile(rootSetting());
    parameters["BankSignKeyCertificate"] = bankCertificate(bankKey);
    const CardRunEnd end = init(typing({options.cardPin}), "NoBankKeysOnMedium,SkipUserIniLetter");
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_FALSE(hashPageShown(end));
    const std::string text = trace();
    const size_t verifying = text.find("Verifying public bank signing key for SECCOS card...");
    ASSERT_NE(verifying, std::string::npos) << text;
    const size_t incomplete = text.find("Parameters for public bank signing key incomplete.");
    ASSERT_NE(incomplete, std::string::npos) << text;
    EXPECT_LT(verifying, incomplete);
    const size_t lineStart = text.rfind('\n', incomplete);
    EXPECT_NE(text.substr(lineStart, incomplete - lineStart).find("[ERR]"), std::string::npos)
        << text.substr(lineStart, incomplete - lineStart);
    // Nothing further of the key is checked: the card's key number is not
    // even read.
    EXPECT_EQ(text.find("Getting bank signing key number", incomplete), std::string::npos)
        << text.substr(incomplete);
    // The entry still names the key it named.
    EXPECT_EQ(find(InitNotepad::record(*card, 1), 0xC4), keyHash);
}

// A print that fails offers Retry; the retried print fetches the letter
// again and prints it, and the run ends as a printed one.
TEST_F(LetterInitCardTest, AFailedPrintIsRetriedAndThenPrinted)
{
    insertCard(bankKey);
    // A folder where the print file should be: the print fails.
    std::filesystem::create_directory(printFile);
    size_t retries = 0;
    const CardRunEnd end = init(answering({options.cardPin}, [&](const Page& page) {
        EXPECT_NE(page.message.find("Printing of ini letter failed or user has cancelled."),
                  std::string::npos)
            << page.message;
        ++retries;
        std::filesystem::remove(printFile);
    }));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(retries, 1u);
    EXPECT_TRUE(anyMessage(end, "Your ini letter has been printed successfully."));
    ASSERT_TRUE(std::filesystem::is_regular_file(printFile));
    const auto pages = ZsTest::readPostScriptPages(printFile);
    if (pages) {
        ASSERT_EQ(pages->size(), 1u);
        EXPECT_NE((*pages)[0].find("INI-Brief"), std::string::npos);
    }
}

// A page for another bank, 280:99999999 with user USER9, whose key the card
// cannot vouch for. Whatever account the user takes for it, Reject on the
// hash page leaves every notepad record as it was, and the card still serves
// its own bank; Accept writes the new bank to the account taken.
class LetterInitOtherBankTest : public LetterInitCardTest {
protected:
    LetterInitOtherBankTest()
    {
        parameters["BankCode"] = "99999999";
        parameters["UserID"] = "USER9";
    }

    std::vector<std::string> notepad() const
    {
        std::vector<std::string> records;
        for (size_t n = 1; n <= options.notepadRecords; ++n) {
            records.push_back(InitNotepad::record(*card, n));
        }
        return records;
    }

    // The init run: the card PIN, the account entry `account` where a choice
    // is offered, `hashButton` on the hash page.
    CardRunEnd initChoosing(const std::string& account, const std::string& hashButton)
    {
        parameters["ModeFlags"] = "SkipUserIniLetter";
        parameters.erase("BankSignature");
        parameters["BankSignature"] =
            b64(x002Signature(bankPem, initSignedParameterText(parameters)));
        auto pinTyped = std::make_shared<bool>(false);
        return run(kEbics, "init", "SkipUserIniLetter", [&, pinTyped](const Page& page) -> Answer {
            if (!page.entries.empty()) {
                return {"Next", account};
            }
            if (page.message.find("Please compare the hash value") != std::string::npos) {
                return {hashButton, ""};
            }
            if (!page.field.empty()) {
                if (*pinTyped) {
                    return {};
                }
                *pinTyped = true;
                return {page.buttons[0], options.cardPin};
            }
            return {page.buttons[0], ""};
        });
    }

    // A sign run of the card's own bank 280:12345678, whose signing key
    // (3, 1) is `key`.
    CardRunEnd signForOwnBank(const ZsTest::TestRsaKey& key)
    {
        const std::map<std::string, std::string> initPage = parameters;
        parameters = {{"ReturnURL", "https://bank.example/return"},
                      {"ReturnTarget", "result"},
                      {"Language", "en"}};
        addEbicsSignPage(parameters);
        parameters["BankSignKeyModulus"] = b64(key.publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(key.publicKey.getExponent());
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        parameters["BankSignature"] = b64(x002Signature(
            writePrivateKeyPem(dir.path() / "own.pem", key), signedParameterText(parameters)));
        const CardRunEnd end = run(kEbics, "", "", typing({options.cardPin}));
        parameters = initPage;
        return end;
    }
};

TEST_F(LetterInitOtherBankTest, RejectOnTheHashPageWritesNothingToTheAccountTaken)
{
    insertCard(otherKey);
    const std::vector<std::string> before = notepad();
    CardRunEnd end = initChoosing("12345678 : USER1", "Reject");
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "101");
    EXPECT_EQ(end.result.at("ReturnMessage"), "Cancelled by user.");
    bool offered = false;
    for (const Page& page : end.pages) {
        offered = offered || !page.entries.empty();
    }
    EXPECT_TRUE(offered) << "no account page";
    EXPECT_EQ(notepad(), before);

    end = signForOwnBank(otherKey);
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_EQ(notepad(), before);

    // Accepted, the account taken now belongs to the page's bank.
    end = initChoosing("12345678 : USER1", "Accept");
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    const std::string record = InitNotepad::record(*card, 1);
    EXPECT_EQ(find(record, 0xC3), "99999999");
    EXPECT_EQ(find(record, 0xC8), "USER9");
}

TEST_F(LetterInitOtherBankTest, RejectOnACardWithoutAnAccountAddsNoEntry)
{
    options.notepadContent.clear();
    card = Image::make(options);
    front.insert(0, card);
    const std::vector<std::string> before = notepad();
    CardRunEnd end = initChoosing("", "Reject");
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "101");
    EXPECT_EQ(end.result.at("ReturnMessage"), "Cancelled by user.");
    EXPECT_EQ(notepad(), before);

    end = initChoosing("", "Accept");
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    size_t entries = 0;
    for (const std::string& record : notepad()) {
        if (find(record, 0xC3) == std::optional<std::string>("99999999")) {
            ++entries;
            EXPECT_EQ(find(record, 0xC8), "USER9");
        }
    }
    EXPECT_EQ(entries, 1u);
}

} // namespace
