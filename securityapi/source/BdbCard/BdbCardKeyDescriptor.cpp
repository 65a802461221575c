/*
 * Holds one key-log entry and converts it to and from its bytes: status at 0, kind at 1, number at
 * 2 to 4, version at 5 to 7. Number and version stay in their byte form, and decimalValue turns
 * them into integers on demand. Three bytes in each field are what make toByteArray give the full
 * 8.
 */
#include "BdbCard/BdbCardKeyDescriptor.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardKeyDescriptor"};
constexpr uint32_t kFieldLength = 3;
constexpr uint16_t kLimit = 1000;

// The digits stand on the left: 7 becomes 37 20 20, and 999 fills the field.
ByteArray decimalField(uint16_t value)
{
    ByteArray field{std::string_view(std::to_string(value))};
    field.padRight(kFieldLength, 0x20);
    return field;
}

} // namespace

BdbCardKeyDescriptor::BdbCardKeyDescriptor()
    : number_(kFieldLength, 0x00), version_(kFieldLength, 0x00)
{
}

BdbCardKeyDescriptor::BdbCardKeyDescriptor(const ByteArray& entry)
    : status_(entry.at(0)), kind_(entry.at(1)), number_(entry.subArray(2, kFieldLength)),
      version_(entry.subArray(2 + kFieldLength, kFieldLength))
{
}

// "12 " gives 12, while "1 2" gives 0 because only blanks may follow the digits. The 0x00 bytes of
// a reset entry give 0 as well, so 0 can also mean that no number is there.
int32_t BdbCardKeyDescriptor::decimalValue(const ByteArray& field)
{
    int32_t value = 0;
    uint32_t i = 0;
    for (; i < field.size() && field.at(i) >= '0' && field.at(i) <= '9'; ++i) {
        value = value * 10 + (field.at(i) - '0');
    }
    if (i == 0) {
        return 0;
    }
    for (; i < field.size(); ++i) {
        if (field.at(i) != ' ') {
            return 0;
        }
    }
    return value;
}

void BdbCardKeyDescriptor::setNumber(const ByteArray& number)
{
    if (number.size() > kFieldLength) {
        raise<ParameterException>(kSource, MessageId::LengthNumberInvalid);
    }
    number_ = number;
}

void BdbCardKeyDescriptor::setNumber(uint16_t number)
{
    // 1000 would need a fourth digit, and padRight is there to fill a field, not to shorten it.
    if (number >= kLimit) {
        raise<ParameterException>(kSource, MessageId::LengthNumberInvalid);
    }
    number_ = decimalField(number);
}

void BdbCardKeyDescriptor::setVersion(const ByteArray& version)
{
    if (version.size() > kFieldLength) {
        raise<ParameterException>(kSource, MessageId::InvalidVersionLength);
    }
    version_ = version;
}

void BdbCardKeyDescriptor::setVersion(uint16_t version)
{
    if (version >= kLimit) {
        raise<ParameterException>(kSource, MessageId::InvalidVersionLength);
    }
    version_ = decimalField(version);
}

// The key generator's 0x07 (generated) and 0x08 (empty) are not among these, while its 0x02
// (buffered) is.
bool BdbCardKeyDescriptor::isValidated() const noexcept
{
    return status_ == 0x10 || status_ == 0x02 || status_ == 0x01 || status_ == 0x00;
}

ByteArray BdbCardKeyDescriptor::toByteArray() const
{
    ByteArray bytes(status_);
    bytes.append(kind_);
    bytes.append(number_);
    bytes.append(version_);
    return bytes;
}

} // namespace SecurityApi
