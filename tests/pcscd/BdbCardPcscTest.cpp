/*
 * Drives a BDB medium through pcscd against a simulated card that sits in a vpcd reader or behind
 * a driver's keypad. One shared life cycle covers start, PIN replacement, PIN change and a bank
 * record round trip, and ends with a search of the rig's trace for secrets. The other tests feed
 * foreign card data to the start and let HBCI4Java read back what the medium wrote. In each run
 * the card has to be in the rig before start() is called, since start() already reads it.
 */
#include "KeypadRig.h"
#include "VpcdRig.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KD_ID.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardDF_BANKING_EF_SEQ.h"
#include "BdbCard/BdbCardDF_BANKING_IPF.h"
#include "BdbCard/BdbCardKeyDescriptor.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include "support/BdbCardImage.h"
#include "support/HbciPeer.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

namespace Bdb = ZsTest::BdbImage;

// The life cycle also searches the trace for this code, so it should be a digit string that would
// not turn up there by chance.
const std::string kNonStandardCode = "73915046";

std::string hexOf(const CardSim::Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

bool contains(const std::vector<int32_t>& values, int32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Start, the initial PIN replaced (from the host, as the card asks for a new
// PIN only), the PIN verified and changed on the host or the rig's keypad,
// a wrong length that only the card notices on a keypad, and a bank record
// written and read back.
void runLifecycle(ZsTest::CardReaderRig& rig, bool keypad, int variant, int slots)
{
    // The callers run this function in nested loops, so a failure has to name its combination.
    SCOPED_TRACE("variant " + std::to_string(variant) + ", " + std::to_string(slots) + " slots");
    ZsTest::ScriptedCallbacks host;
    Bdb::Options options;
    options.variant = variant;
    options.slots = slots;
    const auto card = Bdb::make(options);
    rig.insert(card);
    if (keypad) {
        rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
    }
    // Feeds the next PIN entry to whichever side will be asked. The keypad takes the old and the
    // new PIN in one script, whereas the host needs one queued answer for each; an empty fresh PIN
    // means a plain verification.
    const auto type = [&](const std::string& pin, const std::string& fresh = "") {
        if (keypad) {
            rig.scriptKeypad({pin, fresh, 0});
        } else {
            host.answerPin(pin);
            if (!fresh.empty()) {
                host.answerPin(fresh);
            }
        }
    };
    BdbCard medium(rig.reader(), host.container(), BdbCard::kTryNonStandardTerminalCode,
                   ByteArray(kNonStandardCode));
    medium.start();
    // Indexed by variant, so variant 2 must report types[2], which is 10. The callers pass 1 to 3,
    // and the 0 in front only fills the unused place.
    const int32_t types[] = {0, 9, 10, 5};
    EXPECT_EQ(medium.getMediaType(), types[variant]);
    EXPECT_EQ(medium.getMediaId().toHexString(), hexOf(Bdb::mediumId(options)));
    EXPECT_EQ(medium.getMaxBankCount(), slots);

    // Queued at the host directly and not through type(), because this one entry goes to the host
    // in keypad mode too.
    host.answerPin("13579");
    medium.verify();
    // Exactly one request is allowed: verify() on a card with an initial PIN asks for the new PIN
    // and does not ask for the current one as well.
    EXPECT_EQ(host.pinRequests(), (std::vector<int32_t>{PinRequest::InitialPin}));
    // The new PIN came from the host in both modes, yet the status is expected only when the
    // reader is set to keypad entry.
    EXPECT_EQ(contains(host.statuses(), MediaStatus::InitialPinReplacedAtReader), keypad);
    EXPECT_FALSE(medium.isPinInitial());

    // The order matters: 13579 has to be accepted first, then it is replaced by 24680, and the
    // last verify() with 24680 shows that the card really took the change.
    type("13579");
    medium.verify();
    type("13579", "24680");
    medium.changePin();
    type("24680");
    medium.verify();
    if (keypad) {
        // The scripted prefix is that of a VERIFY command, so the card itself answers 6A80 and the
        // refusal does not hang on a PIN comparison. The exception must then carry this status
        // word in its message.
        card->scriptAnswer({0x00, 0x20, 0x00, 0x90}, CardSim::Response{{}, 0x6A80});
        type("24681");
        try {
            medium.verifyPinClass2AndUp();
            // FAIL() returns from this function, so a missing exception also skips the bank record
            // and trace checks below.
            FAIL() << "verified";
        } catch (const PasswordLengthException& e) {
            EXPECT_EQ(e.getMessage(), formatMessageWithStatusText(
                                          MessageId::PinLengthMayInvalidClass3Readers, 0x6A80));
        }
    }

    // Uses the highest record, whose number equals the slot count: record 3 on a card with three
    // slots, record 5 on one with five. A wrong record limit would show up here first.
    BdbCardDF_BANKING_EF_BNK* bnk = medium.getDF_BANKING()->getEF_BNK();
    bnk->setBankCode(static_cast<uint16_t>(slots), ByteArray(std::string("10020030")));
    bnk->writeRecord(static_cast<uint16_t>(slots));
    // Without this reset the getter could return the value set above, and the check would say
    // nothing about the card's copy.
    bnk->resetRecord(static_cast<uint16_t>(slots));
    // The field comes back at its full width of 30 characters, here 8 digits followed by 22
    // blanks.
    std::string bankCode = "10020030";
    bankCode.resize(30, ' ');
    EXPECT_EQ(bnk->getBankCode(static_cast<uint16_t>(slots)).toStdString(), bankCode);

    // Taken last so that the lines of the whole life cycle are searched. Each secret is looked for
    // as plain text and as the hexadecimal form of its characters, so 13579 is also sought as
    // 3133353739. Five characters of the card number, from offset 4, count as secret too.
    const std::vector<std::string> lines = rig.traceLines();
    for (const std::string& secret :
         {std::string("13579"), std::string("24680"), kNonStandardCode,
          options.cardNumber.substr(4, 5), ByteArray(std::string("13579")).toHexString(),
          ByteArray(std::string("24680")).toHexString(), ByteArray(kNonStandardCode).toHexString(),
          ByteArray(options.cardNumber.substr(4, 5)).toHexString()}) {
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

} // namespace

TEST(BdbCardPcsc, LifecycleOnVpcdWithHostEntry)
{
    // Each of the six combinations gets a rig of its own, so neither card state nor trace lines
    // carry over to the next.
    for (const int variant : {1, 2, 3}) {
        for (const int slots : {3, 5}) {
            ZsTest::VpcdRig rig(false);
            runLifecycle(rig, false, variant, slots);
        }
    }
}

TEST(BdbCardPcsc, LifecycleOnTheDriversKeypad)
{
    // Runs the same six combinations, but the entries after the initial PIN are typed at the
    // keypad, and the step with the scripted 6A80 is added.
    for (const int variant : {1, 2, 3}) {
        for (const int slots : {3, 5}) {
            ZsTest::KeypadRig rig("direct");
            runLifecycle(rig, true, variant, slots);
        }
    }
}

// A card whose card data is no BDB card's stops the start with the data as
// upper-case hexadecimal text.
TEST(BdbCardPcsc, ForeignCardDataStopsTheStart)
{
    // The two rows lead to different messages: 00 01 21 gives no version at all, while C2 01 2A BC
    // gives one that is not known.
    const struct {
        CardSim::Bytes data;
        MessageId message;
        const char* hex;
    } cases[] = {{{0x00, 0x01, 0x21}, MessageId::ChipcardVersionCannotDetermined, "000121"},
                 {{0xC2, 0x01, 0x2A, 0xBC}, MessageId::ChipcardVersionUnknown, "C2012ABC"}};
    for (const auto& c : cases) {
        ZsTest::VpcdRig rig(false);
        ZsTest::ScriptedCallbacks host;
        const auto card = Bdb::make();
        // The card is otherwise a regular one. Answering 80 F6 with the foreign data and a good
        // status 9000 makes sure that the start stops because of the content and not because of a
        // failed command.
        card->scriptAnswer({0x80, 0xF6}, CardSim::Response{c.data, 0x9000});
        rig.insert(card);
        BdbCard medium(rig.reader(), host.container(), 0);
        try {
            medium.start();
            FAIL() << "started";
        } catch (const InitMediaException& e) {
            EXPECT_EQ(e.getMessage(), formatMessage(c.message, c.hex));
        }
    }
}

// HBCI4Java's RSACardService reads the card number, the bank entry, the
// customer id, the signature counter and the bank key that our medium wrote.
// It reads a modulus as a signed number, so the bank key here has its top
// bit clear; and it finds the customer ids of the first entry only where
// our layout puts them (it expects room for three ids per entry).
TEST(BdbCardPcsc, Hbci4JavaReadsWhatWeWrote)
{
    // HBCI4Java knows the 154-byte bank records of variants 2 and 3 only.
    for (const int variant : {2, 3}) {
        SCOPED_TRACE(variant);
        ZsTest::VpcdRig rig(true);
        ZsTest::ScriptedCallbacks host;
        Bdb::Options options;
        options.variant = variant;
        // With neither PIN in its initial state the medium can go straight from start() to
        // writing; the host has no PIN answer queued in this test.
        options.initialEgPin = false;
        options.initialPin = false;
        const auto card = Bdb::make(options);
        rig.insert(card);
        // 192 digits make a modulus of 96 bytes, or 768 bits. The leading byte 53 is 0101 0011 in
        // binary, which keeps the sign bit clear, and the final digit 5 makes the number odd, as
        // an RSA modulus must be.
        std::string modulusHex(192, 'A');
        modulusHex.replace(0, 2, "53");
        modulusHex.back() = '5';
        const ByteArray modulus = ByteArray::fromHex(modulusHex);
        std::string counter;
        {
            // The inner block ends the medium's life before HBCI4Java opens the card; only the
            // counter is carried out of it.
            BdbCard medium(rig.reader(), host.container(), 0);
            medium.start();
            BdbCardDF_BANKING_EF_BNK* bnk = medium.getDF_BANKING()->getEF_BNK();
            bnk->setCountryCode(2, ByteArray(std::string("280")));
            bnk->setBankCode(2, ByteArray(std::string("10020030")));
            bnk->setUserId(2, ByteArray(std::string("USER2")));
            bnk->setCommunicationService(2, 0x02);
            bnk->setCommunicationAddress(2, ByteArray(std::string("hbci.bank.de")));
            bnk->setCommunicationAddressAddOn(2, ByteArray(std::string("00")));
            bnk->setBankKeyName(2, ByteArray(std::string("BANKKEY")));
            bnk->setCustSysId(2, ByteArray(std::string("SYS42")));
            bnk->writeRecord(2);
            // The customer id goes to entry 1 while the bank data above went to record 2, which is
            // why the peer is run twice below.
            medium.getDF_BANKING()->getEF_KD_ID()->addCustomerIds(
                1, {ByteArray(std::string("CUSTOMER1"))});
            BankingAccount account;
            // The bank reference ties the key to bank 2, the record written above.
            account.setBankReference(2);
            BdbCardKeyManager keys;
            medium.getDF_BANKING()->getIPF()->storeBankKey(
                keys.getVerifySignKey(account),
                PublicKeyRSA(modulus, ByteArray::fromHex("010001"), 5, 2, "BANKKEY"));
            // The descriptor is read first and only three fields are changed, so whatever else it
            // holds is written back as it was. Number 5 and version 2 repeat those of the stored
            // key.
            BdbCardKeyDescriptor descriptor =
                medium.getDF_BANKING()->getEF_KEY_LOG()->readKeyDescriptor(0x92);
            descriptor.setStatus(0x10);
            descriptor.setNumber(uint16_t{5});
            descriptor.setVersion(uint16_t{2});
            medium.getDF_BANKING()->getEF_KEY_LOG()->writeKeyDescriptor(0x92, descriptor);
            // The expected value is read from the card, as the test does not fix the counter
            // itself. It has to happen before the reader is released.
            counter =
                std::to_string(medium.getDF_BANKING()->getEF_SEQ()->readRecord(2).getUInt32(0));
            // Lets go of the card so that the peer program can open the same reader.
            rig.reader()->ctExit();
        }
        // The peer counts entries from 0: index 0 is our entry 1 with the customer id, index 1 is
        // our record 2.
        const HbciPeer::RsaCardRead first = HbciPeer::rsaCard(rig.reader()->getName(), 0);
        ASSERT_EQ(first.run.exitCode, 0) << first.run.output;
        EXPECT_EQ(first.values.at("customerId"), "CUSTOMER1");
        const HbciPeer::RsaCardRead read = HbciPeer::rsaCard(rig.reader()->getName(), 1);
        ASSERT_EQ(read.run.exitCode, 0) << read.run.output;
        // HBCI4Java's card id is medium-id bytes 4 to 8.
        EXPECT_EQ(read.values.at("cid"), options.cardNumber.substr(4, 5));
        const std::map<std::string, std::string> expected{
            {"country", "280"},    {"bankCode", "10020030"},       {"userId", "USER2"},
            {"comService", "2"},   {"comAddress", "hbci.bank.de"}, {"comSuffix", "00"},
            {"bankId", "BANKKEY"}, {"systemId", "SYS42"},          {"sigId", counter}};
        for (const auto& [name, value] : expected) {
            EXPECT_EQ(read.values.at(name), value) << name;
        }
        // The peer may list further keys, so the line is searched for among them. Status 0x10
        // appears in decimal as 16.
        EXPECT_NE(
            std::find(read.keys.begin(), read.keys.end(),
                      "key VERIFY status=16 num=5 version=2 modulus=" + modulus.toHexString()),
            read.keys.end())
            << read.run.output;
    }
}
