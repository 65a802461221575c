// The change-card mode through the shipped host, swapping simulated SECCOS
// cards in one vpcd reader: the old card's bank access moves to the new
// card with every user-key version one higher, the wrong cards on the way
// are refused with their pages, and the old card signs the new keys.
#include "InitNotepad.h"
#include "SigningCardRun.h"

#include "support/OpensslCli.h"

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;
using InitNotepad::find;

namespace {

const std::string kInsertNew = "Please insert your new signature card.";
const std::string kInsertOld = "Please insert your old signature card.";
const std::string kNotNew = "Wrong signature card inserted. Please insert your new signature card.";
const std::string kNotSameType = "Wrong signature card inserted. Please insert your new signature "
                                 "card. The new card must be of the same type as the first one.";
const std::string kNotSupported = "The inserted card is not supported.";
const std::string kNotOld = "Wrong signature card inserted. Please insert your old signature card.";

Image::Options cardOptions(uint8_t generation, const std::string& number)
{
    Image::Options options;
    options.generation = generation;
    options.cardNumber = number;
    // Cards with certificates take no card change.
    options.certificates = false;
    return options;
}

class ChangeCardTest : public CardHostTest {
protected:
    ChangeCardTest()
    {
        for (const auto& [name, value] : bankPage(kEbics, "")) {
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        parameters["SecurityMethod"] = "X002/A005";
        parameters["BankSignKeyModulus"] = b64(bankKey.publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(bankKey.publicKey.getExponent());
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        parameters["ModeFlags"] = "";
        parameters["BankSignature"] = b64(x002Signature(
            writePrivateKeyPem(dir.path() / "bank.pem", bankKey), signedParameterText(parameters)));
        newOptions.transportCardPin = true;
        newOptions.dsKeyBits = 1280;
    }

    // The old card with its bank access and the user keys "NNNVVV" three
    // times, in the reader.
    void insertOldCard(const std::string& userKeys)
    {
        oldOptions.notepadContent = {
            {1, InitNotepad::bankEntry(bankKey, "003", "001", "USER1", userKeys)}};
        oldCard = Image::make(oldOptions);
        front.insert(0, oldCard);
    }

    // The user of a card change: answers each card page by putting the next
    // offered card into the reader (a card already there stays), types the
    // PINs in turn, and takes Retry on every refusal, which it records. Call
    // it once the old card is in the reader.
    User changingCards(std::vector<std::shared_ptr<CardSim::SimulatedCard>> offered,
                       std::vector<std::string> pins, std::vector<std::string>& refusals)
    {
        auto cards = std::make_shared<std::vector<std::shared_ptr<CardSim::SimulatedCard>>>(
            std::move(offered));
        auto typed = std::make_shared<std::vector<std::string>>(std::move(pins));
        auto inReader = std::make_shared<std::shared_ptr<CardSim::SimulatedCard>>(oldCard);
        return [this, cards, typed, inReader, &refusals](const Page& page) -> Answer {
            if (page.buttons.empty()) {
                return {};
            }
            // The refusal of a card of another type begins with that of the same card.
            for (const std::string* refusal : {&kNotSameType, &kNotNew, &kNotSupported, &kNotOld}) {
                if (page.message.find(*refusal) != std::string::npos) {
                    refusals.push_back(*refusal);
                    return {"Retry", ""};
                }
            }
            if (page.message.find(kInsertNew) != std::string::npos ||
                page.message.find(kInsertOld) != std::string::npos) {
                if (cards->empty()) {
                    return {};
                }
                if (cards->front() != *inReader) {
                    front.swap(0, cards->front());
                    *inReader = cards->front();
                }
                cards->erase(cards->begin());
                return {"Next", ""};
            }
            if (!page.field.empty()) {
                if (typed->empty()) {
                    return {};
                }
                const std::string pin = typed->front();
                typed->erase(typed->begin());
                return {page.buttons[0], pin};
            }
            return {page.buttons[0], ""};
        };
    }

    Image::Options oldOptions = cardOptions(6, "672049183517");
    Image::Options newOptions = cardOptions(6, "672049183599");
    std::shared_ptr<CardSim::SimulatedCard> oldCard;
    std::shared_ptr<CardSim::SimulatedCard> newCard = nullptr;
    const ZsTest::TestRsaKey& bankKey = ZsTest::rsaTestKey(1024);
};

TEST_F(ChangeCardTest, TheNewCardTakesTheBankAccessAndTheWrongCardsAreRefused)
{
    insertOldCard("001003002003003001");
    newCard = Image::make(newOptions);
    // The page's method is one of SECCOS 6 and 7 cards only: a SECCOS 5
    // card fails to start, a SECCOS 7 card is of another type.
    const std::shared_ptr<CardSim::SimulatedCard> seccos5 =
        Image::make(cardOptions(5, "672049183555"));
    const std::shared_ptr<CardSim::SimulatedCard> seccos7 =
        Image::make(cardOptions(7, "672049183577"));
    const std::shared_ptr<CardSim::SimulatedCard> third =
        Image::make(cardOptions(6, "672049183533"));
    // The cards in the reader when each card page is answered, in turn.
    std::vector<std::string> refusals;
    const CardRunEnd end = run(kEbics, "changecard", "",
                               changingCards({oldCard, seccos5, seccos7, newCard, third, oldCard},
                                             {oldOptions.cardPin, newOptions.cardPin, "fresh123",
                                              "fresh123", oldOptions.cardPin},
                                             refusals));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(refusals, (std::vector<std::string>{kNotNew, kNotSupported, kNotSameType, kNotOld}));
    EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(oldOptions)));
    EXPECT_EQ(end.result.at("NewCID"), hexOf(Image::mediumId(newOptions)));
    EXPECT_EQ(end.result.at("CardType"), "SECCOS6");
    EXPECT_EQ(end.result.at("SignatureKeyType"), "S");
    EXPECT_EQ(end.result.at("UserID"), "USER1");
    EXPECT_EQ(end.result.at("UserSignKeyNumber"), "1");
    EXPECT_EQ(end.result.at("UserSignKeyVersion"), "3");
    EXPECT_EQ(end.result.at("NewUserSignKeyVersion"), "4");
    EXPECT_EQ(end.result.at("NewUserDigSignKeyModulus"),
              b64(Image::keys(newOptions).ds->publicKey.getModulus()));

    // The new card: its account, the bank key's hash value, the user keys
    // one version higher, and the user keys deactivated.
    const std::string record = InitNotepad::record(*newCard, 1);
    EXPECT_EQ(find(record, 0xC3), "12345678");
    EXPECT_EQ(find(record, 0xC8), "USER1");
    EXPECT_EQ(find(record, 0xC7), "hbci.example");
    EXPECT_EQ(find(record, 0xCA), "001004002004003002");
    EXPECT_EQ(find(record, 0xC4), InitNotepad::storedHashInfo("003", "001", bankKey));
    EXPECT_EQ(InitNotepad::keyState(record) & InitNotepad::kUserKeysNotActive,
              InitNotepad::kUserKeysNotActive);
    // A SECCOS card keeps no bank cipher key: no failure for it.
    EXPECT_NE(trace().find("[INF]"), std::string::npos);
    EXPECT_NE(trace().find("Bank cipher key not available"), std::string::npos);

    // The old card signed the new keys.
    std::string text;
    for (const char* key : {"NewUserSignKey", "NewUserCiphKey", "NewUserDigSignKey"}) {
        const std::string name(key);
        text += unb64(end.result.at(name + "Modulus")) + unb64(end.result.at(name + "Exponent")) +
                end.result.at(name + "Number") + end.result.at(name + "Version");
    }
    EXPECT_EQ(end.result.at("NewUserKeysSignatureMethod"), "X002");
    const std::string signature =
        writeFile(dir.path() / "new-keys.sig", unb64(end.result.at("NewUserKeysSignature")));
    EXPECT_EQ(ZsTest::runOpenssl({"dgst", "-sha256", "-verify",
                                  writePublicKeyPem(dir.path() / "old.pem", *Image::keys().aut),
                                  "-signature", signature},
                                 text)
                  .exitCode,
              0);
    for (const std::string& pin : {oldOptions.cardPin, std::string("fresh123")}) {
        EXPECT_EQ(trace().find(pin), std::string::npos) << pin;
    }

    // The new card proves the bank's signing key by its hash value: it signs.
    front.swap(0, newCard);
    parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    parameters["ModeFlags"] = "ActivateUserKeys";
    parameters["BankSignature"] =
        b64(x002Signature((dir.path() / "bank.pem").string(), signedParameterText(parameters)));
    const CardRunEnd signed_ = run(kEbics, "", "ActivateUserKeys", typing({"fresh123"}));
    ASSERT_TRUE(signed_.posted) << trace();
    EXPECT_EQ(signed_.result.at("ReturnCode"), "0") << signed_.result.at("ReturnMessage");
}

// Without "SecurityMethod" the old SECCOS 5 card's start leaves the box
// its type's default, X001 without digital part; the new SECCOS 5 card is
// started under that method and must be taken.
TEST_F(ChangeCardTest, WithoutSecurityMethodASeccos5CardTakesTheNewSeccos5Card)
{
    oldOptions.generation = 5;
    newOptions.generation = 5;
    newOptions.dsKeyBits = 1024;
    newOptions.transportCardPin = false;
    parameters.erase("SecurityMethod");
    parameters.erase("BankSignature");
    // X001: PKCS#1 v1.5 over SHA-1.
    parameters["BankSignature"] = b64(ZsTest::opensslOutput(
        {"dgst", "-sha1", "-sign", (dir.path() / "bank.pem").string(), "-binary"},
        signedParameterText(parameters)));
    insertOldCard("001003002003003001");
    newCard = Image::make(newOptions);
    std::vector<std::string> refusals;
    const CardRunEnd end =
        run(kEbics, "changecard", "",
            changingCards({newCard, oldCard},
                          {oldOptions.cardPin, newOptions.cardPin, oldOptions.cardPin}, refusals));
    EXPECT_EQ(refusals, std::vector<std::string>{});
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("CardType"), "SECCOS5");
    EXPECT_EQ(end.result.at("NewCID"), hexOf(Image::mediumId(newOptions)));
    EXPECT_EQ(find(InitNotepad::record(*newCard, 1), 0xCA), "001004002004003002");
}

TEST_F(ChangeCardTest, AVersionThatCannotBeRaisedIsRefusedBeforeTheNewCardIsAskedFor)
{
    insertOldCard("001999002003003001");
    const CardRunEnd end = run(kEbics, "changecard", "", typing({oldOptions.cardPin}));
    EXPECT_FALSE(end.posted);
    EXPECT_FALSE(anyMessage(end, kInsertNew));
    ASSERT_FALSE(end.pages.empty());
    EXPECT_EQ(end.pages.back().buttons.front(), "Retry");
    EXPECT_NE(trace().find("User key version 999 of the old chipcard cannot be raised for the new "
                           "chipcard."),
              std::string::npos);
}

} // namespace
