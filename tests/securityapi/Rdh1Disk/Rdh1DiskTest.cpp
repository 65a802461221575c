#include "Rdh1MediumFixture.h"

#include "Common/Crypto/Des.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/MediaCodes.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "support/ExceptionMessage.h"
#include "support/HbciPeer.h"

#include <fstream>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

using Requests = std::vector<int32_t>;

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(Rdh1MediumTest, StartsWithPasswordAndUserIdAndReadsTheRecords)
{
    open();
    EXPECT_EQ(host_.pinRequests(), (Requests{PinRequest::CurrentPin, Rdh1Disk::kUserIdRequest}));
    EXPECT_EQ(host_.statuses(), (Requests{MediaStatus::VerifyBegin, MediaStatus::VerifyEnd}));
    EXPECT_EQ(medium().getMediaType(), 6);
    EXPECT_EQ(medium().getBankConnections().count(), 1);
    EXPECT_EQ(medium().getUserKeyRings().count(), 1);
    EXPECT_EQ(medium().getBankKeys().count(), 2);
    // The id is the MDC-2 digest of the F1 value as read; a medium made from
    // a path has no narrow file name.
    const ByteArray bytes(fileBytes());
    EXPECT_EQ(medium().getMediaId(), mdc2(bytes.subArray(3, bytes.size() - 3)));
    EXPECT_EQ(medium().getFileName(), "");
}

TEST_F(Rdh1MediumTest, ASecondStartIsRefusedAndChangesNothing)
{
    open();
    EXPECT_EQ(messageOf<InitMediaException>([&] { medium().start(); }),
              formatMessage(MessageId::MediumAlreadyStarted));
    EXPECT_EQ(host_.pinRequests().size(), 2u);
    EXPECT_EQ(medium().getBankConnections().count(), 1);
}

struct WrongKeysCase {
    const char* name;
    std::string password;
    std::string userId;
};

class Rdh1WrongKeys : public Rdh1MediumTest, public testing::WithParamInterface<WrongKeysCase> {};

// A wrong password, or the right one with a user id whose key name differs,
// fails the file MAC; the medium asks again with request 1 and opens with
// the right pair.
TEST_P(Rdh1WrongKeys, FailTheMacAndAreAskedAgain)
{
    file_ = ZsTest::writeRdh1KeyFile(path());
    make();
    answerKeys(GetParam().password, GetParam().userId);
    answerKeys(file_.options.password, file_.options.userId.toStdString());
    medium().start();
    EXPECT_EQ(host_.pinRequests(),
              (Requests{PinRequest::CurrentPin, Rdh1Disk::kUserIdRequest,
                        PinRequest::CurrentPinAgain, Rdh1Disk::kUserIdRequest}));
    EXPECT_TRUE(medium().isStarted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rdh1WrongKeys,
    testing::Values(WrongKeysCase{"WrongPassword", "secret.word+2", "userid42"},
                    WrongKeysCase{"OtherUserId", "secret.word+1", "userid4X"},
                    WrongKeysCase{"ShorterUserId", "secret.word+1", "userid4"}),
    [](const testing::TestParamInfo<WrongKeysCase>& shown) { return shown.param.name; });

TEST_F(Rdh1MediumTest, AUserIdThatGivesTheSameKeyNameOpensTheFile)
{
    // Digits and punctuation all become "V": the key name is what counts.
    file_ = ZsTest::writeRdh1KeyFile(path());
    make();
    answerKeys(file_.options.password, "USERID.!");
    medium().start();
    EXPECT_TRUE(medium().isStarted());
}

TEST_F(Rdh1MediumTest, AWrongPasswordOnAnOpenMediumIsRefused)
{
    open();
    answerKeys("secret.word+2", file_.options.userId.toStdString());
    EXPECT_EQ(messageOf<VerificationException>(
                  [&] { medium().verifyMediaPassword(PinRequest::CurrentPin); }),
              formatMessage(MessageId::DiskMacInvalid));
    answerKeys(file_.options.password, file_.options.userId.toStdString());
    medium().verifyMediaPassword(PinRequest::CurrentPin);
}

TEST_F(Rdh1MediumTest, AFileChangedOnDiskIsNotOverwritten)
{
    open();
    const std::string changed = fileBytes() + "x";
    writeBytes(path(), changed);
    host_.answerMedia(0);
    EXPECT_EQ(messageOf<UserBreakException>([&] {
                  factory_->getSignatureCountManager()->setSignatureCounter(
                      *keyOf(KeyType::UserSigning), 5);
              }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    EXPECT_EQ(host_.mediaRequests(), (Requests{PinRequest::MediumStillMissing}));
    EXPECT_EQ(fileBytes(), changed);
    // The refused change is not kept either.
    EXPECT_EQ(
        factory_->getSignatureCountManager()->getSignatureCounter(*keyOf(KeyType::UserSigning)), 0);
}

TEST_F(Rdh1MediumTest, AFileBroughtBackWhileAskedForIsWritten)
{
    open();
    const std::string original = fileBytes();
    writeBytes(path(), "someone else's");
    host_.answerMediaAfter([&] { writeBytes(path(), original); }, 0);
    factory_->getSignatureCountManager()->setSignatureCounter(*keyOf(KeyType::UserSigning), 5);
    EXPECT_NE(fileBytes(), original);
    reopen();
    EXPECT_EQ(
        factory_->getSignatureCountManager()->getSignatureCounter(*keyOf(KeyType::UserSigning)), 5);
}

TEST_F(Rdh1MediumTest, ANewFileHoldsNoRecordsAndOpensWithoutAskingAgain)
{
    make();
    answerKeys("new.password1", "Jürgen");
    medium().create();
    EXPECT_EQ(medium().getMediaId(), ByteArray(std::string("newly generated Rdh1 Disk File::")));
    EXPECT_EQ(host_.pinRequests(), (Requests{PinRequest::NewPin, Rdh1Disk::kUserIdRequest}));
    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(ByteArray(fileBytes()));
    EXPECT_EQ(parts.userKeyRings.size() + parts.bankConnections.size() + parts.bankKeys.size(), 0u);
    medium().start();
    EXPECT_EQ(host_.pinRequests().size(), 2u);
    // The Java peer derives the same keys from password and user id.
    const HbciPeer::Rdh1Check check =
        HbciPeer::checkRdh1File(path(), ByteArray(std::string_view("new.password1")),
                                ByteArray(std::string("Jürgen")), ZsTest::rdh1TestMacKeyConstant());
    EXPECT_TRUE(check.allOk);
}

TEST_F(Rdh1MediumTest, ANewFileIsNotWrittenOverAnExistingOne)
{
    writeBytes(path(), "taken");
    make();
    answerKeys("new.password1", "user");
    host_.answerMedia(0);
    EXPECT_EQ(messageOf<UserBreakException>([&] { medium().create(); }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    EXPECT_EQ(host_.mediaRequests(), (Requests{PinRequest::MediumStillMissing}));
    EXPECT_EQ(fileBytes(), "taken");
}

TEST_F(Rdh1MediumTest, AChangedPasswordOpensTheFileAndTheOldOneNoLonger)
{
    open();
    host_.answerPin("changed=pass");
    medium().changePin();
    make();
    answerKeys(file_.options.password, file_.options.userId.toStdString());
    host_.cancelPin();
    EXPECT_ANY_THROW(medium().start());
    EXPECT_EQ(host_.pinRequests().back(), PinRequest::CurrentPinAgain);
    make();
    answerKeys("changed=pass", file_.options.userId.toStdString());
    medium().start();
    EXPECT_EQ(medium().getUserKeyRings().count(), 1);
}

TEST_F(Rdh1MediumTest, ANewPasswordWithoutASpecialCharacterIsRefused)
{
    open();
    const std::string before = fileBytes();
    host_.answerPin("plainpassword");
    EXPECT_THROW(medium().changePin(), PasswordInvalidException);
    EXPECT_EQ(fileBytes(), before);
}

// The file replaced after create no longer fits the new file's keys: they
// are dropped, and start asks for the password and user id of the file it
// finds instead of failing the same check for ever.
TEST_F(Rdh1MediumTest, AFileReplacedAfterCreateIsOpenedWithItsOwnKeys)
{
    make();
    answerKeys("new.password1", "someone");
    medium().create();
    file_ = ZsTest::writeRdh1KeyFile(path());
    answerKeys(file_.options.password, file_.options.userId.toStdString());
    medium().start();
    EXPECT_EQ(host_.pinRequests(),
              (Requests{PinRequest::NewPin, Rdh1Disk::kUserIdRequest, PinRequest::CurrentPinAgain,
                        Rdh1Disk::kUserIdRequest}));
    EXPECT_EQ(medium().getBankConnections().count(), 1);
}

TEST_F(Rdh1MediumTest, AReplacedFileAfterCreateEndsTheStartWhenTheHostCancels)
{
    make();
    answerKeys("new.password1", "someone");
    medium().create();
    file_ = ZsTest::writeRdh1KeyFile(path());
    host_.cancelPin();
    EXPECT_THROW(medium().start(), PasswordAbortException);
    EXPECT_FALSE(medium().isStarted());
}

// Before a file has been read there is no id and no MAC to check against:
// both are refused without asking the host, also after create.
TEST_F(Rdh1MediumTest, IdAndPasswordCheckAreRefusedUntilAFileIsRead)
{
    make();
    for (const bool created : {false, true}) {
        if (created) {
            answerKeys("new.password1", "user");
            medium().create();
        }
        const size_t asked = host_.pinRequests().size();
        EXPECT_EQ(messageOf<SequenceException>([&] { medium().readMediaId(); }),
                  formatMessage(MessageId::MediumIdNotReadYet));
        EXPECT_EQ(messageOf<SequenceException>(
                      [&] { medium().verifyMediaPassword(PinRequest::CurrentPin); }),
                  formatMessage(MessageId::MediumIdNotReadYet));
        EXPECT_EQ(host_.pinRequests().size(), asked);
    }
    medium().start();
    EXPECT_TRUE(medium().isStarted());
}

// A constant of another length would make files no other installation
// opens: the medium is not even made, and no file is written.
TEST_F(Rdh1MediumTest, AMacKeyConstantOfAnotherLengthIsRefusedBeforeAnyFile)
{
    for (const ByteArray& constant :
         {ByteArray(), ByteArray(15, 0x5A), ByteArray(17, 0x5A), ByteArray(32, 0x5A)}) {
        CallBackContainer callbacks = host_.container();
        EXPECT_THROW(Rdh1DiskFactory::create(path().u16string(), callbacks, constant),
                     ParameterException)
            << constant.size();
        EXPECT_THROW(deriveMacKey(ByteArray(16, 1), constant), ParameterException)
            << constant.size();
    }
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_TRUE(host_.pinRequests().empty());
}

// The maker's file with its ring's first entry given length 0 and a user
// key count of 65535, ring MAC and file MAC made anew.
ZsTest::Rdh1KeyFile writeFileWithZeroLengthEntry(const std::filesystem::path& path)
{
    const ZsTest::Rdh1KeyFile made = ZsTest::makeRdh1KeyFile();
    Rdh1DiskFileUserKeyRing ring = made.rings.front();
    ByteArray value = ring.encode(made.passwordKey, made.macKey);
    value.replace(33, ByteArray::fromHex("FFFF"));
    value.replace(53, ByteArray::fromHex("0000"));
    value.replace(value.size() - 8,
                  Des::computeRetailMac(made.macKey, value.subArray(5, value.size() - 13)));
    std::vector<ByteArray> connections;
    for (const Rdh1DiskFileBankConnection& connection : made.connections) {
        connections.push_back(connection.encode());
    }
    const ByteArray bytes = Rdh1DiskFileLayout::write(
        {value}, connections, {}, ByteArray(std::string_view("20260101120000")), made.macKey);
    writeBytes(path, bytes.toStdString());
    return made;
}

// A ring whose first entry states length 0 and whose count is large would
// have the same entry decrypted again and again; the file is refused.
TEST_F(Rdh1MediumTest, ARingEntryOfLengthZeroIsRefusedAtOnce)
{
    file_ = writeFileWithZeroLengthEntry(path());
    make();
    answerKeys(file_.options.password, file_.options.userId.toStdString());
    EXPECT_EQ(messageOf<SecurityFileException>([&] { medium().start(); }),
              formatMessage(MessageId::InvalidLengthKeyFile));
    EXPECT_FALSE(medium().isStarted());
}

// A start that failed after the password check may be tried again on a
// file replaced in between: the keys that no longer fit are dropped and
// the new file's password and user id are asked for.
TEST_F(Rdh1MediumTest, AStartTriedAgainOnAReplacedFileAsksForItsKeys)
{
    const ZsTest::Rdh1KeyFile damaged = writeFileWithZeroLengthEntry(path());
    make();
    answerKeys(damaged.options.password, damaged.options.userId.toStdString());
    EXPECT_THROW(medium().start(), SecurityFileException);
    ZsTest::Rdh1KeyFileOptions other;
    other.password = "other.word+1";
    file_ = ZsTest::writeRdh1KeyFile(path(), other);
    answerKeys(other.password, other.userId.toStdString());
    medium().start();
    EXPECT_EQ(host_.pinRequests(),
              (Requests{PinRequest::CurrentPin, Rdh1Disk::kUserIdRequest,
                        PinRequest::CurrentPinAgain, Rdh1Disk::kUserIdRequest}));
    EXPECT_TRUE(medium().isStarted());
}

} // namespace
