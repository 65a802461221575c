/*
 * Checks the medium itself: opening a key file with its password, creating one, changing the
 * password and writing back without destroying someone else's data. Each test owns a temporary
 * directory and a scripted host whose answers must be queued before the call that asks for them.
 * The host also records its requests, so the tests can prove that a question was or was not put.
 * Results are checked from outside the open medium, by starting a second one on the same path, by
 * parsing the raw bytes, or by recomputing MAC and encryption with the openssl command. The final
 * parameterised test drives a created file through its companion objects as well.
 */
#include "RdhCompanionFixture.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Files/DiskFile.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/MediaCodes.h"
#include "Rdh10Disk/Rdh10Disk.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh2Disk/Rdh2Disk.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/RdhKeyFileMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;
using ZsTest::RdhKind;

namespace {

std::string readBytes(const std::filesystem::path& path)
{
    return ZsTest::readTestFile(path);
}

// The temporary stream is closed at the end of the statement, so the bytes can be read back by the
// next line. Existing content is cut off first, and an empty string leaves an empty file.
void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ByteArray bytesOf(const std::filesystem::path& path)
{
    return ByteArray(readBytes(path));
}

// The "SE" elements inside the bank accesses of a file, in file order.
std::vector<RdhTlvCodec::Element> keyEntriesOf(const ByteArray& file)
{
    // Entries come out access by access and, within an access, in stored order. Callers rely on
    // this when they compare entries by index or take entry 0 as the signing key.
    std::vector<RdhTlvCodec::Element> entries;
    for (const auto& access : RdhTlvCodec::findAll(file, RdhTlvCodec::bankConnectionTag())) {
        for (auto& entry : RdhTlvCodec::findAll(access.value, RdhTlvCodec::keyEntryTag())) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

// Bank accesses and bank keys of an open medium of either variant.
size_t connectionCount(AbstractRdhDisk& medium)
{
    // The pointer cast yields null for a medium that is not RDH10. The reference cast below throws
    // std::bad_cast if it is not an Rdh2Disk either, so an unexpected type cannot be counted as
    // zero.
    if (auto* rdh10 = dynamic_cast<Rdh10Disk*>(&medium)) {
        return rdh10->getBankConnections().count();
    }
    return dynamic_cast<Rdh2Disk&>(medium).getBankConnections().count();
}

size_t bankKeyCount(AbstractRdhDisk& medium)
{
    if (auto* rdh10 = dynamic_cast<Rdh10Disk*>(&medium)) {
        return rdh10->getBankKeys().count();
    }
    return dynamic_cast<Rdh2Disk&>(medium).getBankKeys().count();
}

// Reads the key of the first access, so the medium must be started and its file must contain at
// least one access.
RsaPrivateKey userSigningKey(AbstractRdhDisk& medium)
{
    if (auto* rdh10 = dynamic_cast<Rdh10Disk*>(&medium)) {
        return rdh10->getBankConnections().at(0).getSigningKey().getPrivateKey();
    }
    return dynamic_cast<Rdh2Disk&>(medium)
        .getBankConnections()
        .at(0)
        .getSigningKey()
        .getPrivateKey();
}

// Salt and iteration count of a key file of the variant.
struct HeaderFields {
    ByteArray salt;
    uint32_t count;
};

// Takes the fields straight from the file, without a password or a medium. split() fills the
// header passed to it; the parts it returns are not needed here.
HeaderFields headerOf(RdhKind kind, const std::filesystem::path& path)
{
    const ByteArray file = bytesOf(path);
    if (kind == RdhKind::Rdh10) {
        Rdh10DiskFileHeader header;
        (void)RdhDiskFileLayout::split(file, header);
        return {header.getSalt(), header.getIterationCount()};
    }
    Rdh2DiskFileHeader header;
    (void)RdhDiskFileLayout::split(file, header);
    return {header.getSalt(), header.getIterationCount()};
}

// Holds the directory and the host shared by the media of one test. gtest builds a new fixture
// object for each test, so the fixed name user.key does not collide and no queued answer carries
// over.
class RdhDiskMediumTest : public testing::TestWithParam<RdhKind> {
protected:
    std::filesystem::path path() const { return dir_.path() / "user.key"; }

    // The returned record keeps the keys and the salt that went into the file, which lets a test
    // compare decoded values with the originals.
    ZsTest::RdhKeyFile writeFile(const std::string& password = "secret.word")
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = GetParam();
        options.password = password;
        return ZsTest::writeRdhKeyFile(path(), options);
    }

    // Each call makes a separate, unstarted medium on the same path. A second one knows only what
    // is in the file, which is how the tests check that something was really written.
    std::unique_ptr<AbstractRdhDisk> medium(bool relaxed = false)
    {
        return ZsTest::makeRdhMedium(GetParam(), path(), host_.container(), relaxed);
    }

    // Queues the password first, because start() takes it from the host.
    std::unique_ptr<AbstractRdhDisk> started(const std::string& password)
    {
        auto opened = medium();
        host_.answerPin(password);
        opened->start();
        return opened;
    }

    std::string idName() const
    {
        return GetParam() == RdhKind::Rdh10 ? "Rdh10 Disk File::" : "Rdh2 Disk File::";
    }

    bool isRdh10() const { return GetParam() == RdhKind::Rdh10; }

    // The name is passed to openssl as it stands, so it has to be a digest name that openssl
    // accepts.
    std::string digest() const { return GetParam() == RdhKind::Rdh10 ? "SHA256" : "SHA1"; }

    // The MAC is as long as the digest output: 32 bytes for SHA256 and 20 for SHA1.
    uint32_t macLength() const { return GetParam() == RdhKind::Rdh10 ? 32 : 20; }

    ZsTest::TempDir dir_;
    ZsTest::ScriptedCallbacks host_;
};

TEST_P(RdhDiskMediumTest, OpensAFileWithItsPasswordAndDecodesItsRecords)
{
    const ZsTest::RdhKeyFile file = writeFile();
    auto opened = started("secret.word");
    EXPECT_TRUE(opened->isStarted());
    EXPECT_EQ(opened->getMediaId().toStdString(), idName() + path().string());
    EXPECT_EQ(opened->getFileName(), path().string());
    // Exactly one question, for the current password; asking twice or asking for a new one would
    // change the vector.
    EXPECT_EQ(host_.pinRequests(), std::vector<int32_t>{PinRequest::CurrentPin});
    EXPECT_EQ(host_.statuses(),
              (std::vector<int32_t>{MediaStatus::VerifyBegin, MediaStatus::VerifyEnd}));
    EXPECT_EQ(connectionCount(*opened), 1u);
    EXPECT_EQ(bankKeyCount(*opened), 2u);
    EXPECT_EQ(userSigningKey(*opened), file.userSigningKey->privateKey);
    EXPECT_EQ(opened->getMediaType(), GetParam() == RdhKind::Rdh10 ? 14 : 7);
}

TEST_P(RdhDiskMediumTest, AWrongPasswordFailsAndTheRightOneWorksNext)
{
    writeFile();
    auto opened = medium();
    host_.answerPin("wrong.word");
    int32_t tries = 0;
    // The second lambda receives the caught exception, so the remaining tries can be checked after
    // the call.
    EXPECT_EQ(messageOf<VerificationException>(
                  [&] { opened->start(); },
                  [&](const VerificationException& e) { tries = e.getRemainingTries(); }),
              formatMessage(MessageId::DiskMacInvalid));
    EXPECT_EQ(tries, 255);
    EXPECT_FALSE(opened->isStarted());

    // The same object is used again: a failed start must leave it in a condition from which the
    // right password still works.
    host_.answerPin("secret.word");
    opened->start();
    EXPECT_EQ(connectionCount(*opened), 1u);
    // A repeated start is refused, and the count of one access afterwards shows that the records
    // were not read in a second time.
    EXPECT_EQ(messageOf<InitMediaException>([&] { opened->start(); }),
              formatMessage(MessageId::MediumAlreadyStarted));
    EXPECT_EQ(host_.pendingPinAnswers(), 0u);
    EXPECT_EQ(connectionCount(*opened), 1u);
}

TEST_P(RdhDiskMediumTest, AnOpenFileChecksThePasswordItIsGiven)
{
    const ZsTest::RdhKeyFile file = writeFile();
    auto opened = started("secret.word");
    // Verification on a started medium must test the password it is given, although the keys for
    // the file are already at hand.
    host_.answerPin("wrong.word");
    EXPECT_EQ(messageOf<VerificationException>([&] { opened->verifyMediaPassword(0); }),
              formatMessage(MessageId::DiskMacInvalid));
    // The wrong password changed nothing: the file is still written under
    // the keys of the right one.
    opened->writeFile();
    host_.answerPin("secret.word");
    opened->verifyMediaPassword(0);
    EXPECT_EQ(host_.pendingPinAnswers(), 0u);
    // A fresh medium opens the rewritten file with the right password, which it could not do had
    // the wrong one replaced the keys.
    auto again = started("secret.word");
    EXPECT_EQ(userSigningKey(*again), file.userSigningKey->privateKey);
}

TEST_P(RdhDiskMediumTest, NewPasswordsFollowTheRuleOfTheMedium)
{
    enum Outcome { Accepted, BreaksRule, BadLength };
    // The strict rule asks for more than letters and digits: "abcd1234" fails where "abcd.234"
    // passes. Length is a separate check, so "ab.cd" with 5 characters fails despite its dot. The
    // upper limit lies between 255 and 256. A relaxed medium takes "abcd" without a special
    // character but still refuses 3 characters.
    const struct {
        bool relaxed;
        std::string password;
        Outcome outcome;
    } cases[] = {
        {false, "abcd1234", BreaksRule},
        {false, "abcd.234", Accepted},
        {false, "abcd=234", Accepted},
        {false, "abcd\"234", Accepted},
        {false, "ab.cd", BadLength},
        {false, std::string(255, '.'), Accepted},
        {false, std::string(256, '.'), BadLength},
        {true, "abcd", Accepted},
        {true, "abc", BadLength},
    };
    int row = 0;
    for (const auto& c : cases) {
        // Every row gets its own name, new0 to new8, because a file left by an accepted row would
        // stand in the way of the next one.
        const std::filesystem::path fresh = dir_.path() / ("new" + std::to_string(row++));
        auto created = ZsTest::makeRdhMedium(GetParam(), fresh, host_.container(), c.relaxed);
        host_.answerPin(c.password);
        switch (c.outcome) {
        case Accepted:
            EXPECT_NO_THROW(created->create()) << c.password;
            EXPECT_TRUE(std::filesystem::exists(fresh)) << c.password;
            break;
        case BreaksRule:
            EXPECT_THROW(created->create(), PasswordInvalidException) << c.password;
            // A refused password must not leave a file behind, not even an empty one.
            EXPECT_FALSE(std::filesystem::exists(fresh)) << c.password;
            break;
        case BadLength:
            EXPECT_EQ(messageOf<PasswordLengthException>([&] { created->create(); }),
                      formatMessage(MessageId::InvalidPinLength))
                << c.password;
            break;
        }
    }
    // Each row consumed its one answer, so no leftover password slipped into a later row.
    EXPECT_EQ(host_.pendingPinAnswers(), 0u);
}

TEST_P(RdhDiskMediumTest, TheMinimumLengthAlsoHoldsForOpening)
{
    writeFile("ab.cd");
    auto strict = medium(false);
    host_.answerPin("ab.cd");
    // The password is the right one for this file, so the refusal comes from its length alone. The
    // relaxed medium opens the same file with it.
    EXPECT_EQ(messageOf<PasswordLengthException>([&] { strict->start(); }),
              formatMessage(MessageId::InvalidPinLength));
    auto relaxed = medium(true);
    host_.answerPin("ab.cd");
    EXPECT_NO_THROW(relaxed->start());
}

TEST_P(RdhDiskMediumTest, ACreatedFileStartsWithoutAskingAgain)
{
    auto created = medium();
    host_.answerPin("new.secret");
    created->create();
    EXPECT_EQ(created->getMediaId().toStdString(), "newly generated " + idName() + path().string());
    // Creating is not starting: the file exists on disk, but the medium still has to be started
    // before use.
    EXPECT_FALSE(created->isStarted());
    const HeaderFields header = headerOf(GetParam(), path());
    // A created file gets a salt of 20 bytes and 10000 iterations in both variants.
    EXPECT_EQ(header.salt.size(), 20u);
    EXPECT_EQ(header.count, 10000u);
    struct stat status {};
    // An ASSERT, because status holds nothing useful if stat() fails. The mask 0777 drops the file
    // type bits, leaving read and write for the owner only.
    ASSERT_EQ(stat(path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    created->start();
    EXPECT_EQ(created->getMediaId().toStdString(), idName() + path().string());
    // The password given to create() is still known to start(), so the only request on record is
    // the one for the new password.
    EXPECT_EQ(host_.pinRequests(), std::vector<int32_t>{PinRequest::NewPin});
    EXPECT_EQ(connectionCount(*created), 0u);

    // A separate medium has to ask, and it shows that the file really is protected by the chosen
    // password.
    auto reopened = started("new.secret");
    EXPECT_EQ(connectionCount(*reopened), 0u);
}

TEST_P(RdhDiskMediumTest, ANewMediumNeverOverwritesAFileAtItsPath)
{
    writeBytes(path(), "someone else's file");
    auto created = medium();
    host_.answerPin("new.secret");
    // The host answers 0 to go on but has not freed the path. One such answer is enough to end the
    // attempt as cancelled, and the foreign file stays as it was.
    host_.answerMedia(0);
    EXPECT_EQ(messageOf<UserBreakException>([&] { created->create(); }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    EXPECT_EQ(host_.mediaRequests(), std::vector<int32_t>{PinRequest::MediumStillMissing});
    EXPECT_EQ(readBytes(path()), "someone else's file");

    // The host may clear the path when it is asked.
    auto again = medium();
    host_.answerPin("new.secret");
    // The action runs before the answer 0 is given, so the path is free when the medium looks
    // again and create() goes ahead.
    host_.answerMediaAfter([&] { std::filesystem::remove(path()); }, 0);
    again->create();
    host_.answerPin("new.secret");
    EXPECT_NO_THROW(medium()->start());
}

TEST_P(RdhDiskMediumTest, ANewMediumTakesAnEmptyReservedName)
{
    writeBytes(path(), "");
    // Sets the mode explicitly, since the one given by the stream depends on the umask of the
    // process.
    ASSERT_EQ(chmod(path().c_str(), 0600), 0);
    auto created = medium();
    host_.answerPin("new.secret");
    created->create();
    // An empty file does not count as someone's data: it is filled without a question to the host.
    EXPECT_TRUE(host_.mediaRequests().empty());
    host_.answerPin("new.secret");
    EXPECT_NO_THROW(medium()->start());
}

TEST_P(RdhDiskMediumTest, AFileChangedBehindItsBackIsNotOverwritten)
{
    writeFile();
    auto opened = started("secret.word");
    // Kept so that the exact file the medium had opened can be put back later.
    const std::string original = readBytes(path());
    writeBytes(path(), "changed by another program");
    // The host agrees to go on while the foreign content is still there, so the write is given up
    // and that content survives.
    host_.answerMedia(0);
    EXPECT_EQ(messageOf<UserBreakException>([&] { opened->writeFile(); }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    EXPECT_TRUE(readBytes(path()) == "changed by another program");

    // A refusing host ends the wait with its own answer.
    host_.answerMedia(1);
    EXPECT_THROW(opened->writeFile(), UserBreakException);
    EXPECT_TRUE(readBytes(path()) == "changed by another program");

    // Once the right file is back, the write goes ahead.
    host_.answerMediaAfter([&] { writeBytes(path(), original); }, 0);
    opened->writeFile();
    // Three writes, one question each: the two that failed and the one that succeeded after the
    // file was restored.
    EXPECT_EQ(host_.mediaRequests(), std::vector<int32_t>(3, PinRequest::MediumStillMissing));
    host_.answerPin("secret.word");
    EXPECT_NO_THROW(medium()->start());
}

TEST_P(RdhDiskMediumTest, ChangingThePasswordKeepsSaltAndCount)
{
    writeFile();
    const HeaderFields before = headerOf(GetParam(), path());
    const ByteArray oldFile = bytesOf(path());
    auto opened = started("secret.word");
    // The one answer queued for changePin() is the new password.
    host_.answerPin("other.word");
    opened->changePin();

    const HeaderFields after = headerOf(GetParam(), path());
    EXPECT_EQ(after.salt, before.salt);
    EXPECT_EQ(after.count, before.count);
    const ByteArray newFile = bytesOf(path());
    const auto oldEntries = keyEntriesOf(oldFile);
    const auto newEntries = keyEntriesOf(newFile);
    // The single access has two key entries, signing and decryption. The sizes are asserted first
    // because the loop indexes both vectors.
    ASSERT_EQ(newEntries.size(), 2u);
    ASSERT_EQ(oldEntries.size(), 2u);
    for (size_t i = 0; i < newEntries.size(); ++i) {
        // Salt and count stay the same, so different entries show that the keys were encrypted
        // anew under the new password and not just covered by a new MAC.
        EXPECT_TRUE(newEntries[i].value != oldEntries[i].value) << i;
    }

    // The old password must stop working, and the new one must give the same key that the still
    // open medium holds.
    auto withOld = medium();
    host_.answerPin("secret.word");
    EXPECT_THROW(withOld->start(), VerificationException);
    auto withNew = started("other.word");
    EXPECT_EQ(userSigningKey(*withNew), userSigningKey(*opened));
}

TEST_P(RdhDiskMediumTest, ACountAboveTenMillionIsRefusedBeforeThePasswordIsAsked)
{
    writeFile();
    std::string bytes = readBytes(path());
    // The count is the last four bytes of the header value.
    const size_t countAt = GetParam() == RdhKind::Rdh10 ? 4 + 24 : 4 + 22;
    const uint32_t count = 10'000'001;
    // Stored with the low byte first: 10,000,001 is 0x00989681 and becomes 81 96 98 00. The MAC is
    // not recomputed, so this also shows that the count is checked before the MAC.
    for (int i = 0; i < 4; ++i) {
        bytes[countAt + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    }
    writeBytes(path(), bytes);
    auto opened = medium();
    host_.answerPin("secret.word");
    EXPECT_EQ(messageOf<InitMediaException>([&] { opened->start(); }),
              formatMessage(MessageId::IterationCounterOutBounds));
    // The queued password was not fetched, so a huge count cannot start a long key derivation.
    EXPECT_TRUE(host_.pinRequests().empty());
}

TEST_P(RdhDiskMediumTest, OpensslChecksWhatTheMediumWrote)
{
    const ZsTest::RdhKeyFile file = writeFile();
    auto opened = started("secret.word");
    // Writes the file again so that openssl examines the medium's own output and not the bytes of
    // the test's file maker.
    opened->writeFile();
    const ByteArray written = bytesOf(path());
    const std::string salt = file.salt.toHexString();
    // MAC key and cipher key come from the same password, salt and count and differ only in
    // length. By the way PBKDF2 works, the shorter result is the beginning of the longer one.
    const auto derived = [&](uint32_t length) {
        return ZsTest::opensslValue({"kdf", "-keylen", std::to_string(length), "-kdfopt",
                                     "digest:" + digest(), "-kdfopt", "pass:secret.word", "-kdfopt",
                                     "hexsalt:" + salt, "-kdfopt", "iter:10000", "PBKDF2"});
    };
    const std::string macKey = derived(macLength());
    const std::string cipherKey = derived(24);

    // The MAC covers everything before its own element, which is 4 bytes of tag and length plus
    // the MAC: the last 24 bytes for RDH2 and 36 for RDH10.
    const uint32_t covered = written.size() - 4 - macLength();
    EXPECT_EQ(
        ZsTest::opensslValue({"mac", "-digest", digest(), "-macopt", "hexkey:" + macKey, "HMAC"},
                             written.subArray(0, covered).toStdString()),
        written.subArray(covered + 4, macLength()).toHexString());

    // The first key entry holds the user's signing key; its plaintext starts
    // with the modulus, least significant byte first.
    const auto entries = keyEntriesOf(written);
    ASSERT_EQ(entries.size(), 2u);
    // Reading starts 6 bytes into the entry. Each readReversed() moves the position past one
    // field, so two calls skip two fields and the third returns the encrypted key.
    uint32_t position = 6;
    (void)RdhTlvCodec::readReversed(entries[0].value, position);
    (void)RdhTlvCodec::readReversed(entries[0].value, position);
    const ByteArray cipherText = RdhTlvCodec::readReversed(entries[0].value, position);
    ByteArray modulus = file.userSigningKey->privateKey.getModulus();
    modulus.reverse();
    // The modulus is preceded by its length in two bytes, so the expected text is that length
    // followed by the reversed modulus.
    ByteArray expected = ByteArray(static_cast<int32_t>(modulus.size()), 2, true);
    expected.append(modulus);
    // With -nopad openssl returns the decrypted blocks as they are and does not check or strip
    // padding. Only the beginning is compared, so whatever follows the modulus plays no part.
    const Platform::ChildProcessResult decrypted = Platform::runChildProcess(
        {Platform::findExecutable("openssl"), "enc", "-d", "-des-ede3-cbc", "-K", cipherKey, "-iv",
         "0000000000000000", "-nopad"},
        cipherText.toStdString(), true);
    ASSERT_EQ(decrypted.exitCode, 0);
    EXPECT_TRUE(decrypted.output.substr(0, expected.size()) == expected.toStdString());
}

TEST(Rdh2Disk, RecognisesRdh2FilesByTheirFrameAlone)
{
    ZsTest::TempDir dir;
    const std::filesystem::path rdh2 = dir.path() / "rdh2.key";
    const std::filesystem::path rdh10 = dir.path() / "rdh10.key";
    const std::filesystem::path twoMacs = dir.path() / "two-macs.key";
    // The password is not passed to isRdh2DiskFile(), so recognition can rest only on what is
    // readable without it.
    ZsTest::writeRdhKeyFile(rdh2, {RdhKind::Rdh2, "any.password"});
    ZsTest::writeRdhKeyFile(rdh10, {RdhKind::Rdh10});
    std::string doubled = readBytes(rdh2);
    // The last 24 bytes are the complete MAC element, 4 bytes of head and 20 of MAC. Appending
    // them again gives a file whose elements are each well formed but whose frame has one too
    // many.
    doubled += doubled.substr(doubled.size() - 24);
    writeBytes(twoMacs, doubled);
    const struct {
        std::filesystem::path path;
        bool recognised;
    } cases[] = {
        {rdh2, true},
        {rdh10, false},
        {twoMacs, false},
        {dir.path() / "missing.key", false},
    };
    // A path without a file must give false as well, not an exception.
    for (const auto& c : cases) {
        EXPECT_EQ(Rdh2Disk::isRdh2DiskFile(DiskFile(c.path.string())), c.recognised) << c.path;
    }
}

} // namespace

namespace {

// The life of a key file through the medium and its companions.
TEST_P(RdhDiskMediumTest, CreatedFilesTakeAccessesKeysAndANewPassword)
{
    {
        // The inner block ends the life of this medium and its companions, so everything checked
        // afterwards has to come from the file.
        auto made = ZsTest::makeRdhMediumWithCompanions(GetParam(), path(), host_.container());
        host_.answerPin("first.word");
        made.medium->create();
        made.medium->start();
        BankingAccount account = ZsTest::rdhTestAccount();
        made.banks->addBank(account);
        // Reads the account back after adding it, so that the key identifiers below carry the bank
        // reference of the new access.
        account = made.banks->getBankingAccount(1);
        const auto key = [&](int32_t type) { return KeyIdentifier::create(type, account); };
        // The modulus has 192 bytes for RDH10 and 128 for RDH2, with the exponent 65537. The key
        // is only stored here; nothing is encrypted or verified with it.
        const PublicKeyRSA bankKey(ByteArray(isRdh10() ? 192 : 128, 0xC7),
                                   ByteArray::fromHex("010001"), 1, 1, "");
        made.publicKeys->setKey(*key(KeyType::BankSignature), bankKey);
        made.publicKeys->setKey(*key(KeyType::BankEncryption), bankKey);
        // Order matters: validating the bank key makes the absent user keys, and only then can the
        // user signing key be activated.
        made.keyStates->activateKey(*key(KeyType::BankSignature));
        made.keyStates->activateKey(*key(KeyType::UserSigning));
        // The new decryption key is placed in the buffer beside the current one and waits there,
        // which the reopened medium reports as isDecryptionKeyBuffered().
        made.generator->generateKeys(*key(KeyType::UserDecryptionBuffer));
    }
    const HeaderFields created = headerOf(GetParam(), path());

    auto reopened = ZsTest::makeRdhMediumWithCompanions(GetParam(), path(), host_.container());
    host_.answerPin("first.word");
    reopened.medium->start();
    const BankingAccount account = reopened.banks->getBankingAccount(1);
    const KeyState state = reopened.keyStates->getKeyState(account);
    EXPECT_TRUE(state.isUserSigningKeyActive() && state.isBankSigningKeyValidated());
    EXPECT_TRUE(state.isDecryptionKeyBuffered());
    host_.answerPin("second.word");
    reopened.medium->changePin();

    // The old password is tried on a separate medium, so the failure is about the file on disk.
    host_.answerPin("first.word");
    EXPECT_THROW(medium()->start(), VerificationException);
    auto last = ZsTest::makeRdhMediumWithCompanions(GetParam(), path(), host_.container());
    host_.answerPin("second.word");
    last.medium->start();
    // The current key has version 1, so the waiting one has 2. Finding it here shows that buffered
    // keys also survive the change of password.
    EXPECT_EQ(
        last.keyInfo->getKeyInfo(*KeyIdentifier::create(KeyType::UserDecryptionBuffer, account))
            .getKeyVersion(),
        2);
    const HeaderFields changed = headerOf(GetParam(), path());
    EXPECT_EQ(changed.salt, created.salt);
    EXPECT_EQ(changed.count, created.count);
}

} // namespace

// Covers the parameterised tests of both namespace blocks, since gtest collects them by suite. The
// plain Rdh2Disk test runs once without it.
INSTANTIATE_RDH_COMPANION_SUITE(RdhDiskMediumTest);
