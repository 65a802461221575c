#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// One 8-byte entry of the BDB key log: status, kind ('S' signing, 'V'
// cipher), the key number and the key version as three-byte decimal texts
// (three 0x00 bytes in a reset entry).
class BdbCardKeyDescriptor {
public:
    static constexpr uint32_t kLength = 8;

    BdbCardKeyDescriptor();
    // From the first 8 bytes of a key-log entry.
    explicit BdbCardKeyDescriptor(const ByteArray& entry);

    unsigned char getStatus() const noexcept { return status_; }
    void setStatus(unsigned char status) noexcept { status_ = status; }
    unsigned char getKind() const noexcept { return kind_; }
    void setKind(unsigned char kind) noexcept { kind_ = kind; }
    // At most 3 bytes, stored as given; ParameterException 329.
    void setNumber(const ByteArray& number);
    // Below 1000, as decimal text padded with blanks; ParameterException 329.
    void setNumber(uint16_t number);
    // The same rules with ParameterException 541.
    void setVersion(const ByteArray& version);
    void setVersion(uint16_t version);
    ByteArray getNumber() const { return number_; }
    ByteArray getVersion() const { return version_; }
    // The decimal value of a number or version field: its leading digits
    // up to the first blank; a field that is no such number counts as 0.
    static int32_t decimalValue(const ByteArray& field);
    // Status 0x10, 0x02, 0x01 or 0x00.
    bool isValidated() const noexcept;
    ByteArray toByteArray() const;

private:
    unsigned char status_ = 0;
    unsigned char kind_ = 0;
    ByteArray number_;
    ByteArray version_;
};

} // namespace SecurityApi
