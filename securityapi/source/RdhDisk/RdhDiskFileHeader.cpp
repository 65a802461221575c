/*
 * Reads and writes the key file header in two layouts that share one code path. A flag fixed at
 * construction decides whether a profile field comes first, which moves everything behind it by
 * two bytes. Salt and iteration count are the only values kept; profile and version are checked
 * and written as constants.
 */
#include "RdhDisk/RdhDiskFileHeader.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileHeader"};

constexpr unsigned char kProfile = 0x0A;
constexpr unsigned char kVersion = 0x01;
constexpr uint32_t kMaxIterationCount = 0x7FFFFFFF;

uint32_t uint32LittleEndian(const ByteArray& bytes, uint32_t offset)
{
    // Each byte is widened before the shift, since a high byte shifted by 24 as a signed int could
    // overflow. The bytes 10 27 00 00 give 0x2710 = 10000.
    return uint32_t(bytes.at(offset)) | (uint32_t(bytes.at(offset + 1)) << 8) |
           (uint32_t(bytes.at(offset + 2)) << 16) | (uint32_t(bytes.at(offset + 3)) << 24);
}

} // namespace

RdhDiskFileHeader::~RdhDiskFileHeader() = default;

uint32_t RdhDiskFileHeader::valueLength() const noexcept
{
    // 2 + 2 + 20 + 4 = 28 bytes with a profile, 26 without.
    return (hasProfile_ ? 2 : 0) + 2 + kSaltLength + 4;
}

void RdhDiskFileHeader::parse(const RdhTlvCodec::Element& element)
{
    if (element.tag != RdhTlvCodec::headerTag()) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    const ByteArray& value = element.value;
    if (value.size() != valueLength()) {
        raise<InitMediaException>(kSource, MessageId::InvalidDiskHeaderLength);
    }
    uint32_t offset = 0;
    if (hasProfile_) {
        if (value.at(0) != kProfile) {
            raise<InitMediaException>(kSource, MessageId::InvalidDiskProfile);
        }
        offset = 2;
    }
    if (value.at(offset) != kVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidDiskVersion);
    }
    offset += 2;
    // The salt is stored before the count is checked, so a rejected count leaves the new salt
    // beside the old count.
    setSalt(value.subArray(offset, kSaltLength));
    offset += kSaltLength;
    const uint32_t count = uint32LittleEndian(value, offset);
    if (count > kMaxIterationCount) {
        raise<InitMediaException>(kSource, MessageId::IterationCounterOutBounds);
    }
    iterationCount_ = count;
}

ByteArray RdhDiskFileHeader::encode() const
{
    ByteArray value;
    if (hasProfile_) {
        value.append(ByteArray(int32_t{kProfile}, 2, true));
    }
    value.append(ByteArray(int32_t{kVersion}, 2, true));
    value.append(salt_);
    // The cast keeps the value, because parse admits no count above 2^31 - 1.
    value.append(ByteArray(static_cast<int32_t>(iterationCount_), 4, true));
    return value;
}

uint32_t RdhDiskFileHeader::getIterationCount() const
{
    return iterationCount_;
}

ByteArray RdhDiskFileHeader::getSalt() const
{
    return salt_;
}

void RdhDiskFileHeader::setSalt(const ByteArray& salt)
{
    salt_ = salt;
    hasSalt_ = true;
}

bool RdhDiskFileHeader::hasSalt() const
{
    return hasSalt_;
}

} // namespace SecurityApi
