/*
 * Checks how a box selects, lists, searches, adds, deletes and writes the bank accounts on its
 * medium. Each test builds a new box on a fake medium filled with the same four records, calls the
 * box, then compares the selected account, the stored records and the trace lines. The box's
 * methods count records from 0, while the fake medium and its bank manager count from 1, so
 * position 1 in a box call is record 2 below. A new box starts with record 1 selected, and several
 * tests rely on this to show that a call left the selection alone.
 */
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "SecurityBoxTestBase.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediumSecurityBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BankingAccount;
using SecurityApi::BankNotFoundException;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

// Sets just the fields that selection and search compare; the other fields keep the defaults of
// BankingAccount.
BankingAccount entry(const std::string& country, const std::string& bankCode,
                     const std::string& userId)
{
    BankingAccount account;
    account.setCountryCode(country);
    account.setBankCode(bankCode);
    account.setUserId(userId);
    return account;
}

// Records 1 to 3 hold entries, record 4 one without bank code, which the
// medium cannot read.
void fillMedium(FakeMediaFactory& factory)
{
    // Records 1 and 2 share the country but differ in bank code and user, while records 2 and 3
    // share the prefix 1234 but differ in country. A selection that ignored one of the criteria
    // would therefore pick a wrong record. Record 3 has no user ID, which some calls report as
    // "{EmptyUser}".
    factory.medium().putEntry(1, entry("280", "12030000", "user1"));
    factory.medium().putEntry(2, entry("280", "12345678", "user2"));
    factory.medium().putEntry(3, entry("040", "12340000", ""));
    factory.medium().putEntry(4, entry("280", "", "user4"));
}

// Reduces the accounts to their bank codes in list order, so that one comparison covers count,
// order and content. A blank account shows up as "".
std::vector<std::string> bankCodesOf(const std::vector<BankingAccount>& accounts)
{
    std::vector<std::string> codes;
    for (const BankingAccount& account : accounts) {
        codes.push_back(account.getBankCode());
    }
    return codes;
}

class SecurityBoxBankAccounts : public ZsTest::SecurityBoxTestBase {
protected:
    // With bankDataUsed false the box leaves the bank records on the medium alone. The options
    // take the logger the fixture holds at this moment, so a test that renews the trace must do so
    // before calling this.
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(bool bankDataUsed = true)
    {
        FakeMediumSecurityBox::Options options;
        options.bankDataUsed = bankDataUsed;
        options.logger = logger;
        options.prepare = fillMedium;
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }
};

TEST_F(SecurityBoxBankAccounts, SelectionByCodesComparesCountryCodesWithoutLeadingZeros)
{
    auto box = makeBox();
    // "0280" equals the stored "280" once leading zeros are dropped, and the empty user ID accepts
    // user2. The first trace line repeats the codes as given, the second shows those of the
    // record.
    box->selectBankAccount("0280", "12345678", "");
    EXPECT_EQ(box->getBankAccount().getUserId(), "user2");
    EXPECT_TRUE(traced("Selecting bank account (CountryCode=0280, BankCode=12345678, UserId=)..."));
    EXPECT_TRUE(
        traced("Selected bank account: (CountryCode=280, BankCode=12345678, UserId=user2)"));

    // user1 belongs to record 1, not to bank 12345678: all three criteria must be met by the same
    // record. The failed call must leave the earlier selection in place.
    EXPECT_EQ(ZsTest::messageOf<BankNotFoundException>(
                  [&] { box->selectBankAccount("280", "12345678", "user1"); }),
              "Bank not found on medium.");
    EXPECT_EQ(box->getBankAccount().getUserId(), "user2");

    // Position 2 is record 3, whose country code keeps its zero: zeros are dropped for comparing,
    // not in the data. Position 3 is the unreadable record 4 and ends in the same exception as an
    // unknown bank.
    box->selectBankAccount(2);
    EXPECT_EQ(box->getBankAccount().getCountryCode(), "040");
    EXPECT_TRUE(traced("Selecting bank account: 2"));
    EXPECT_THROW(box->selectBankAccount(3), BankNotFoundException);
}

TEST_F(SecurityBoxBankAccounts, WithoutMediumBankDataASelectionOnlyRecordsTheCodes)
{
    auto box = makeBox(false);
    // Building the box may already read records, so the count is taken here and compared at the
    // end.
    const size_t startReads = box->fake().bankManager().readPositions().size();
    // No record has bank 99999999, yet the call succeeds: the codes can be read back from the box,
    // while the selected account stays a default one.
    box->selectBankAccount("280", "99999999", "someone");
    EXPECT_TRUE(traced(
        "Skip selecting bank account on medium (CountryCode=280, BankCode=99999999, UserId=someone)"));
    EXPECT_EQ(box->getUserId(), "someone");
    EXPECT_EQ(box->getBankCode(), "99999999");
    EXPECT_EQ(box->getBankAccount(), BankingAccount());

    // A pattern can be resolved only against the records, so even "*" fails here, and without a
    // read. This message has no full stop, unlike the one from selectBankAccount.
    EXPECT_EQ(ZsTest::messageOf<BankNotFoundException>(
                  [&] { box->selectBankAccountByBankCodePattern("280", "*", ""); }),
              "Bank not found on medium");
    EXPECT_EQ(box->fake().bankManager().readPositions().size(), startReads);
}

TEST_F(SecurityBoxBankAccounts, PatternSelectionTakesTheFirstMatchingRecord)
{
    const struct {
        const char* country;
        const char* pattern;
        const char* userId;
        const char* selected; // bank code; null: none matches
    } cases[] = {
        {"280", "1234*", "", "12345678"},   {"40", "1234????", "", "12340000"},
        {"280", "*", "user2", "12345678"},  {"280", "12030000", "", "12030000"},
        {"280", "1234*", "user1", nullptr}, {"280", "", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // A new box for each row, so that the selection made by the row before cannot pass for the
        // result of this one.
        auto box = makeBox();
        if (c.selected == nullptr) {
            EXPECT_EQ(ZsTest::messageOf<BankNotFoundException>(
                          [&] {
                              box->selectBankAccountByBankCodePattern(c.country, c.pattern,
                                                                      c.userId);
                          },
                          [](const BankNotFoundException& e) {
                              // This second callable gets the caught exception, so its source can
                              // be checked beside the message. The comparison is exact, capitals
                              // included.
                              EXPECT_EQ(e.getSourceFile(), "PluginBasis/SecurityBox");
                          }),
                      "Bank not found on medium");
            continue;
        }
        box->selectBankAccountByBankCodePattern(c.country, c.pattern, c.userId);
        EXPECT_EQ(box->getBankAccount().getBankCode(), c.selected);
    }
    auto box = makeBox();
    box->selectBankAccountByBankCodePattern("280", "1234*", "");
    EXPECT_TRUE(traced("Selecting bank account with bank code pattern (CountryCode=280, "
                       "BankCodePattern=1234*, UserId=)..."));
}

TEST_F(SecurityBoxBankAccounts, ListsSkipOrBlankTheUnreadableRecords)
{
    auto box = makeBox();
    const std::vector<BankingAccount> all = box->getAllBankAccounts();
    // An ASSERT, because the indexed reads below would run past the end of a shorter list. The
    // list keeps a place for each record position, empty or not, so an index in it is also the
    // position the box's methods take.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(bankCodesOf(all),
              (std::vector<std::string>{"12030000", "12345678", "12340000", "", ""}));
    EXPECT_EQ(all[2].getUserId(), "");
    // Record 4 was stored with country 280 and user4, but none of that comes through: an
    // unreadable record is replaced by a default account.
    EXPECT_EQ(all[3], BankingAccount());
    EXPECT_TRUE(traced("Getting list of all bank accounts"));

    const std::vector<BankingAccount> nonEmpty = box->getBankAccounts();
    // Unreadable and empty records are dropped, so an index in this list need not be a record
    // position. Record 3 gets the placeholder "{EmptyUser}" here, where getAllBankAccounts gives
    // an empty user ID.
    EXPECT_EQ(bankCodesOf(nonEmpty),
              (std::vector<std::string>{"12030000", "12345678", "12340000"}));
    EXPECT_EQ(nonEmpty[2].getUserId(), "{EmptyUser}");
    EXPECT_TRUE(traced("Getting list of all non-empty bank accounts"));
}

TEST_F(SecurityBoxBankAccounts, SearchMatchesByBankOrByPatternOrList)
{
    // A record is found when the bank triple, the list or the pattern matches it: bank 12030000
    // together with list "12345678" gives both. The list is split at commas, its items are trimmed
    // and blank ones skipped, so " 12030000 , ,12340000" names two banks. A country alone is no
    // criterion, so the last two rows find nothing.
    const struct {
        const char* country;
        const char* bankCode;
        const char* userId;
        const char* list;
        const char* pattern;
        std::vector<std::string> found;
    } cases[] = {
        {"0280", "12345678", "", "", "", {"12345678"}},
        {"280", "12345678", "user2", "", "", {"12345678"}},
        {"280", "12345678", "user1", "", "", {}},
        {"040", "12340000", "", "", "", {"12340000"}},
        // Pattern and list look at the bank code only.
        {"999", "", "nobody", "", "1234*", {"12345678", "12340000"}},
        {"", "", "", " 12030000 , ,12340000", "", {"12030000", "12340000"}},
        {"280", "12030000", "", "12345678", "", {"12030000", "12345678"}},
        {"", "", "", "", "", {}},
        {"280", "", "", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.country) + "/" + c.bankCode + "/" + c.list + "/" + c.pattern);
        // Several rows expect the same count, so a "Matching accounts: 1" left over from an
        // earlier row would hide a missing line. It has to come before makeBox, which passes the
        // current logger on.
        newTrace();
        auto box = makeBox();
        const std::vector<BankingAccount> found =
            box->getBankAccounts(c.country, c.bankCode, c.userId, c.list, c.pattern);
        EXPECT_EQ(bankCodesOf(found), c.found);
        EXPECT_TRUE(traced("Matching accounts: " + std::to_string(c.found.size())));
    }

    auto box = makeBox();
    const std::vector<BankingAccount> found = box->getBankAccounts("040", "12340000", "", "", "");
    ASSERT_EQ(found.size(), 1u);
    // The search leaves an empty user ID empty, unlike getBankAccounts without arguments. The
    // reference in the trace counts from 1, so record 3 is logged as 3.
    EXPECT_EQ(found[0].getUserId(), "");
    EXPECT_TRUE(traced("Searching for matching bank accounts: (CountryCode=040, "
                       "Bankcode=12340000, UserId=)..."));
    EXPECT_TRUE(traced("Bank account found: CountryCode=040, Bankcode=12340000, UserId=, "
                       "Reference=3"));
}

TEST_F(SecurityBoxBankAccounts, AnAddedAccountIsSelected)
{
    auto box = makeBox();
    // Record 4 cannot be read and so counts as free: the new account goes there and not to the
    // empty place behind it. No user ID is passed, so the placeholder is stored, and the bank code
    // doubles as the bank name.
    box->addBankAccount("280", "50010517", "hbci.example");
    EXPECT_TRUE(traced("Adding bank account(CountryCode=280, bankCode=50010517)..."));
    const BankingAccount stored = box->fake().getBankManager()->getBankingAccount(4);
    EXPECT_EQ(stored.getUserId(), "{EmptyUser}");
    EXPECT_EQ(stored.getBankName(), "50010517");
    EXPECT_EQ(stored.getCommunicationService(), 2);
    EXPECT_EQ(stored.getCommunicationAddress(), "hbci.example");
    EXPECT_EQ(box->getBankAccount(), stored);
    EXPECT_EQ(box->getBankAccount().getBankReference(), 4);
}

TEST_F(SecurityBoxBankAccounts, DeletingAMissingRecordIsNoErrorAndTheSelectedOneIsDeselected)
{
    auto box = makeBox();
    // Position 7 is record 8, which holds nothing, and position 3 is the unreadable record 4.
    // Neither call may throw or disturb the selection of record 1.
    box->deleteBankAccount(7);
    box->deleteBankAccount(3);
    EXPECT_TRUE(traced("Deleting bank account 8..."));
    EXPECT_EQ(box->getBankAccount().getBankCode(), "12030000");

    box->deleteBankAccount(1);
    EXPECT_EQ(box->getBankAccount().getBankCode(), "12030000");
    EXPECT_FALSE(box->fake().medium().entryAt(2).has_value());

    // Position 0 is the selected record 1, so this time the box must fall back to a default
    // account as well as clear the record.
    box->deleteBankAccount(0);
    EXPECT_EQ(box->getBankAccount(), BankingAccount());
    EXPECT_THROW(box->fake().getBankManager()->getBankingAccount(1), BankNotFoundException);
}

TEST_F(SecurityBoxBankAccounts, WritingAnAccountReplacesTheRecordWithItsBankKeys)
{
    // The rows differ in the cipher modulus alone. Exponent and name "CIPH" are passed both times,
    // so an empty modulus by itself decides that no cipher key is stored.
    const struct {
        const char* name;
        ByteArray cipherModulus;
        bool cipherKeyStored;
    } cases[] = {{"with cipher key", ByteArray(128, 0xC2), true},
                 {"without cipher modulus", ByteArray(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newTrace();
        auto box = makeBox();
        // Position 1 overwrites record 2, which held user2, and the box then selects the new
        // account. There is no parameter for the bank name, so the bank code is stored in its
        // place.
        box->writeBankAccount(1, "280", "76050101", "user9", "addr", "SYS9", ByteArray(128, 0xC1),
                              ByteArray(3, 0x01), 3, 4, c.cipherModulus, ByteArray(3, 0x01), 5, 6,
                              "SIGN", "CIPH");
        EXPECT_TRUE(traced("Writing bank account (CountryCode=280, bankCode=76050101) to card "
                           "record 2..."));
        const BankingAccount stored = box->fake().getBankManager()->getBankingAccount(2);
        EXPECT_EQ(stored.getUserId(), "user9");
        EXPECT_EQ(stored.getCustSysId(), "SYS9");
        EXPECT_EQ(stored.getBankName(), "76050101");
        EXPECT_EQ(box->getBankAccount(), stored);
        const ZsTest::FakeBankEntry& written = *box->fake().medium().entryAt(2);
        EXPECT_EQ(written.bankKeys.at(SecurityApi::KeyType::BankSignature).getName(), "SIGN");
        EXPECT_TRUE(written.keyState.isBankSigningKeyValidated());
        // Uses count because at would throw for the missing cipher key. The validated flag must go
        // with the presence of the key.
        EXPECT_EQ(written.bankKeys.count(SecurityApi::KeyType::BankEncryption) != 0,
                  c.cipherKeyStored);
        EXPECT_EQ(written.keyState.isBankCipherKeyValidated(), c.cipherKeyStored);
    }
}

TEST_F(SecurityBoxBankAccounts, ARefusedNewAccountLeavesTheOldOneReadable)
{
    auto box = makeBox();
    // No bank code: the medium refuses the new entry.
    EXPECT_THROW(box->writeBankAccount(1, "280", "", "user9", "addr", "SYS9", ByteArray(128, 0xC1),
                                       ByteArray(3, 0x01), 3, 4, ByteArray(), ByteArray(), 0, 0,
                                       "SIGN", "CIPH"),
                 SecurityApi::ParameterException);
    // After the refusal record 2 must still hold its old account, so a caller who catches the
    // exception has lost nothing. The selection stays on record 1 too.
    const BankingAccount kept = box->fake().getBankManager()->getBankingAccount(2);
    EXPECT_EQ(kept.getBankCode(), "12345678");
    EXPECT_EQ(kept.getUserId(), "user2");
    EXPECT_EQ(box->getBankAccount().getBankCode(), "12030000");
}

} // namespace
