/*
 * Checks how the classes for the card's elementary files read and judge their content: password
 * descriptors, retry counters, medium id, PUK records, key descriptors and certificate headers. A
 * test shapes the card through Image::Options before startOn, replaces a file on the running card,
 * or scripts the reply to a command. Scripted replies are used up in order, after which the card
 * answers from its own files again. File objects may keep what they have read, so a test builds a
 * new one after changing a file.
 */
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCard.h"
#include "SeccosCard/SeccosCardCertificateLength.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_KEYD.h"
#include "SeccosCard/SeccosCardDF_SIG__EF_RCD.h"
#include "SeccosCard/SeccosCardMF__EF_FBZ.h"
#include "SeccosCard/SeccosCardMF__EF_ID.h"
#include "SeccosCard/SeccosCardMF__EF_PWDD.h"
#include "SeccosCard/SeccosCardMF__EF_PWDSTATE.h"
#include "SeccosCard/SeccosCardMF__EF_RCD.h"

#include "SeccosCardTestBase.h"
#include "support/ExceptionMessage.h"
#include "support/SeccosCardImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;
using namespace ZsTest;

namespace {

// Compared as the whole text, so a ContentException raised for another reason does not pass.
const std::string kInconsistent = formatMessage(MessageId::FileFormatInconsistent);

} // namespace

TEST_F(SeccosCardTest, PasswordDescriptorsNameTheRetryCounterRecord)
{
    constexpr unsigned char kPassword = 0x05;
    // Ten records for password 07 come before the one for 05. The search covers records 1 to 10,
    // so the match in record 11 is not found and the result is 0.
    std::vector<Bytes> pastTen(10, Bytes{0x83, 0x02, 0x07, 0x01});
    pastTen.push_back({0x83, 0x02, kPassword, 0x03});
    // The result is the last byte of the matching element, or 0 without a match: 83 02 05 01 gives
    // 1. An element of another length does not count even if its first byte fits, and 93 is looked
    // at only in a record without 83. A match that names record 0 ends the search, although the
    // next record names 1.
    const struct {
        const char* name;
        std::vector<Bytes> records;
        unsigned char expected;
    } cases[] = {
        {"first record", {{0x83, 0x02, kPassword, 0x01}}, 1},
        {"three-byte value skipped",
         {{0x83, 0x03, kPassword, 0x01, 0x00}, {0x83, 0x02, kPassword, 0x02}},
         2},
        {"83 judges before 93", {{0x93, 0x02, kPassword, 0x02, 0x83, 0x02, 0x07, 0x01}}, 0},
        {"93 without 83", {{0x93, 0x02, kPassword, 0x02}}, 2},
        {"first 83 only", {{0x83, 0x02, 0x07, 0x01, 0x83, 0x02, kPassword, 0x02}}, 0},
        {"other password", {{0x83, 0x02, 0x07, 0x01}}, 0},
        {"record 0", {{0x83, 0x02, kPassword, 0x00}, {0x83, 0x02, kPassword, 0x01}}, 0},
        {"past record 10", pastTen, 0},
    };
    for (const auto& c : cases) {
        Image::Options options;
        options.pwddRecords = c.records;
        // The card PIN's descriptor, which the start needs, comes last.
        options.pwddRecords.push_back({0x83, 0x02, 0x03, 0x01, 0x89, 0x02, 0x21, 0x60});
        const auto medium = startOn(options);
        EXPECT_EQ(SeccosCardMF__EF_PWDD(medium.get()).getRetryCounterRecordNumber(kPassword),
                  c.expected)
            << c.name;
    }
}

TEST_F(SeccosCardTest, MissingPasswordDescriptorEndsTheSearchAndTheCounterIsInconsistent)
{
    Image::Options options;
    // Only password 03 has a descriptor. The search for 05 reads record 1, finds no match, asks
    // for record 2, which does not exist, and returns 0 instead of failing.
    options.pwddRecords = {{0x83, 0x02, 0x03, 0x00, 0x89, 0x02, 0x21, 0x60}};
    const auto medium = startOn(options);
    EXPECT_EQ(SeccosCardMF__EF_PWDD(medium.get()).getRetryCounterRecordNumber(0x05), 0);
    EXPECT_EQ(log().back(), "00B2020400"); // the first missing record ends it
    // Password 03 names record 0.
    EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { medium->getPinRetryCounter(); }),
              kInconsistent);
}

TEST_F(SeccosCardTest, OneByteRetryCounterRecordIsInconsistent)
{
    const auto medium = startOn();
    // A counter record needs two bytes, the initial count and the count left. The single byte
    // scripted here has no count left, which must be reported and not taken as a number.
    card->scriptAnswer(hex("00B2010400"), {{0x05}, 0x9000});
    EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { medium->getDigitalPinRetryCounter(); }),
              kInconsistent);
    // Reading the card PIN's counter takes two steps that send the same bytes: record 1 of the
    // descriptor file, which here names counter record 1, and then record 1 of the counter file.
    // The scripted replies therefore have to be in this order.
    card->scriptAnswer(hex("00B2010400"), {hex("8302030189022160"), 0x9000}); // EF_PWDD
    card->scriptAnswer(hex("00B2010400"), {{0x05}, 0x9000});                  // EF_FBZ
    EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { medium->getPinRetryCounter(); }),
              kInconsistent);
    card->scriptAnswer(hex("00B2020400"), {{0x05}, 0x9000});
    EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { medium->getTanPinRetryCounter(); }),
              kInconsistent);
    // The scripted replies are used up, so the card's real record is read again; the failures
    // before have left nothing behind in the medium.
    EXPECT_EQ(medium->getPinRetryCounter(), 3);
}

TEST_F(SeccosCardTest, EfIdOfTwentyFourBytesGivesItsLastByte)
{
    Image::Options options;
    // A value unlike the generations used elsewhere shows that the byte is passed on as it stands.
    options.generation = 0x42;
    const auto medium = startOn(options);
    SeccosCardMF__EF_ID file(medium.get());
    EXPECT_EQ(file.getSeccosVersionByte(), 0x42);
    // Taken after the first query, which loads the file; the second query must not add a command.
    const size_t sent = card->log().size();
    EXPECT_EQ(file.getContent(), arrayOf(Image::mediumId(options)));
    EXPECT_EQ(card->log().size(), sent); // loaded once per object
}

TEST_F(SeccosCardTest, PukFilesTellWhetherAResetIsPossible)
{
    const struct {
        const char* name;
        Bytes record;
        // Two bytes count as data, a single byte does not, for both the card PUK and the signature
        // PUK.
        bool present;
    } cases[] = {{"two bytes", {0x01, 0x08}, true}, {"one byte", {0x01}, false}};
    for (const auto& c : cases) {
        Image::Options options;
        options.cardPukRecord = c.record;
        options.signaturePukRecord = c.record;
        const auto medium = startOn(options);
        EXPECT_EQ(SeccosCardMF__EF_RCD(medium.get()).hasData(), c.present) << c.name;
        EXPECT_EQ(SeccosCardDF_SIG__EF_RCD(medium.get()).hasData(), c.present) << c.name;
    }
    const auto medium = startOn();
    // Status 6A82 to the SELECT means that the file was not found. The result must be an empty
    // record, not an exception.
    card->scriptAnswer(hex("00A4020C020035"), {{}, 0x6A82});
    EXPECT_TRUE(SeccosCardMF__EF_RCD(medium.get()).readFirstRecord().empty());
    // Scripted again because the read above used up the first reply. A missing file must end in a
    // plain "no" to the reset question.
    card->scriptAnswer(hex("00A4020C020035"), {{}, 0x6A82});
    EXPECT_FALSE(medium->canResetPinRetryCounter());
}

TEST_F(SeccosCardTest, PasswordStateFileIsOnlyAskedForItsPresence)
{
    // A card without the file must give false and not an exception.
    for (const bool present : {true, false}) {
        Image::Options options;
        options.pwdState = present;
        const auto medium = startOn(options);
        EXPECT_EQ(SeccosCardMF__EF_PWDSTATE(medium.get()).fileExists(), present);
    }
}

TEST_F(SeccosCardTest, KeyDescriptorsGiveReferencesFlagAndCounters)
{
    const auto medium = startOn();
    SeccosCardDF_SIG__EF_KEYD keyd(medium.get());
    // A reference is split into its first byte, the head, and the remaining bytes, the tail: 82 02
    // 00 has head 82 and tail 0200.
    EXPECT_EQ(keyd.getDsKeyReferenceHead(), 0x8E);
    EXPECT_EQ(keyd.getAutKeyReferenceTail(), ByteArray::fromHex("0200"));
    EXPECT_EQ(keyd.getKeKeyReferenceHead(), 0x83);
    EXPECT_EQ(keyd.getKeKeyFlag(), 1u);
    EXPECT_EQ(keyd.getDsSignatureCounter(), 0x0Fu);
    EXPECT_EQ(keyd.getAutSignatureCounter(), 0xFFu);
    const size_t sent = card->log().size();
    // The descriptors were loaded by the queries above, so asking again must send nothing.
    keyd.getDsSignatureCounter();
    EXPECT_EQ(card->log().size(), sent);
}

TEST_F(SeccosCardTest, SignatureCountersCountDownFromTheLargestNumberOfTheirWidth)
{
    // The counter is the largest number of the value's width minus the value: FF FF gives 65535 -
    // 65535 = 0, and 00 00 01 gives FFFFFF - 1 = FFFFFE. Widths of two to four bytes are accepted.
    // One and five bytes are refused whatever the number is, so leading zeros do not help.
    const struct {
        Bytes value;
        uint32_t counter; // 0 with `refused`
        bool refused;
    } cases[] = {
        {{0x00, 0x00}, 65535, false},
        {{0xFF, 0xFF}, 0, false},
        {{0x00, 0x00, 0x01}, 0xFFFFFE, false},
        {{0x00, 0x00, 0x00, 0x01}, 0xFFFFFFFE, false},
        {{0x01}, 0, true},
        {{0x00, 0x00, 0x00, 0x00, 0x01}, 0, true},
    };
    for (const auto& c : cases) {
        const auto medium = startOn();
        // Builds the key reference element followed by the counter element 91 with its length: for
        // the value 00 00 the record is 84 03 8E 01 00 91 02 00 00.
        Bytes ds{0x84, 0x03, 0x8E, 0x01, 0x00, 0x91, static_cast<uint8_t>(c.value.size())};
        ds.insert(ds.end(), c.value.begin(), c.value.end());
        // Replaces the three key descriptor records before the file object exists. The second has
        // a reference but no counter, and the third has only the flag element 90.
        card->addRecordFile(Image::kDfSig, 0x0013, 0,
                            {ds, {0x84, 0x03, 0x82, 0x02, 0x00}, {0x90, 0x01, 0x00}});
        SeccosCardDF_SIG__EF_KEYD keyd(medium.get());
        if (c.refused) {
            EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { keyd.getDsSignatureCounter(); }),
                      formatMessage(MessageId::ReadingSignatureCounterFailed))
                << hexOf(c.value);
        } else {
            EXPECT_EQ(keyd.getDsSignatureCounter(), c.counter) << hexOf(c.value);
        }
        // A refused counter must not spoil the other records; the flag of the third is still
        // readable.
        EXPECT_EQ(keyd.getKeKeyFlag(), 0u);
        EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { keyd.getAutSignatureCounter(); }),
                  kInconsistent); // no 91 element
        // The third record has no 84 element, so there is no reference to split.
        EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { keyd.getKeKeyReferenceHead(); }),
                  kInconsistent);
    }
}

TEST_F(SeccosCardTest, RepeatedOrMissingDescriptorsAreInconsistent)
{
    const auto medium = startOn();
    card->addRecordFile(
        Image::kDfSig, 0x0013, 0,
        {{0x84, 0x03, 0x8E, 0x01, 0x00, 0x84, 0x03, 0x8E, 0x01, 0x00}, {0x84, 0x01, 0x82}});
    // The reference asked for stands in record 1, yet the query fails, because the first query
    // loads all three records.
    SeccosCardDF_SIG__EF_KEYD twice(medium.get());
    // Record 3 is missing: the first query fails with the read's failure.
    EXPECT_FALSE(
        ZsTest::messageOf<CardCommandException>([&] { twice.getDsKeyReferenceHead(); }).empty());
    // The same two records with the third added, so loading succeeds and the content itself is
    // judged. A new object is needed to read the new file.
    card->addRecordFile(Image::kDfSig, 0x0013, 0,
                        {{0x84, 0x03, 0x8E, 0x01, 0x00, 0x84, 0x03, 0x8E, 0x01, 0x00},
                         {0x84, 0x01, 0x82},
                         {0x90, 0x01, 0x01}});
    SeccosCardDF_SIG__EF_KEYD keyd(medium.get());
    // Two 84 elements in one record are refused even though they are equal; the first is not
    // simply taken, unlike 83 in the password descriptors.
    EXPECT_EQ(ZsTest::messageOf<ContentException>([&] { keyd.getDsKeyReferenceHead(); }),
              kInconsistent);
    // A reference of one byte has a head but nothing for the tail. The head is still given, and
    // only the query for the tail fails.
    EXPECT_EQ(keyd.getAutKeyReferenceHead(), 0x82);
    EXPECT_FALSE(ZsTest::messageOf<BaseException>([&] { keyd.getAutKeyReferenceTail(); }).empty());
}

TEST_F(SeccosCardTest, CertificateLengthComesFromTheCertificatesHeader)
{
    const auto medium = startOn();
    // The certificate files in the image are longer than their certificates, so the size of the
    // file would be a wrong answer here.
    const int32_t length = getSeccosCertificateLength(medium.get(), 0);
    const ByteArray certificate = Image::certificateOf(*Image::keys().aut);
    EXPECT_EQ(length, int32_t(certificate.size()));
    EXPECT_EQ(getSeccosCertificateLength(medium.get(), 6),
              int32_t(Image::certificateOf(*Image::keys().ds).size()));
    // Key type 1 is refused as a parameter, which differs from a certificate that cannot be found.
    EXPECT_FALSE(ZsTest::messageOf<ParameterException>([&] {
                     getSeccosCertificateLength(medium.get(), 1);
                 }).empty());
    // The length stands in the third and fourth byte and is judged before the beginning. 30 81 01
    // 00 has length 256, so it gets as far as the check for 30 82 and fails there; five zero bytes
    // are already refused for their length.
    const struct {
        Bytes content;
        MessageId message;
    } cases[] = {
        {{0x30, 0x82, 0x00, 0x00, 0x00}, MessageId::LengthCertificate0},
        {{0x30, 0x81, 0x01, 0x00, 0x00}, MessageId::Missing0x300x82BeginningCertificate},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, MessageId::LengthCertificate0},
    };
    for (const auto& c : cases) {
        // Puts new content into the file read for key type 3 on the running card, so each round
        // must read the header afresh.
        card->addTransparentFile(Image::kDfSig, 0xC200, 0, c.content);
        EXPECT_EQ(ZsTest::messageOf<CertificateNotFoundException>(
                      [&] { getSeccosCertificateLength(medium.get(), 3); }),
                  formatMessage(c.message))
            << hexOf(c.content);
    }
}
