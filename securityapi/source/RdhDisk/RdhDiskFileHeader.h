#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <cstdint>

namespace SecurityApi {

// The "VN" header of an RDH key file: salt and iteration count, behind a
// file version and, in RDH-10 files, a security profile. The two variants
// differ only in the profile field.
class RdhDiskFileHeader {
public:
    static constexpr uint32_t kDefaultIterationCount = 10000;
    static constexpr uint32_t kSaltLength = 20;

    virtual ~RdhDiskFileHeader();

    // TagNotFoundException 502 for another tag; InitMediaException 231 for a
    // value of another length, 164 for a profile byte other than 0x0A, 165
    // for a version byte other than 0x01, 239 for a count above 2^31 - 1.
    // The second byte of profile and version is not examined.
    virtual void parse(const RdhTlvCodec::Element& element);
    // The value bytes, from the salt held and the count.
    virtual ByteArray encode() const;
    virtual uint32_t getIterationCount() const;
    virtual ByteArray getSalt() const;
    virtual void setSalt(const ByteArray& salt);
    virtual bool hasSalt() const;

protected:
    explicit RdhDiskFileHeader(bool hasProfile) noexcept : hasProfile_(hasProfile) {}
    RdhDiskFileHeader(const RdhDiskFileHeader&) = default;
    RdhDiskFileHeader& operator=(const RdhDiskFileHeader&) = default;

private:
    uint32_t valueLength() const noexcept;

    bool hasProfile_;
    ByteArray salt_;
    bool hasSalt_ = false;
    uint32_t iterationCount_ = kDefaultIterationCount;
};

} // namespace SecurityApi
