/*
 * Reads and produces the timestamp record of a key file. Parsing keeps the stored digits, while
 * encoding replaces them with the current local time, so a parsed date does not survive a write.
 */
#include "RdhDisk/RdhDiskFileDate.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"

#include <cstdio>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileDate"};

} // namespace

RdhDiskFileDate::~RdhDiskFileDate() = default;

void RdhDiskFileDate::parse(const RdhTlvCodec::Element& element)
{
    if (element.tag != RdhTlvCodec::dateTag()) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    if (element.value.size() != kLength) {
        raise<InitMediaException>(kSource, MessageId::InvalidDiskDateLength);
    }
    date_ = element.value;
}

ByteArray RdhDiskFileDate::encode()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    date_ = format(local);
    return date_;
}

ByteArray RdhDiskFileDate::format(const std::tm& time)
{
    // Room for a year beyond four digits keeps the conversion defined; the
    // record takes the first 14 characters.
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Year 100, month 2, day 5 at
    // 9:07:03 gives "20000305090703"; the zero padding keeps each part at its place.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return ByteArray(text, kLength);
}

} // namespace SecurityApi
