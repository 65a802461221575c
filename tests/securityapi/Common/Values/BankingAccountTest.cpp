/*
 * Checks three value types: a bank account, a key identifier that embeds such an account, and an
 * RSA public key. The account tests fill an object through its setters and read it back through
 * its getters, which shows the cleaning applied to texts on the way in and the limits that raise
 * exceptions. Expected exception texts come from formatMessage with a message id, so a changed
 * wording does not break the tests but a changed id does. The tests share no state.
 */
#include "Common/Values/BankingAccount.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/RsaPublicKey.h"

#include <gtest/gtest.h>

using namespace SecurityApi;

// Index 0 of an empty id list yields an empty text, whereas a list of three ids refuses index 3 in
// a later test. A bank reference that was not set is an error, not a default number.
TEST(BankingAccount, FreshAccountIsEmptyAndHasNoReference)
{
    const BankingAccount account;
    EXPECT_EQ(account.getCountryCode(), "");
    EXPECT_EQ(account.getCommunicationService(), 0);
    EXPECT_EQ(account.getCustomerIdCount(), 0);
    EXPECT_EQ(account.getCustomerId(0), "");
    EXPECT_FALSE(account.isComplete());
    try {
        account.getBankReference();
        FAIL();
    } catch (const ContentException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(25));
    }
}

TEST(BankingAccount, CountryCodeIsTrimmedPaddedAndChecked)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    // Blanks and tabs go first, then short input is filled with zeros on the left: "1" becomes
    // "001" and an empty text becomes "000". Input with a character that is no digit is replaced
    // by "280" instead of being refused.
    const Case cases[] = {{" 280 ", "280"}, {"1", "001"}, {"2a", "280"},
                          {"ABC", "280"},   {"", "000"},  {" \t", "000"}};
    for (const Case& c : cases) {
        BankingAccount account;
        account.setCountryCode(c.given);
        EXPECT_EQ(account.getCountryCode(), c.stored) << '"' << c.given << '"';
    }

    BankingAccount account;
    account.setBankCode("12030000");
    account.setCountryCode("");
    EXPECT_FALSE(account.isComplete()); // "000" counts as not set
    account.setCountryCode("280");
    EXPECT_TRUE(account.isComplete());
    // Too long a code is refused before anything is stored, so the earlier "280" must survive the
    // exception.
    try {
        account.setCountryCode("1234");
        FAIL();
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(496));
    }
    EXPECT_EQ(account.getCountryCode(), "280");
}

TEST(BankingAccount, TextsAreTrimmedOfBlanksAndTabs)
{
    BankingAccount account;
    account.setBankCode(" \t12030000 ");
    // Trimming touches the ends alone; the two blanks inside the name stay.
    account.setBankName(" Bank  A\t");
    account.setUserId("\tuser");
    account.setCustSysId("sys ");
    account.setCommunicationAddress(" https://bank.example/ebics ");
    account.setCommunicationAddressAddOn(" add ");
    EXPECT_EQ(account.setCommunicationService(2).getCommunicationService(), 2);
    EXPECT_EQ(account.getBankCode(), "12030000");
    EXPECT_EQ(account.getBankName(), "Bank  A");
    EXPECT_EQ(account.getUserId(), "user");
    EXPECT_EQ(account.getCustSysId(), "sys");
    EXPECT_EQ(account.getCommunicationAddress(), "https://bank.example/ebics");
    EXPECT_EQ(account.getCommunicationAddressAddOn(), "add");
}

TEST(BankingAccount, AtMostFifteenCustomerIds)
{
    BankingAccount account;
    // A blank id is dropped without an exception while there is still room.
    account.addCustomerId("  ");
    EXPECT_EQ(account.getCustomerIdCount(), 0);
    for (int i = 1; i <= 15; ++i) {
        account.addCustomerId(" id" + std::to_string(i) + " ");
    }
    EXPECT_EQ(account.getCustomerIdCount(), 15);
    EXPECT_EQ(account.getCustomerId(0), "id1");
    EXPECT_EQ(account.getCustomerIds().back(), "id15");
    // On a full list even a blank id raises, so the limit is checked before blank ids are dropped.
    for (const char* extra : {"id16", " "}) {
        try {
            account.addCustomerId(extra);
            FAIL() << extra;
        } catch (const ParameterException& e) {
            EXPECT_EQ(e.getMessage(), formatMessage(134, "15"));
        }
    }
    EXPECT_EQ(account.getCustomerIdCount(), 15);

    BankingAccount three;
    for (const char* id : {"a", "b", "c"}) {
        three.addCustomerId(id);
    }
    EXPECT_EQ(three.getCustomerId(2), "c");
    try {
        three.getCustomerId(3);
        FAIL();
    } catch (const ParameterException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(134, "3"));
    }
}

TEST(BankingAccount, EqualityIgnoresOnlyTheBankReference)
{
    BankingAccount a;
    a.setCountryCode("280");
    a.setBankCode("12030000");
    a.setUserId("user");
    a.addCustomerId("x");
    a.addCustomerId("y");
    a.setBankReference(1);
    BankingAccount b(a);
    b.setBankReference(2);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(b.getBankReference(), 2);

    // The same two ids in another order make the accounts unequal. The bank reference left unset
    // here plays no part in that.
    BankingAccount reordered;
    reordered.setCountryCode("280");
    reordered.setBankCode("12030000");
    reordered.setUserId("user");
    reordered.addCustomerId("y");
    reordered.addCustomerId("x");
    EXPECT_FALSE(a == reordered);

    BankingAccount service(a);
    service.setCommunicationService(2);
    EXPECT_FALSE(a == service);
}

TEST(KeyIdentifier, HoldsACopyOfKeyTypeAndAccount)
{
    BankingAccount account;
    account.setBankCode("12030000");
    // Changing the account afterwards must not reach the identifier, which keeps its own copy.
    auto identifier = KeyIdentifier::create(3, account);
    account.setBankCode("other");
    EXPECT_EQ(identifier->getKeyType(), 3);
    EXPECT_EQ(identifier->getBankingAccount().getBankCode(), "12030000");
    EXPECT_EQ(identifier->getReferenceCount(), 1);
}

TEST(RsaPublicKey, StripsLeadingZerosAndMeasuresTheModulus)
{
    // The modulus has 128 bytes with the top bit of the first one set, so it measures 128 * 8 =
    // 1024 bits. The two zero bytes put in front must not count.
    ByteArray modulus(128, 0x11);
    modulus.at(0) = 0xC3;
    ByteArray padded(modulus);
    padded.padLeft(130, 0x00);
    const RsaPublicKey key(padded, ByteArray::fromHex("00010001"));
    EXPECT_EQ(key.getModulus(), modulus);
    EXPECT_EQ(key.getExponent(), ByteArray::fromHex("010001"));
    EXPECT_EQ(key.getModulusBitLength(), 1024u);

    // A first byte of 0x01 has one significant bit, so the length is 1 + 127 * 8 = 1017.
    modulus.at(0) = 0x01;
    EXPECT_EQ(RsaPublicKey(modulus, ByteArray::fromHex("03")).getModulusBitLength(), 1017u);
    EXPECT_EQ(RsaPublicKey().getModulusBitLength(), 0u);
    EXPECT_TRUE(RsaPublicKey().getModulus().empty());
}
