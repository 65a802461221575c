#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <cstdint>

namespace SecurityApi {

// The "DM" record of an RDH key file: the MAC over everything in front of
// it, 20 bytes (RDH-2, HMAC-SHA-1) or 32 bytes (RDH-10, HMAC-SHA-256). Zero
// bytes until it is read or set.
class RdhDiskFileMac {
public:
    virtual ~RdhDiskFileMac();

    // TagNotFoundException 502 for another tag, InitMediaException 298 for a
    // value of another length.
    virtual void parse(const RdhTlvCodec::Element& element);
    virtual ByteArray getMac() const;
    // The MAC bytes as the record value.
    virtual ByteArray encode() const;
    // Takes the first 20 or 32 value bytes of the element.
    virtual void setMac(const RdhTlvCodec::Element& element);

    uint32_t getMacLength() const noexcept { return mac_.size(); }

protected:
    explicit RdhDiskFileMac(uint32_t length) : mac_(length, 0) {}
    RdhDiskFileMac(const RdhDiskFileMac&) = default;
    RdhDiskFileMac& operator=(const RdhDiskFileMac&) = default;

private:
    ByteArray mac_;
};

} // namespace SecurityApi
