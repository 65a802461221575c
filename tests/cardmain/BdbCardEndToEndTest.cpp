// The chip-card modes on a BDB card through the shipped host, the card in a
// reader of the card front end behind a private pcscd.
#include "SigningCardRun.h"

#include "support/BdbCardImage.h"
#include "support/HbciPeer.h"
#include "support/ScriptedCallbacks.h"
#include "support/SimulatedCardReader.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardBankManager.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "BdbCard/BdbCardKeyStateManager.h"
#include "BdbCard/BdbCardPublicKeyStore.h"
#include "Common/Values/PublicKeyRSA.h"
#include "bdbapplet/BdbRsa.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Bdb = ZsTest::BdbImage;

namespace {

std::string shownPages(const CardRunEnd& end)
{
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + " | " + page.field + "\n";
    }
    return shown;
}

const std::string kPin = "24680";

// The input fields of the pages in turn.
std::vector<std::string> fieldsAsked(const CardRunEnd& end)
{
    std::vector<std::string> fields;
    for (const Page& page : end.pages) {
        if (!page.field.empty()) {
            fields.push_back(page.field);
        }
    }
    return fields;
}

std::string hexOfText(const std::string& text)
{
    return SecurityApi::ByteArray(text).toHexString();
}

// A PIN as the card keeps it: filled up with blanks to eight bytes.
std::string padded(const std::string& pin)
{
    return pin + std::string(8 - pin.size(), ' ');
}

bool logHolds(const CardSim::SimulatedCard& card, const std::string& hex)
{
    return std::any_of(card.log().begin(), card.log().end(),
                       [&](const CardSim::Bytes& command) { return hexOf(command) == hex; });
}

CardSim::Bytes bytesOf(const std::string& raw)
{
    return CardSim::Bytes(raw.begin(), raw.end());
}

std::string rawOf(const CardSim::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The bank's signing key: number 3, version 1.
const CardSim::BdbRsaKey& bankKey()
{
    static const CardSim::BdbRsaKey key = CardSim::BdbRsaKey::generate(768);
    return key;
}

class BdbCardHostTest : public CardHostTest {
protected:
    explicit BdbCardHostTest(const std::vector<std::string>& driverProfiles = {})
        : CardHostTest(driverProfiles)
    {
        parameters["CardTypes"] = "BDB";
    }

    // A card of the variant with the page's bank in slot 1, the bank's
    // signing key stored and validated, the user's keys made and active.
    // On a card whose PIN is still initial no key can be made: the user
    // keys' descriptors say active without a key behind them.
    std::shared_ptr<CardSim::SimulatedCard> readyCard(int variant, bool initialPin = false,
                                                      const std::string& egPin = "")
    {
        Bdb::Options options;
        options.egPin = egPin;
        options.variant = variant;
        options.slots = 3;
        options.initialPin = initialPin;
        options.initialEgPin = false;
        options.pin = kPin;
        auto card = Bdb::make(options);
        ZsTest::SimulatedCardRig rig;
        ZsTest::ScriptedCallbacks host;
        host.alwaysAnswerPin(kPin);
        rig.insert(card);
        SecurityApi::BdbCard medium(rig.reader(), host.container(),
                                    egPin.empty()
                                        ? 0
                                        : SecurityApi::BdbCard::kTryNonStandardTerminalCode |
                                              SecurityApi::BdbCard::kDoNotTryStandardTerminalCode,
                                    SecurityApi::ByteArray(egPin));
        medium.start();
        if (!initialPin) {
            medium.verify();
        }
        SecurityApi::BankingAccount bank;
        bank.setCountryCode("280");
        bank.setBankCode("12345678");
        bank.setUserId("USER1");
        bank.setCommunicationService(2);
        bank.setCommunicationAddress("hbci.example");
        SecurityApi::BdbCardBankManager(&medium, !initialPin).addBankingAccount(bank);
        SecurityApi::BdbCardKeyManager keys;
        SecurityApi::BdbCardKeyStateManager states(&medium);
        if (initialPin) {
            for (const uint8_t key : {0x81, 0x86}) {
                card->writeTransparentContent(Bdb::kKeyLog, Bdb::keyLogOffset(key, options),
                                              {0x10});
            }
        } else {
            states.activateKey(*keys.getSigningKey(bank));
            states.activateKey(*keys.getDecryptionKey(bank));
        }
        const auto bankSigning = keys.getVerifySignKey(bank);
        SecurityApi::BdbCardPublicKeyStore(&medium).setKey(
            *bankSigning,
            SecurityApi::PublicKeyRSA(bankModulus(), SecurityApi::ByteArray::fromHex("010001"), 3,
                                      1, "BANK"));
        states.activateKey(*bankSigning);
        if (!initialPin) {
            userKey = SecurityApi::BdbCardPublicKeyStore(&medium).getKey(*keys.getSigningKey(bank));
        }
        rig.remove();
        return card;
    }

    static SecurityApi::ByteArray bankModulus()
    {
        const CardSim::Bytes modulus = bankKey().modulus();
        return SecurityApi::ByteArray(modulus.data(), static_cast<uint32_t>(modulus.size()));
    }

    // The bank's ISO 9796-1 signature over the text, and over the page as
    // it stands.
    static std::string bankSignature(const CardSim::BdbRsaKey& key, const std::string& text)
    {
        const CardSim::Bytes s = *key.privateOperation(
            CardSim::iso9796p1Block(CardSim::ripemd160(bytesOf(text)), key.bits()));
        const CardSim::Bytes other = CardSim::complement(key.modulus(), s);
        return rawOf(other < s ? other : s);
    }
    void signAsBank(const CardSim::BdbRsaKey& key = bankKey())
    {
        parameters["BankSignature"] = b64(bankSignature(key, signedParameterText(parameters)));
    }

    void pageOfTheBank()
    {
        for (const auto& [name, value] : bankPage(kHbci, "")) {
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        parameters["SecurityMethod"] = "RDH1";
        parameters["BankSignKeyModulus"] = b64(bankModulus());
        parameters["BankSignKeyExponent"] = b64(std::string("\x01\x00\x01", 3));
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
    }

    bool hbci4JavaVerifies(const std::string& text, const std::string& signature) const
    {
        return HbciPeer::iso9796p1Verify(userKey.getModulus(), userKey.getExponent(),
                                         SecurityApi::ByteArray(text),
                                         SecurityApi::ByteArray(signature));
    }

    SecurityApi::PublicKeyRSA userKey;
};

TEST_F(BdbCardHostTest, InfoPostsTheCardTypeAndItsInitialPin)
{
    pageOfTheBank();
    for (const bool initial : {true, false}) {
        front.insert(0, readyCard(2, initial));
        const CardRunEnd end = run(kHbci, "info", "", typing({}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_EQ(end.result.at("CardType"), "BDB");
        EXPECT_EQ(end.result.at("CID"), hexOf(Bdb::mediumId()));
        EXPECT_EQ(end.result.at("IsInitialCardPIN"), initial ? "true" : "false");
        const std::string cid = end.result.at("CID");
        EXPECT_EQ(trace().find(cid.substr(6, 12)), std::string::npos);
    }
    // A card without any bank entry: nothing of a bank is read.
    front.insert(0, Bdb::make());
    const CardRunEnd end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "true");
}

// An initial card takes the transport-PIN way: the new PIN replaces the
// initial one, and the card then takes the new PIN. The user types no
// transport PIN: the medium presents the card's standard code itself.
TEST_F(BdbCardHostTest, ChangePinOnAnInitialCardSetsTheNewPin)
{
    pageOfTheBank();
    const Bdb::Options options;
    const auto card = readyCard(2, true);
    front.insert(0, card);
    card->clearLog();
    CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin", typing({"1357", "1357"}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(fieldsAsked(end), (std::vector<std::string>{"NewPin", "NewPin"})) << shownPages(end);
    EXPECT_TRUE(anyMessage(end, "The signature card was successfully set up.")) << shownPages(end);
    EXPECT_TRUE(logHolds(*card, "0024009010" + hexOfText(Bdb::standardCode(options)) +
                                    hexOfText(padded("1357"))));
    EXPECT_FALSE(card->isTransport(Bdb::kPin, Bdb::kDfBanking));
    end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end);
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "false");
    for (const std::string& secret : {std::string("1357"), options.cardNumber.substr(4, 5)}) {
        EXPECT_EQ(trace().find(secret), std::string::npos) << secret;
    }
}

// The card signs the filled template with its own key, HBCI4Java checks the
// posted signature; the bank's signature is checked on the chip (variant 2)
// and in software (variant 1).
TEST_F(BdbCardHostTest, SignPostsASignatureThatHbci4JavaVerifies)
{
    for (const int variant : {2, 1}) {
        SCOPED_TRACE(variant);
        front.insert(0, readyCard(variant));
        pageOfTheBank();
        parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
        parameters["SigFragment"] = b64(std::string("order 4711 of ${UserID}"));
        signAsBank();
        const CardRunEnd end = run(kHbci, "", "", typing({kPin}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_TRUE(
            hbci4JavaVerifies("order 4711 of USER1", unb64(end.result.at("SignatureValue"))));
        EXPECT_EQ(trace().find(kPin), std::string::npos);
    }
}

// New bank keys signed with the card's bank key replace it in the IPF file;
// the write authenticates the terminal with the deployment's code only, as
// the mode flags say, and the initial card's terminal code becomes that code.
TEST_F(BdbCardHostTest, NewBankKeysAndTerminalCodeFlagsReachTheCard)
{
    const std::string code = "73915046";
    settings.writeMachineFile(
        "[Software\\Quenor\\Zantrel-Sign]\nBdbNonStandardTerminalCode=" + code + "\n");
    const auto card = readyCard(2, false, code);
    front.insert(0, card);
    pageOfTheBank();
    const CardSim::BdbRsaKey newKey = CardSim::BdbRsaKey::generate(768);
    const std::string modulus = rawOf(newKey.modulus());
    const std::string exponent("\x01\x00\x01", 3);
    parameters["NewBankSignKeyModulus"] = b64(modulus);
    parameters["NewBankSignKeyExponent"] = b64(exponent);
    parameters["NewBankSignKeyNumber"] = "4";
    parameters["NewBankSignKeyVersion"] = "1";
    parameters["NewBankKeysSignature1"] = b64(bankSignature(bankKey(), modulus + exponent + "41"));
    parameters["NewBankKeysSignKeyNumber1"] = "3";
    parameters["NewBankKeysSignKeyVersion1"] = "1";
    parameters["BankSignKeyModulus"] = b64(modulus);
    parameters["BankSignKeyNumber"] = "4";
    parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
    parameters["SigFragment"] = b64(std::string("order 4712"));
    // The mode flags are part of the signed page.
    const std::string flags =
        "TryNonStandardTerminalCode,TryNonStandardTerminalCodeFirst,DoNotTryStandardTerminalCode";
    parameters["ModeFlags"] = flags;
    signAsBank(newKey);
    card->clearLog();
    const CardRunEnd end = run(kHbci, "", flags, typing({kPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("BankSignKeyChanged"), "true");
    EXPECT_EQ(end.result.at("OldBankSignKeyNumber"), "3");
    const CardSim::Bytes ipf = card->transparentContent(Bdb::kIpf);
    const CardSim::Bytes newModulus = newKey.modulus();
    const CardSim::Bytes stored(newModulus.rbegin(), newModulus.rend());
    EXPECT_NE(std::search(ipf.begin(), ipf.end(), stored.begin(), stored.end()), ipf.end());
    const std::string nonStandardVerify = "0020009108" + SecurityApi::ByteArray(code).toHexString();
    size_t verifies = 0;
    for (const CardSim::Bytes& command : card->log()) {
        const std::string hex = hexOf(command);
        if (hex.rfind("00200091", 0) == 0) {
            EXPECT_EQ(hex, nonStandardVerify);
            ++verifies;
        }
    }
    EXPECT_GT(verifies, 0u);
    EXPECT_EQ(trace().find(code), std::string::npos);
    EXPECT_EQ(trace().find(SecurityApi::ByteArray(code).toHexString()), std::string::npos);

    // An initial card takes the deployment's code as its terminal code.
    front.remove(0);
    const Bdb::Options initial;
    const auto fresh = Bdb::make(initial);
    front.insert(0, fresh);
    const CardRunEnd changed =
        run(kHbci, "changepin", "ChangeCardPin,SetNonStandardTerminalCodeForInitialCard",
            typing({"1357", "1357"}));
    ASSERT_TRUE(changed.posted) << shownPages(changed) << trace();
    EXPECT_EQ(changed.result.at("ReturnCode"), "0") << changed.result.at("ReturnMessage");
    bool set = false;
    for (const CardSim::Bytes& command : fresh->log()) {
        const std::string hex = hexOf(command);
        set = set || (hex.rfind("00240091", 0) == 0 &&
                      hex.find(SecurityApi::ByteArray(code).toHexString()) != std::string::npos);
    }
    EXPECT_TRUE(set);
}

// Init-card on a card with free slots writes the bank entry into the first
// one and makes both user keys on the chip.
TEST_F(BdbCardHostTest, InitCardWritesTheEntryAndMakesBothUserKeys)
{
    Bdb::Options options;
    options.initialPin = false;
    options.initialEgPin = false;
    options.pin = kPin;
    options.slots = 3;
    const auto card = Bdb::make(options);
    front.insert(0, card);
    pageOfTheBank();
    parameters.erase("SecurityMethod");
    parameters["CommunicationAddress"] = "hbci.bank.example";
    card->clearLog();
    const CardRunEnd end = run("application/x-quenor-sealkit-init-card", "", "", typing({kPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("CardType"), "BDB");
    const CardSim::Bytes record = card->recordContent(0xA603, 1);
    const std::string text(record.begin(), record.end());
    EXPECT_EQ(text.substr(0, 3), "280");
    EXPECT_NE(text.find("12345678"), std::string::npos);
    EXPECT_NE(text.find("hbci.bank.example"), std::string::npos);
    std::vector<std::string> generated;
    for (const CardSim::Bytes& command : card->log()) {
        if (hexOf(command).rfind("004600", 0) == 0) {
            generated.push_back(hexOf(command));
        }
    }
    // The signing key first, then the cipher key.
    EXPECT_EQ(generated, (std::vector<std::string>{"0046008102030060", "0046008602030060"}));
    const CardSim::Bytes log = card->transparentContent(Bdb::kKeyLog);
    EXPECT_NE(log.at(Bdb::keyLogOffset(0x81, options)), 0x08);
    EXPECT_NE(log.at(Bdb::keyLogOffset(0x86, options)), 0x08);
    EXPECT_EQ(trace().find(kPin), std::string::npos);
}

TEST_F(BdbCardHostTest, LoginSignsTheLoginText)
{
    front.insert(0, readyCard(2));
    pageOfTheBank();
    parameters["SigFragment"] = b64(std::string("challenge 8812"));
    parameters["TransactionDescription"] = b64(std::string("Login"));
    const CardRunEnd end = run(kHbci, "login", "", typing({kPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    const std::string text = "login:280:12345678:USER1:" + end.result.at("CID") + ":" +
                             end.result.at("SignatureID") + ":challenge 8812";
    EXPECT_TRUE(hbci4JavaVerifies(text, unb64(end.result.at("SignatureValue")))) << text;
    EXPECT_EQ(trace().find(kPin), std::string::npos);
}

// The class-I PIN at a reader of our driver with a keypad (class 2).
class BdbCardKeypadHostTest : public BdbCardHostTest {
protected:
    static constexpr const char* kReader = "startfinish";

    BdbCardKeypadHostTest() : BdbCardHostTest({kReader}) {}

    // The card's answer to a VERIFY of the class-I PIN, sent to the card
    // itself after the run.
    static uint16_t verifyOnCard(CardSim::SimulatedCard& card, const std::string& pin)
    {
        const auto select =
            std::find_if(card.log().begin(), card.log().end(), [](const CardSim::Bytes& command) {
                return hexOf(command).rfind("00A404", 0) == 0;
            });
        if (select == card.log().end()) {
            ADD_FAILURE() << "DF_BANKING was never selected";
            return 0;
        }
        const CardSim::Bytes selectCommand = *select;
        card.transmit(selectCommand);
        CardSim::Bytes verify = {0x00, 0x20, 0x00, Bdb::kPin, 0x08};
        const std::string field = padded(pin);
        verify.insert(verify.end(), field.begin(), field.end());
        return card.transmit(verify).statusWord;
    }

    void expectNoneInTrace(const std::vector<std::string>& secrets)
    {
        const std::string text = trace();
        for (const std::string& secret : secrets) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
            EXPECT_EQ(text.find(hexOfText(padded(secret))), std::string::npos) << secret;
        }
    }
};

// The card takes its first PIN only from the host (the keypad cannot
// present the initial code); the run then has the user change it once more
// on the keypad, so the PIN kept never passed the computer.
TEST_F(BdbCardKeypadHostTest, AnInitialCardGetsItsPinAtTheHostThenOnTheKeypad)
{
    pageOfTheBank();
    const Bdb::Options options;
    const auto card = readyCard(2, true);
    front.insertInto(kReader, card);
    const std::string first = "13579";
    const std::string kept = "97531";
    front.driverReader(kReader).scriptKeypad({first, kept, 0});
    card->clearLog();
    const CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin", typing({first, first}));
    front.removeFrom(kReader);
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("CardReaderClass"), "2");
    EXPECT_EQ(fieldsAsked(end), (std::vector<std::string>{"NewPin", "NewPin"})) << shownPages(end);
    EXPECT_TRUE(anyMessage(end, "Card PIN has been successfully changed. For security reasons "
                                "please change your Card PIN on card reader / Secoder again."))
        << shownPages(end);
    // The medium replaced the initial code with the host's PIN, the keypad
    // that one with the PIN typed on it.
    EXPECT_TRUE(logHolds(*card, "0024009010" + hexOfText(Bdb::standardCode(options)) +
                                    hexOfText(padded(first))));
    const std::vector<CardSim::Bytes> keypad = front.driverReader(kReader).keypadCommands();
    ASSERT_EQ(keypad.size(), 1u);
    EXPECT_EQ(hexOf(keypad[0]), "0024009010" + hexOfText(padded(first)) + hexOfText(padded(kept)));
    EXPECT_FALSE(card->isTransport(Bdb::kPin, Bdb::kDfBanking));
    EXPECT_NE(verifyOnCard(*card, first), 0x9000);
    EXPECT_EQ(verifyOnCard(*card, kept), 0x9000);
    expectNoneInTrace({first, kept, options.cardNumber.substr(4, 5)});
}

// A card whose PIN is set changes it on the keypad alone: no page asks for
// a PIN and no detour through the host.
TEST_F(BdbCardKeypadHostTest, ASetPinIsChangedOnTheKeypadAlone)
{
    pageOfTheBank();
    const auto card = readyCard(2);
    front.insertInto(kReader, card);
    const std::string kept = "86420";
    front.driverReader(kReader).scriptKeypad({kPin, kept, 0});
    card->clearLog();
    const CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin", typing({}));
    front.removeFrom(kReader);
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_TRUE(fieldsAsked(end).empty()) << shownPages(end);
    EXPECT_FALSE(anyMessage(end, "For security reasons")) << shownPages(end);
    const std::vector<CardSim::Bytes> keypad = front.driverReader(kReader).keypadCommands();
    ASSERT_EQ(keypad.size(), 1u);
    EXPECT_EQ(hexOf(keypad[0]), "0024009010" + hexOfText(padded(kPin)) + hexOfText(padded(kept)));
    EXPECT_EQ(verifyOnCard(*card, kept), 0x9000);
    expectNoneInTrace({kPin, kept});
}

} // namespace
