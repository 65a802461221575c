/*
 * Tests how SeccosBankManager counts, adds, changes and deletes the bank entries in the notepad
 * records of a simulated card. Each test describes the card in Image::Options, lets start() verify
 * the PIN and create the manager, and then works through the manager. Results are checked on
 * several levels: the accounts it returns, the records parsed by SeccosCardDF_NOTEPAD_EF_NP, the
 * raw record bytes, and the log of commands that reached the card. The log shows that a refused
 * change writes nothing and that records are not read more often than needed.
 */
#include "SeccosCard/SeccosBankManager.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/HashValueNotFoundException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCardDF_NOTEPAD_EF_NP.h"

#include "support/ExceptionMessage.h"

#include "SeccosCardTestBase.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// Hex text of 39 bytes: two texts of three characters, one byte 03 and a 32-byte hash of 31 zeros
// and 77.
const std::string kHash = text("006") + text("001") + "03" + std::string(62, '0') + "77";

// A "002" bank entry of bank code `bankCode`, with the bank-key hash when
// asked for.
CardSim::Bytes bankEntry(const std::string& bankCode, bool withHash = false)
{
    // C4 is left out altogether when no hash is wanted. The entry has no bank name (C1), and its
    // C5 of 07 differs from the 01 of a new entry, so a test can tell whether a change kept it.
    const std::string bank =
        tlv("E1", tlv("C2", text("280")) + tlv("C3", text(bankCode)) +
                      (withHash ? tlv("C4", kHash) : std::string()) + tlv("C5", "07"));
    const std::string communication = tlv("E2", tlv("C6", "02") + tlv("C7", text("hbci.bank.de")));
    // The user id contains the bank code, so entries differ in both. CA holds three pairs of key
    // number and key version, three digits each: here 009 and 002 three times.
    const std::string user =
        tlv("E3", tlv("C8", text("USER-" + bankCode)) + tlv("CA", text("009002009002009002")));
    return hex(tlv("F0", tlv("C0", text("002")) + bank + communication + user));
}

// A complete account without a bank reference; the manager sets that when it stores the account.
// The umlaut in the bank name makes the conversion between UTF-8 and Windows-1252 visible.
BankingAccount account(const std::string& bankCode)
{
    BankingAccount made;
    made.setCountryCode("280");
    made.setBankCode(bankCode);
    made.setBankName("Sparkasse Köln");
    made.setUserId("kunde");
    made.setCommunicationService(2);
    made.setCommunicationAddress("fints.example.de");
    made.addCustomerId("4711");
    return made;
}

bool isUpdateRecord(const std::string& command)
{
    // rfind with position 0 can match only at the start, so the same digits inside a command's
    // data do not count.
    return command.rfind("00DC", 0) == 0;
}

class SeccosBankManagerTest : public SeccosCardTest {
protected:
    // The PIN answer must be in place before verify() asks for it. The log is cleared after that,
    // so it holds just what happens from the manager's creation onwards.
    void start(Image::Options options)
    {
        medium = startOn(options);
        host.answerPin("card1234");
        medium->verify();
        card->clearLog();
        manager = std::make_unique<SeccosBankManager>(medium.get());
    }
    // Reads a record past the manager and the notepad class, as the card holds it. For n = 3 the
    // command is 00 B2 03 D4 00; D4 addresses the file by the short identifier 26 (D4 shifted
    // right by three) in the DF that is current on the card.
    ByteArray rawRecord(int n)
    {
        return arrayOf(
            card->transmit(
                    hex("00B2" + ByteArray(static_cast<unsigned char>(n)).toHexString() + "D400"))
                .data);
    }

    // The manager works on this object through a raw pointer. Declared first, it is destroyed last
    // and outlives the manager.
    std::unique_ptr<SeccosCard> medium;
    std::unique_ptr<SeccosBankManager> manager;
};

} // namespace

// The count stops at twenty, so 25 records give 20. One record less is usable, because record 2
// holds foreign content that is neither an entry nor free: 10 records give 9.
TEST_F(SeccosBankManagerTest, RecordsAreCountedOnceUpToTwenty)
{
    const struct {
        size_t records;
        int32_t count;
        int32_t usable;
    } cases[] = {{10, 10, 9}, {20, 20, 19}, {25, 20, 19}};
    for (const auto& k : cases) {
        Image::Options options;
        options.notepadRecords = k.records;
        options.notepadContent = {{1, bankEntry("10020030")}, {2, hex("FF00")}};
        start(options);
        EXPECT_EQ(manager->getBankCount(), k.count) << k.records;
        EXPECT_EQ(manager->getUsedBankCount(), k.usable) << k.records; // foreign content
        EXPECT_EQ(manager->getMaxCustomerIdCount(), k.count) << k.records;
        // Remembers the log's length as an index, so that only the commands of the add, the delete
        // and the second count are examined below.
        const size_t reads = card->log().size();
        BankingAccount added = account("37040044");
        manager->addBank(added);
        manager->deleteBank(added);
        EXPECT_EQ(manager->getBankCount(), k.count) << k.records; // not counted again
        // A new count would read record 1 again, so exactly one read of it shows that the number
        // was kept.
        EXPECT_EQ(std::count_if(card->log().begin() + static_cast<ptrdiff_t>(reads),
                                card->log().end(),
                                [](const CardSim::Bytes& c) { return hexOf(c) == "00B201D400"; }),
                  1)
            << k.records; // only the search for a free record
        rig.remove();
    }
}

// On a SECCOS 7 card of type 18 the first free record takes the new entry
// in the form of its type; the texts stand in Windows-1252.
TEST_F(SeccosBankManagerTest, NewEntryTakesTheFirstFreeRecordInTheCardsForm)
{
    Image::Options options;
    options.notepadContent = {{1, bankEntry("10020030")}, {2, bankEntry("20030040")}};
    start(options);
    ASSERT_EQ(medium->getMediaType(), 18);
    BankingAccount added = account("37040044");
    manager->addBankingAccount(added);
    // Records 1 and 2 are taken, so the entry goes to 3; the manager writes that number into the
    // account passed to it.
    EXPECT_EQ(added.getBankReference(), 3);
    // Written out by hand to check the stored bytes without the code that produces them. The
    // umlaut is the single byte F6, and three pairs of 007 and 001 stand for the new user keys.
    const std::string expected =
        tlv("F0", tlv("C0", text("002")) +
                      tlv("E1", tlv("C1", "537061726B61737365204B"
                                          "F6"
                                          "6C6E") +
                                    tlv("C2", text("280")) + tlv("C3", text("37040044")) +
                                    tlv("C5", "01")) +
                      tlv("E2", tlv("C6", "02") + tlv("C7", text("fints.example.de"))) +
                      tlv("E3", tlv("C8", text("kunde")) + tlv("C9", text("4711")) +
                                    tlv("CA", text("007001007001007001"))));
    EXPECT_EQ(rawRecord(3).toHexString(), expected);
    const BankingAccount read = manager->getBankingAccount(3);
    EXPECT_EQ(read.getBankName(), "Sparkasse Köln");
    EXPECT_EQ(read.getCustomerIds(), std::vector<std::string>{"4711"});
    // The account was stored without a customer system id, and reading it yields "0".
    EXPECT_EQ(read.getCustSysId(), "0");
    EXPECT_EQ(SeccosCardDF_NOTEPAD_EF_NP(medium.get()).readRecord(3).getKeyStateContainer(),
              KeyStateContainer(0x01));
}

// The card's generation and whether it has certificates decide the media type, and that decides
// the entry's version and key numbers. Generation 5 writes "001" entries, 6 and 7 write "002".
// Without certificates the key number differs, for example 005 and not 003 in generation 5; the
// key version of a new entry is 001 throughout.
TEST_F(SeccosBankManagerTest, NewEntriesFollowTheMediaType)
{
    const struct {
        uint8_t generation;
        bool certificates;
        int32_t type;
        const char* version;
        const char* keys;
    } cases[] = {
        {5, true, 3, "001", "003001003001003001"},   {5, false, 8, "001", "005001005001005001"},
        {6, true, 12, "002", "007001007001007001"},  {6, false, 13, "002", "009001009001009001"},
        {7, false, 19, "002", "009001009001009001"},
    };
    for (const auto& k : cases) {
        Image::Options options;
        options.generation = k.generation;
        options.certificates = k.certificates;
        start(options);
        ASSERT_EQ(medium->getMediaType(), k.type);
        BankingAccount added = account("37040044");
        manager->addBankingAccount(added);
        const SeccosCardEF_NP_Record record =
            SeccosCardDF_NOTEPAD_EF_NP(medium.get()).readRecord(1);
        EXPECT_EQ(record.getVersion().toStdString(), k.version) << k.type;
        EXPECT_EQ(record.getInfoUserKey().toStdString(), k.keys) << k.type;
        rig.remove();
    }
}

// Record 2 holds a lone FF, which is no bank entry but must not be overwritten either, so none of
// the three records is free.
TEST_F(SeccosBankManagerTest, FullNotepadRefusesANewEntryAndWritesNothing)
{
    Image::Options options;
    options.notepadRecords = 3;
    options.notepadContent = {
        {1, bankEntry("10020030")}, {2, hex("FF")}, {3, bankEntry("20030040")}};
    start(options);
    BankingAccount added = account("37040044");
    EXPECT_EQ(messageOf<NoSpaceException>([&] { manager->addBankingAccount(added); }),
              formatMessage(MessageId::NoMoreFreeBankEntries));
    // The failed call must not leave a reference in the account, or it would seem to be stored.
    EXPECT_FALSE(added.hasBankReference());
    const std::vector<std::string> commands = log();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), isUpdateRecord));
}

// Tries one unsuitable text per row, both as a new entry and as a change to record 1. Neither may
// send an UPDATE RECORD, and record 1 must keep its bytes.
TEST_F(SeccosBankManagerTest, TextsOutsideWindows1252AreRefusedBeforeAnythingIsWritten)
{
    Image::Options options;
    options.notepadContent = {{1, bankEntry("10020030")}};
    start(options);
    const ByteArray before = rawRecord(1);
    const struct {
        const char* name;
        // The lambdas capture nothing and therefore convert to a plain function pointer.
        void (*spoil)(BankingAccount&);
    } cases[] = {
        {"bank name",
         [](BankingAccount& a) {
             // The literal is split because a hex escape takes in every hex digit after it: the d
             // would otherwise become part of \xB3.
             a.setBankName("Bank \xC5\x81\xC3\xB3"
                           "d\xC5\xBA");
         }},
        {"user id", [](BankingAccount& a) { a.setUserId("kunde\xE2\x82\xB9"); }},
        {"address", [](BankingAccount& a) { a.setCommunicationAddress("\xD0\xB1\x61nk.de"); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        card->clearLog();
        BankingAccount added = account("37040044");
        k.spoil(added);
        EXPECT_FALSE(
            messageOf<ParameterException>([&] { manager->addBankingAccount(added); }).empty());
        EXPECT_FALSE(added.hasBankReference());
        BankingAccount changed = account("10020031");
        k.spoil(changed);
        // Read anew in each pass, since updateBank() takes the stored account next to the changed
        // one.
        const BankingAccount first = manager->getBankingAccount(1);
        EXPECT_FALSE(
            messageOf<ParameterException>([&] { manager->updateBank(first, changed); }).empty());
        const std::vector<std::string> commands = log();
        EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), isUpdateRecord));
        EXPECT_EQ(rawRecord(1), before);
    }
    // What Windows-1252 holds is stored and read back as it was.
    BankingAccount added = account("37040044");
    // The accented e and the euro sign take two and three bytes in UTF-8 but one each in
    // Windows-1252, E9 and 80, so both directions of the conversion are exercised.
    added.setBankName("Caf\xC3\xA9 \xE2\x82\xAC Bank");
    manager->addBankingAccount(added);
    EXPECT_EQ(manager->getBankingAccount(added.getBankReference()).getBankName(),
              "Caf\xC3\xA9 \xE2\x82\xAC Bank");
}

// An account carries neither the key state (C5) nor the bank-key hash (C4). An update must
// therefore take both from the stored record, or editing an account would lose them.
TEST_F(SeccosBankManagerTest, ChangesKeepWhatTheAccountDoesNotHold)
{
    Image::Options options;
    options.notepadContent = {{1, bankEntry("10020030", true)}, {2, bankEntry("20030040", true)}};
    start(options);
    BankingAccount first = manager->getBankingAccount(1);
    BankingAccount changed = account("10020031");
    manager->updateBank(first, changed);
    // The changed account had no reference; it receives that of the entry it replaces.
    EXPECT_EQ(changed.getBankReference(), 1);
    SeccosCardDF_NOTEPAD_EF_NP notepad(medium.get());
    EXPECT_EQ(notepad.readRecord(1).getKeyStateContainer(), KeyStateContainer(0x07));
    EXPECT_EQ(manager->getHashValueInfo(changed).getKindOfHashing(), 2);
    EXPECT_EQ(manager->getBankingAccount(1).getBankCode(), "10020031");

    // New user keys make the stored bank-key hash void; the RDH-5 numbers
    // keep it.
    manager->updateInfoUserKeyToRDH5(changed);
    EXPECT_EQ(notepad.readRecord(1).getInfoUserKey().toStdString(), "005001005001005001");
    EXPECT_TRUE(notepad.readRecord(1).getHashValueInfo().isPresent());
    const BankingAccount second = manager->getBankingAccount(2);
    // Each KeyInfo is written number last argument first: KeyInfo(2, 7) becomes 007002, and the
    // three together 007002008003009004.
    manager->updateInfoUserKey(second, KeyInfo(2, 7), KeyInfo(3, 8), KeyInfo(4, 9));
    EXPECT_EQ(notepad.readRecord(2).getInfoUserKey().toStdString(), "007002008003009004");
    EXPECT_FALSE(notepad.readRecord(2).getHashValueInfo().isPresent());
    EXPECT_EQ(messageOf<HashValueNotFoundException>([&] { manager->getHashValueInfo(second); }),
              formatMessage(MessageId::GetKindOfHashingHashValueMissing));

    const ByteArray hash(20, 0x42);
    manager->updateHashValueInfo(second, HashValueInfo(hash, 5, 1, 1));
    const HashValueInfo stored = manager->getHashValueInfo(second);
    EXPECT_EQ(stored.getHashvalue(), hash);
    // 39 bytes is the length of kHash, which holds a 32-byte hash. The 20-byte hash stored here
    // takes up the same room and still reads back as 20 bytes.
    EXPECT_EQ(notepad.readRecord(2).getHashValueInfo().toBytes().size(), 39u); // a "002" entry
}

TEST_F(SeccosBankManagerTest, DeletedEntryIsGoneAndItsRecordTakesTheNext)
{
    Image::Options options;
    options.notepadContent = {{1, bankEntry("10020030")}, {2, bankEntry("20030040")}};
    start(options);
    manager->deleteBank(manager->getBankingAccount(2));
    // Deleting leaves the single byte 00 in the record. That marks it as free, unlike the foreign
    // contents FF and FF00 in other tests.
    EXPECT_EQ(rawRecord(2), ByteArray::fromHex("00"));
    EXPECT_EQ(messageOf<BankNotFoundException>([&] { manager->readEntry(2); }),
              formatMessage(MessageId::BankNotFoundMedium));
    BankingAccount added = account("37040044");
    manager->addBankingAccount(added);
    EXPECT_EQ(added.getBankReference(), 2);
    // A record this test never wrote is reported in the same way as a deleted one.
    EXPECT_EQ(messageOf<BankNotFoundException>([&] { manager->readEntry(4); }),
              formatMessage(MessageId::BankNotFoundMedium));
}

// With the card PIN verified, the count and twenty entries are one
// selection and forty record reads.
TEST_F(SeccosBankManagerTest, CountAndTwentyEntriesAreFortyOneCommands)
{
    Image::Options options;
    options.notepadRecords = 20;
    for (size_t n = 1; n <= 20; ++n) {
        // Gives each record its own bank code, 10000001 to 10000020, so that a read of the wrong
        // record shows up.
        options.notepadContent.push_back({n, bankEntry(std::to_string(10000000 + n))});
    }
    start(options);
    // Leaves the notepad's DF, so that the manager has to select it again; clearing the log
    // afterwards keeps this selection out of the total.
    medium->selectMF();
    card->clearLog();
    EXPECT_EQ(manager->getBankCount(), 20);
    for (int32_t n = 1; n <= 20; ++n) {
        EXPECT_EQ(manager->getBankingAccount(n).getBankCode(), std::to_string(10000000 + n));
    }
    const std::vector<std::string> commands = log();
    // One selection, 20 reads for the count and one read for each of the 20 accounts make 41. The
    // assertion also guards front() and begin() + 1 below against an empty log.
    ASSERT_EQ(commands.size(), 41u);
    EXPECT_EQ(commands.front(), "00A4040C09D2760000254E500100");
    // After the first command only READ RECORD may follow, so no account triggers another
    // selection or PIN check.
    EXPECT_TRUE(std::all_of(commands.begin() + 1, commands.end(),
                            [](const std::string& c) { return c.rfind("00B2", 0) == 0; }));
}
