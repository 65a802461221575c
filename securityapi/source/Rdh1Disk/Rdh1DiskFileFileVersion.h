#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The F2 record of an RDH-1 key file: main version 1, sub-version 2, the
// only version this system reads and writes.
class Rdh1DiskFileFileVersion {
public:
    static constexpr unsigned char kMainVersion = 0x01;
    static constexpr unsigned char kSubVersion = 0x02;

    Rdh1DiskFileFileVersion();
    Rdh1DiskFileFileVersion(const Rdh1DiskFileFileVersion&) = default;
    Rdh1DiskFileFileVersion& operator=(const Rdh1DiskFileFileVersion&) = default;
    virtual ~Rdh1DiskFileFileVersion();

    // TagNotFoundException 502 for another tag; InitMediaException 301 when
    // byte 0 is not 1, 499 when byte 1 is not 2; ParameterException 54 for a
    // value too short to hold the byte checked.
    virtual void decode(const TlvElement& element);
    virtual uint32_t getMainVersion() const { return kMainVersion; }
    virtual uint32_t getSubVersion() const { return kSubVersion; }
    // The value 01 02.
    virtual ByteArray encode() const;

private:
    TlvElement element_;
};

} // namespace SecurityApi
