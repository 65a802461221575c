#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <ctime>

namespace SecurityApi {

// The "RD" record of an RDH key file: the local time of the last write as
// the 14 digits YYYYMMDDhhmmss.
class RdhDiskFileDate {
public:
    static constexpr uint32_t kLength = 14;

    RdhDiskFileDate() = default;
    RdhDiskFileDate(const RdhDiskFileDate&) = default;
    RdhDiskFileDate& operator=(const RdhDiskFileDate&) = default;
    virtual ~RdhDiskFileDate();

    // TagNotFoundException 502 for another tag, InitMediaException 135 for a
    // value that is not 14 bytes; the bytes are kept unchecked.
    virtual void parse(const RdhTlvCodec::Element& element);
    // Sets the date to now, so every write carries its own time, and gives
    // its 14 bytes.
    virtual ByteArray encode();

    ByteArray getDate() const { return date_; }

    // The 14 digits of a broken-down local time.
    static ByteArray format(const std::tm& time);

private:
    ByteArray date_;
};

} // namespace SecurityApi
