/*
 * Checks how BankManager reads, finds, adds, updates and deletes bank entries, using a fake medium
 * whose positions the tests fill directly. Entries placed with putEntry skip the checks of
 * addBank, so invalid and missing positions can be set up for the reading and searching code.
 * Expected errors are compared by class and full message, because a missing bank, a refused entry
 * and a storage failure must stay distinguishable.
 */
#include "Common/Media/BankManager.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyInfo.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMedia.h"
#include "support/ScriptedCallbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

BankingAccount bank(const char* country, const char* bankCode, const char* user,
                    uint8_t service = 2)
{
    BankingAccount account;
    account.setCountryCode(country);
    account.setBankCode(bankCode);
    account.setUserId(user);
    account.setCommunicationService(service);
    return account;
}

class BankManagerTest : public ::testing::Test {
protected:
    BankManagerTest() : factory(FakeMediaFactory::create(host.container())) {}

    FakeMedia& medium() { return factory->medium(); }
    BankManager& banks() { return *factory->getBankManager(); }

    // Must stand before factory: members are built in this order and destroyed in reverse, and the
    // factory is created from this object's container.
    ScriptedCallbacks host;
    HeapObjectPtr<FakeMediaFactory> factory;
};

} // namespace

TEST_F(BankManagerTest, EntriesAreCheckedWhenRead)
{
    medium().putEntry(1, bank("280", "12030000", ""));
    medium().putEntry(2, bank("280", "", "user"));
    medium().putEntry(3, bank("000", "12030000", "user"));
    const BankingAccount first = banks().getBankingAccount(1);
    // An empty user id does not make the entry invalid; it is read back as this fixed text.
    EXPECT_EQ(first.getUserId(), "{EmptyUser}");
    // The reference of an entry that was read is its position on the medium.
    EXPECT_EQ(first.getBankReference(), 1);
    for (const int32_t position : {2, 3, 4}) { // no bank code, country "000", empty
        EXPECT_EQ(messageOf<BankNotFoundException>([&] { banks().getBankingAccount(position); }),
                  formatMessage(8))
            << position;
    }
}

TEST_F(BankManagerTest, FindBankTakesTheFirstMatchAndSkipsBadPositions)
{
    medium().putEntry(1, bank("280", "", "user"));          // invalid
    medium().putEntry(3, bank("280", "12030000", "alice")); // position 2 is empty
    medium().putEntry(4, bank("280", "12030000", "bob", 3));
    // Differs from the other bank codes only by a leading zero, to show that codes are compared as
    // text and not as numbers.
    medium().putEntry(5, bank("280", "012030000", "carol"));

    // Positions 1 and 2 are passed over without an error, and the result still carries the real
    // position 3.
    EXPECT_EQ(banks().findBank("280", "12030000", "alice", 2).getBankReference(), 3);
    // An empty user id matches every user of the bank; 255 any service.
    EXPECT_EQ(banks().findBank("280", "12030000", "", 255).getBankReference(), 3);
    EXPECT_EQ(banks().findBank("280", "12030000", "bob", 255).getBankReference(), 4);
    // Alice at position 3 has service 2, so asking for service 3 moves on to bob.
    EXPECT_EQ(banks().findBank("280", "12030000", "", 3).getBankReference(), 4);
    // "280" and "0280" are the same country; bank codes compare exactly.
    EXPECT_EQ(banks().findBank("0280", "12030000", "bob", 3).getBankReference(), 4);
    EXPECT_EQ(banks().findBank("280", "012030000", "", 255).getBankReference(), 5);
    // Each search misses by one value: bob has service 3 and not 2, no entry has user dave or
    // country 276, and the last code lacks its first digit.
    for (const auto& [country, code, user, service] :
         {std::tuple{"280", "12030000", "bob", 2}, std::tuple{"280", "12030000", "dave", 255},
          std::tuple{"276", "12030000", "", 255}, std::tuple{"280", "2030000", "", 255}}) {
        EXPECT_EQ(messageOf<BankNotFoundException>([&] {
                      banks().findBank(country, code, user, static_cast<uint8_t>(service));
                  }),
                  formatMessage(19));
    }
}

TEST_F(BankManagerTest, FindBankMatchesEntriesWithoutUserByTheEmptyUserText)
{
    medium().putEntry(2, bank("280", "12030000", ""));
    // The placeholder text works as a search value too, so a user id taken from an entry that was
    // read finds that entry again.
    EXPECT_EQ(banks().findBank("280", "12030000", "{EmptyUser}", 255).getBankReference(), 2);
}

TEST_F(BankManagerTest, BankReferenceIgnoresTheGivenReference)
{
    medium().putEntry(2, bank("280", "12030000", "alice"));
    medium().putEntry(4, bank("280", "12030000", "bob"));
    BankingAccount wanted = bank("280", "12030000", "bob");
    // Reference 1 points to an empty position; the answer 4 can only come from comparing country,
    // code, user and service.
    wanted.setBankReference(1);
    EXPECT_EQ(banks().getBankReference(wanted), 4);
    EXPECT_EQ(
        messageOf<BankNotFoundException>([&] { banks().getBankReference(bank("280", "1", "x")); }),
        formatMessage(19));
}

TEST_F(BankManagerTest, InvalidEntriesAreNeitherAddedNorUpdated)
{
    BankingAccount valid = bank("280", "12030000", "alice");
    BankingAccount invalid = bank("280", "", "bob");
    EXPECT_EQ(messageOf<ParameterException>([&] { banks().addBank(invalid); }), formatMessage(8));
    banks().addBank(valid);
    // A count of 1 shows that the refused entry took no position.
    EXPECT_EQ(banks().getUsedBankCount(), 1);

    // Read back from the medium so that the account carries the reference of its stored entry.
    BankingAccount stored = banks().getBankingAccount(1);
    EXPECT_EQ(messageOf<ParameterException>([&] { banks().updateBank(invalid, invalid); }),
              formatMessage(332)); // the old entry is checked first
    // The old entry is valid now, so the check reaches the new one and gives a different message.
    EXPECT_EQ(messageOf<ParameterException>([&] { banks().updateBank(stored, invalid); }),
              formatMessage(323));
    // Neither refused update may have changed the stored entry.
    EXPECT_EQ(banks().getBankingAccount(1), valid);

    BankingAccount renamed = stored;
    renamed.setBankName("Bank A");
    banks().updateBank(stored, renamed);
    EXPECT_EQ(banks().getBankingAccount(1).getBankName(), "Bank A");
    // The renamed copy still identifies the entry, since the update stored exactly these values.
    banks().deleteBank(renamed);
    EXPECT_EQ(banks().getUsedBankCount(), 0);
}

TEST_F(BankManagerTest, StorageFailuresPassThroughUnchanged)
{
    medium().putEntry(1, bank("280", "12030000", "alice"));
    // The entry being added is valid, so the error can come only from the storage. It must arrive
    // with its own class and text, not turned into a bank error.
    factory->bankManager().failNext([] { throw SimpleException("disk full", 1, "test"); });
    BankingAccount refused = bank("280", "1", "x");
    EXPECT_EQ(messageOf<SimpleException>([&] { banks().addBank(refused); }), "disk full");
    EXPECT_EQ(banks().getUsedBankCount(), 1);
    // A failing read is not a missing bank: the search does not skip it.
    factory->bankManager().failNext([] { throw SimpleException("read error", 1, "test"); });
    // If the search treated this like an empty position, the caller would get "bank not found" for
    // a bank that is stored.
    EXPECT_THROW(banks().findBank("280", "12030000", "", 255), SimpleException);
}

TEST_F(BankManagerTest, SeccosOnlyOperationsAreRefused)
{
    medium().putEntry(1, bank("280", "12030000", "alice"));
    // A valid stored account, so the refusals below cannot be blamed on a bad entry.
    const BankingAccount account = banks().getBankingAccount(1);
    const HashValueInfo info(ByteArray::fromHex("AA"), 1, 1, 1);
    struct Case {
        std::function<void()> call;
        int32_t message;
    };
    const Case cases[] = {
        {[&] { banks().getHashValueInfo(account); }, 218},
        {[&] { banks().updateHashValueInfo(account, info); }, 515},
        {[&] { banks().updateInfoUserKey(account, KeyInfo(1, 2), KeyInfo(1, 3), KeyInfo(1, 6)); },
         516},
        {[&] { banks().updateInfoUserKeyToRDH5(account); }, 517},
    };
    // Each operation has its own message number, so a refusal that reports the wrong operation
    // fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf<NotSupportedException>(c.call), formatMessage(c.message));
    }
}
