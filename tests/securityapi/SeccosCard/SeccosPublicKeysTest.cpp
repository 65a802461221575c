/*
 * These tests run the public key store and the certificate manager against a simulated card and
 * compare what they return or throw with known keys, certificates and messages. Each test first
 * calls the fixture's start, which builds the card image with one bank entry in record 1, verifies
 * the card PIN and clears the command log. The stores then work on that card through a raw
 * pointer. Card holder keys combine a modulus and exponent from a key file with a number and
 * version from the bank entry, while bank keys are held in the store object alone. Several tests
 * overwrite a file on the running card to feed in malformed headers.
 */
#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCertificateManager.h"
#include "SeccosCard/SeccosPublicKeyStore.h"

#include "support/ExceptionMessage.h"

#include "SeccosCardTestBase.h"

#include <functional>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// File identifiers under kDfSig that the tests overwrite. Reads with key type 0 go to these two,
// so replacing their content is enough to reach the header checks.
constexpr uint16_t kAutKey = 0x0E02;
constexpr uint16_t kAutCertificate = 0xC500;

// A bank entry in record 1 whose user keys are AUT 7/1, KE 8/2, DS 9/3.
CardSim::Bytes entryWithKeys()
{
    // The value under CA is read in groups of three digits, number then version: 007 001, 008 002,
    // 009 003. The tests expect exactly these pairs back from getKey.
    return hex(
        tlv("F0",
            tlv("C0", text("002")) +
                tlv("E1", tlv("C2", text("280")) + tlv("C3", text("10020030")) + tlv("C5", "01")) +
                tlv("E2", tlv("C6", "02") + tlv("C7", text("hbci.bank.de"))) +
                tlv("E3", tlv("C8", text("USER1")) + tlv("CA", text("007001008002009003")))));
}

// The reference 1 matches the record number under which start stores the entry. Without it the
// account still names the bank and user, but the number and version of a user key can't be looked
// up.
BankingAccount entryAccount(bool withReference = true)
{
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("10020030");
    account.setUserId("USER1");
    if (withReference) {
        account.setBankReference(1);
    }
    return account;
}

// The total is the size of the whole file, header included, so filled("308201F4", 600) gives 4
// header bytes and 596 bytes of 0x5A. A total below the header's size would cut the header.
CardSim::Bytes filled(const std::string& headerHex, size_t total)
{
    CardSim::Bytes bytes = hex(headerHex);
    bytes.resize(total, 0x5A);
    return bytes;
}

class SeccosPublicKeysTest : public SeccosCardTest {
protected:
    // Options are taken by value because the notepad content is replaced here, whatever the caller
    // set. The PIN answer has to be in place before verify asks for it, and the log is cleared
    // last so that tests see just the commands they cause.
    void start(Image::Options options)
    {
        options.notepadContent = {{1, entryWithKeys()}};
        medium = startOn(options);
        host.answerPin("card1234");
        medium->verify();
        card->clearLog();
    }

    std::unique_ptr<SeccosCard> medium;
};

} // namespace

TEST_F(SeccosPublicKeysTest, CardHolderKeysComeFromTheirFilesAndTheEntry)
{
    // For a card without a KE key the modulus expected is that of the AUT key, yet number and
    // version stay 8/2, because they come from the entry and not from the key file.
    const struct {
        const char* name;
        bool keyExchangeKey;
        int32_t keyType;
        const TestRsaKey* key;
        uint16_t number;
        uint16_t version;
    } cases[] = {
        {"AUT", true, 0, Image::keys().aut, 7, 1},
        {"KE", true, 3, Image::keys().ke, 8, 2},
        {"KE without KE key", false, 3, Image::keys().aut, 8, 2},
        {"DS", true, 6, Image::keys().ds, 9, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Image::Options options;
        options.keyExchangeKey = k.keyExchangeKey;
        start(options);
        // A new store for each card keeps a key read from the previous image from answering for
        // this one.
        SeccosPublicKeyStore store(medium.get());
        const auto id = KeyIdentifier::create(k.keyType, entryAccount());
        const PublicKeyRSA key = store.getKey(*id);
        EXPECT_EQ(key.getModulus(), k.key->publicKey.getModulus());
        EXPECT_EQ(key.getExponent(), ByteArray::fromHex("010001"));
        EXPECT_EQ(key.getKeyNumber(), k.number);
        EXPECT_EQ(key.getKeyVersion(), k.version);
        EXPECT_EQ(store.getRsaPublicKey(*id).getModulus(), k.key->publicKey.getModulus());
        rig.remove();
    }
}

TEST_F(SeccosPublicKeysTest, KeyFileDefectsAreRefused)
{
    // A well-formed file is 81 82, a two-byte length, the modulus, then 82 82, a two-byte length
    // and the exponent. In 81 82 00 04 88 99 AA BB 83 82 00 03 the modulus takes the four bytes
    // after the length, so the parser meets 83 where it needs 82. A wrong tag and a zero length
    // give different messages.
    const struct {
        const char* name;
        CardSim::Bytes content;
        MessageId message;
    } cases[] = {
        {"81 81", filled("81810080", 140), MessageId::StructureKeyFileInconsistent},
        {"modulus of length 0", filled("81820000", 12), MessageId::InvalidLengthKeyFile},
        {"exponent tag 83", filled("818200048899AABB83820003", 20),
         MessageId::StructureKeyFileInconsistent},
        {"exponent of length 0", filled("818200048899AABB82820000", 20),
         MessageId::InvalidLengthKeyFile},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        start({});
        card->addTransparentFile(Image::kDfSig, kAutKey, 0, k.content);
        SeccosPublicKeyStore store(medium.get());
        // Both kinds of defect throw ContentException, so the message has to be compared to tell
        // which check refused the file.
        EXPECT_EQ(messageOf<ContentException>(
                      [&] { store.getRsaPublicKey(*KeyIdentifier::create(0, entryAccount())); }),
                  formatMessage(k.message));
        rig.remove();
    }
}

TEST_F(SeccosPublicKeysTest, BankKeysLiveInTheStoreOnly)
{
    start({});
    SeccosPublicKeyStore store(medium.get());
    // Type 1 names a bank key and type 0 a user key of the same account, so the two differ only in
    // how the store has to treat them.
    const auto signing = KeyIdentifier::create(1, entryAccount());
    const auto user = KeyIdentifier::create(0, entryAccount());
    EXPECT_FALSE(store.hasBankKey(*signing));
    EXPECT_FALSE(store.isBankKeyStorePersistent(*signing));
    EXPECT_EQ(messageOf<BankKeysNotFoundException>([&] { store.getKey(*signing); }),
              formatMessage(MessageId::BankKeysMissing));
    store.setKey(*signing, PublicKeyRSA(ByteArray(128, 0x11), ByteArray::fromHex("03"), 5, 1, ""));
    // Setting a second key under the same identifier replaces the first: the reads below expect
    // modulus bytes 0x22 and number 6, not 0x11 and 5.
    store.setKey(*signing, PublicKeyRSA(ByteArray(128, 0x22), ByteArray::fromHex("03"), 6, 2, ""));
    EXPECT_EQ(store.getKey(*signing).getModulus(), ByteArray(128, 0x22));
    EXPECT_EQ(store.getKeyInfo(*signing).getKeyNumber(), 6);
    EXPECT_EQ(store.getRsaPublicKey(*signing).getExponent(), ByteArray::fromHex("03"));
    EXPECT_TRUE(card->log().empty()); // bank keys never touch the card
    // In the setKey case the argument store.getKey(*signing) succeeds, since a bank key was set
    // above. The exception can therefore only come from setKey refusing the user key.
    const struct {
        const char* name;
        std::function<void()> call;
        MessageId message;
    } refused[] = {
        {"hasBankKey of a user key", [&] { store.hasBankKey(*user); },
         MessageId::OnlyPublicBankKeysCanRetrieved},
        {"setKey of a user key", [&] { store.setKey(*user, store.getKey(*signing)); },
         MessageId::OnlyPublicBankKeysCanAdded},
        {"getKey of type 4", [&] { store.getKey(*KeyIdentifier::create(4, entryAccount())); },
         MessageId::InvalidKeyTypePassed},
        {"key info of type 5", [&] { store.getKeyInfo(*KeyIdentifier::create(5, entryAccount())); },
         MessageId::InvalidKeyTypePassed},
    };
    for (const auto& k : refused) {
        EXPECT_EQ(messageOf<ParameterException>(k.call), formatMessage(k.message)) << k.name;
    }
}

// The key file needs no bank entry; the key's number and version do.
TEST_F(SeccosPublicKeysTest, CardHolderKeyOfAnAccountWithoutReference)
{
    start({});
    SeccosPublicKeyStore store(medium.get());
    const auto id = KeyIdentifier::create(0, entryAccount(false));
    EXPECT_EQ(store.getRsaPublicKey(*id).getModulus(), Image::keys().aut->publicKey.getModulus());
    EXPECT_EQ(messageOf<ContentException>([&] { store.getKey(*id); }),
              formatMessage(MessageId::BankReferenceNotSet));
}

TEST_F(SeccosPublicKeysTest, CertificatesAreReadToTheLengthTheirHeaderGives)
{
    start({});
    SeccosCertificateManager manager(medium.get());
    const auto aut = KeyIdentifier::create(0, entryAccount());
    const Certificate read = manager.readCertificate(*aut);
    EXPECT_EQ(read.getData(), Image::certificateOf(*Image::keys().aut));
    EXPECT_EQ(read.getType(), "X.509-Zertifikat");
    EXPECT_EQ(manager.readCertificate(*KeyIdentifier::create(3, entryAccount())).getData(),
              Image::certificateOf(*Image::keys().ke));

    // The length expected is the header's value plus its own 4 bytes: 0x01F4 is 500, giving 504
    // out of a 600-byte file, so the filler behind it must stay unread. For FF FC the sum is 65532
    // + 4 = 65536, whose low 16 bits are 0; FF FE gives 65538 and 2, FF FF gives 65539 and 3.
    const struct {
        const char* name;
        CardSim::Bytes content;
        int32_t length; // 0: refused with `message`
        std::string message;
    } cases[] = {
        {"30 82 01 F4", filled("308201F4", 600), 504, ""},
        {"30 82 00 00", filled("30820000", 16), 0, formatMessage(MessageId::LengthCertificate0)},
        {"31 82", filled("31820100", 300), 0,
         formatMessage(MessageId::Missing0x300x82BeginningCertificate)},
        // A length beyond 16 bits is never cut down to a short certificate;
        // the refusal names the bytes the 16-bit read gave.
        {"30 82 FF FC", filled("3082FFFC", 300), 0,
         formatMessage(MessageId::InvalidCertificateLengthLengthFileActualLength, "65536", "0")},
        {"30 82 FF FE", filled("3082FFFE", 300), 0,
         formatMessage(MessageId::InvalidCertificateLengthLengthFileActualLength, "65538", "2")},
        {"30 82 FF FF", filled("3082FFFF", 300), 0,
         formatMessage(MessageId::InvalidCertificateLengthLengthFileActualLength, "65539", "3")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The file changes under one and the same manager, so a length kept from an earlier read
        // would fail the next case.
        card->addTransparentFile(Image::kDfSig, kAutCertificate, 0, k.content);
        if (k.length != 0) {
            EXPECT_EQ(manager.getCertificateLength(0), k.length);
            EXPECT_EQ(manager.readCertificate(*aut).getData().size(), uint32_t(k.length));
        } else {
            EXPECT_EQ(
                messageOf<CertificateNotFoundException>([&] { manager.readCertificate(*aut); }),
                k.message);
        }
    }
    // A file shorter than its header says fails as the card's read does.
    card->addTransparentFile(Image::kDfSig, kAutCertificate, 0, filled("30820100", 100));
    // The header asks for 256 + 4 = 260 bytes and the file has 100. The status word is checked
    // inside the callback; the message itself only has to be non-empty, which also shows that the
    // exception was thrown.
    EXPECT_EQ(messageOf<CardCommandException>([&] { manager.readCertificate(*aut); },
                                              [](const CardCommandException& e) {
                                                  EXPECT_EQ(e.getCardResponse().getStatusWord(),
                                                            0x6282);
                                              })
                  .empty(),
              false);
    EXPECT_EQ(messageOf<NotSupportedException>([&] {
                  manager.changeCertificate(*aut, Certificate("X.509-Zertifikat", ByteArray()));
              }),
              formatMessage(MessageId::ChangingCertificatesNotSupported));
}
