/*
 * Checks the date and MAC records of the key file on their own, outside a whole file. Both parse a
 * tagged element, refuse a foreign tag and insist on a fixed value length, while the content
 * itself is not examined.
 */
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskFileDate.h"
#include "Rdh10Disk/Rdh10DiskFileMac.h"
#include "Rdh2Disk/Rdh2DiskFileDate.h"
#include "Rdh2Disk/Rdh2DiskFileMac.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace SecurityApi;
using ZsTest::messageOf;

TEST(RdhDiskFileDate, FormatsTheLocalTimeAsFourteenDigits)
{
    std::tm time{};
    time.tm_year = 2024 - 1900;
    // std::tm counts months from 0, so 2 is March and has to come out as 03. The one-digit values
    // also show that each field is filled up with a zero.
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = 9;
    EXPECT_EQ(RdhDiskFileDate::format(time).toStdString(), "20240305070809");

    Rdh2DiskFileDate date;
    const ByteArray written = date.encode();
    ASSERT_EQ(written.size(), 14u);
    for (uint32_t i = 0; i < written.size(); ++i) {
        EXPECT_TRUE(std::isdigit(written.at(i))) << i;
    }
    // encode on a fresh record takes the current time and keeps it, so getDate must return what
    // was written and not a later second.
    EXPECT_EQ(date.getDate(), written);
}

TEST(RdhDiskFileDate, KeepsFourteenBytesUncheckedAndRefusesOthers)
{
    Rdh10DiskFileDate date;
    date.parse({RdhTlvCodec::dateTag(), ByteArray(std::string_view("2024XX05070809"))});
    EXPECT_EQ(date.getDate().toStdString(), "2024XX05070809");
    EXPECT_EQ(messageOf<InitMediaException>([&] {
                  date.parse({RdhTlvCodec::dateTag(), ByteArray(std::string_view("202403050708"))});
              }),
              formatMessage(MessageId::InvalidDiskDateLength));
    EXPECT_EQ(
        messageOf<TagNotFoundException>([&] {
            // The value has a valid length, so the tag alone causes the refusal.
            date.parse({RdhTlvCodec::macTag(), ByteArray(std::string_view("20240305070809"))});
        }),
        formatMessage(MessageId::TagInvalid));
}

TEST(RdhDiskFileMac, HoldsTheVariantsMacLength)
{
    Rdh2DiskFileMac rdh2;
    Rdh10DiskFileMac rdh10;
    EXPECT_EQ(rdh2.getMac(), ByteArray(20, 0));
    EXPECT_EQ(rdh10.getMac(), ByteArray(32, 0));

    const ByteArray mac32(32, 0xA5);
    rdh10.parse({RdhTlvCodec::macTag(), mac32});
    EXPECT_EQ(rdh10.encode(), mac32);
    EXPECT_EQ(messageOf<InitMediaException>([&] {
                  rdh2.parse({RdhTlvCodec::macTag(), mac32});
              }),
              formatMessage(MessageId::InvalidMacLength));
    EXPECT_EQ(messageOf<TagNotFoundException>([&] {
                  rdh2.parse({RdhTlvCodec::dateTag(), ByteArray(20, 1)});
              }),
              formatMessage(MessageId::TagInvalid));
    // Unlike parse, setMac accepts 32 bytes and keeps 20 of them. As all bytes are equal, this
    // does not show which end is cut off.
    rdh2.setMac({RdhTlvCodec::macTag(), mac32});
    EXPECT_EQ(rdh2.getMac(), ByteArray(20, 0xA5));
}
