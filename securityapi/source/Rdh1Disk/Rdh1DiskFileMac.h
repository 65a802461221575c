#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The F7 record of an RDH-1 key file: the 8-byte retail MAC over the file in
// front of it; 8 zero bytes in a fresh record.
class Rdh1DiskFileMac {
public:
    static constexpr uint32_t kLength = 8;

    Rdh1DiskFileMac();
    Rdh1DiskFileMac(const Rdh1DiskFileMac&) = default;
    Rdh1DiskFileMac& operator=(const Rdh1DiskFileMac&) = default;
    virtual ~Rdh1DiskFileMac();

    // TagNotFoundException 502 for another tag; keeps the first 8 value
    // bytes (ParameterException 52 for a shorter value).
    virtual void decode(const TlvElement& element);
    virtual ByteArray getMac() const { return mac_; }
    // The 8 bytes held.
    virtual ByteArray encode() const { return mac_; }

private:
    TlvElement element_;
    ByteArray mac_;
};

} // namespace SecurityApi
