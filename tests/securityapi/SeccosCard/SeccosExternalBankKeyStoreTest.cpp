/*
 * Checks the bank key store that keeps keys outside the card and files them under account and key
 * type. The store asks the medium for its id, so the medium must have been started before a key is
 * added. Keys here are filler bytes that tell one entry from another, and refusals are compared by
 * exception type and message.
 */
#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosExternalMemoryBankKeyStore.h"

#include "support/ExceptionMessage.h"

#include "SeccosCardTestBase.h"

using namespace SecurityApi;
using namespace ZsTest;

namespace {

BankingAccount access(const std::string& userId)
{
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("500105");
    account.setUserId(userId);
    return account;
}

// The fill byte identifies the key when its modulus is read back; it is no usable RSA modulus. The
// key number stays 1 and the version varies.
PublicKeyRSA keyOf(unsigned char fill, uint16_t version)
{
    return PublicKeyRSA(ByteArray(128, fill), ByteArray::fromHex("010001"), 1, version, "bank");
}

} // namespace

TEST_F(SeccosCardTest, BankKeysAreKeptPerAccessKeyTypeAndCard)
{
    auto medium = startOn();
    // The store receives a plain pointer, so the medium has to outlive it.
    SeccosExternalMemoryBankKeyStore store(medium.get());
    EXPECT_FALSE(store.isPersistent());
    const auto signing = KeyIdentifier::create(1, access("USER1"));
    const auto cipher = KeyIdentifier::create(2, access("USER1"));
    const auto otherUser = KeyIdentifier::create(1, access("USER2"));
    store.addBankKey(*signing, keyOf(0x11, 1));
    store.addBankKey(*cipher, keyOf(0x22, 1));
    EXPECT_EQ(store.getBankKey(*signing).getModulus(), ByteArray(128, 0x11));
    EXPECT_EQ(store.getBankKey(*cipher).getModulus(), ByteArray(128, 0x22));
    // Adding under an identifier already in use replaces the key: 0x11 gives way to 0x33, while
    // the cipher key of the same user keeps 0x22.
    store.addBankKey(*signing, keyOf(0x33, 2));
    EXPECT_EQ(store.getBankKey(*signing).getModulus(), ByteArray(128, 0x33));
    EXPECT_EQ(store.getBankKey(*cipher).getModulus(), ByteArray(128, 0x22));
    EXPECT_FALSE(store.hasBankKey(*otherUser));
    EXPECT_EQ(messageOf<BankKeysNotFoundException>([&] { store.getBankKey(*otherUser); }),
              formatMessage(MessageId::BankKeysMissing));

    // The types 0, 3 and 6 are user keys. Reading and asking share one message, adding has
    // another.
    const struct {
        const char* name;
        std::function<void()> call;
        MessageId message;
    } refused[] = {
        {"get a user key", [&] { store.getBankKey(*KeyIdentifier::create(0, access("USER1"))); },
         MessageId::OnlyPublicBankKeysCanRetrieved},
        {"ask for a user key",
         [&] { store.hasBankKey(*KeyIdentifier::create(3, access("USER1"))); },
         MessageId::OnlyPublicBankKeysCanRetrieved},
        {"add a user key",
         [&] { store.addBankKey(*KeyIdentifier::create(6, access("USER1")), keyOf(0x44, 1)); },
         MessageId::OnlyPublicBankKeysCanAdded},
    };
    for (const auto& k : refused) {
        EXPECT_EQ(messageOf<ParameterException>(k.call), formatMessage(k.message)) << k.name;
    }
    // The refused calls, one of them an add for the same user, must leave the stored key as it
    // was.
    EXPECT_EQ(store.getBankKey(*signing).getModulus(), ByteArray(128, 0x33));
}

TEST_F(SeccosCardTest, BankKeysNeedTheMediumId)
{
    // Created but never started, so no medium id is known and the add must fail instead of filing
    // the key without one.
    auto medium = makeCard();
    SeccosExternalMemoryBankKeyStore store(medium.get());
    EXPECT_EQ(messageOf<SequenceException>([&] {
                  store.addBankKey(*KeyIdentifier::create(1, access("USER1")), keyOf(0x11, 1));
              }),
              formatMessage(MessageId::MediumIdNotReadYet));
}
