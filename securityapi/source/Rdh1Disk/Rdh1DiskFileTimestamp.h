#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <ctime>

namespace SecurityApi {

// The F6 record of an RDH-1 key file: the local time of the last write as
// 14 ASCII digits, YYYYMMDDhhmmss; 14 zero bytes in a fresh record.
class Rdh1DiskFileTimestamp {
public:
    static constexpr uint32_t kLength = 14;

    Rdh1DiskFileTimestamp();
    Rdh1DiskFileTimestamp(const Rdh1DiskFileTimestamp&) = default;
    Rdh1DiskFileTimestamp& operator=(const Rdh1DiskFileTimestamp&) = default;
    virtual ~Rdh1DiskFileTimestamp();

    // TagNotFoundException 502 for another tag; keeps the first 14 value
    // bytes (ParameterException 52 for a shorter value).
    virtual void decode(const TlvElement& element);
    virtual ByteArray getTimestamp() const { return timestamp_; }
    // Sets the time stamp to the current local time and returns it.
    virtual ByteArray encode();

    // The 14 digits of a local time.
    static ByteArray format(const std::tm& time);

private:
    TlvElement element_;
    ByteArray timestamp_;
};

} // namespace SecurityApi
