/*
 * Holds the MAC record's value, whose length is fixed at construction: parse refuses a value of
 * another length, and setMac cuts a longer one down.
 */
#include "RdhDisk/RdhDiskFileMac.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileMac"};

} // namespace

RdhDiskFileMac::~RdhDiskFileMac() = default;

void RdhDiskFileMac::parse(const RdhTlvCodec::Element& element)
{
    if (element.tag != RdhTlvCodec::macTag()) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    if (element.value.size() != mac_.size()) {
        raise<InitMediaException>(kSource, MessageId::InvalidMacLength);
    }
    mac_ = element.value;
}

ByteArray RdhDiskFileMac::getMac() const
{
    return mac_;
}

ByteArray RdhDiskFileMac::encode() const
{
    return mac_;
}

void RdhDiskFileMac::setMac(const RdhTlvCodec::Element& element)
{
    // The length is read before the assignment, so a 20-byte instance takes the first 20 bytes of
    // a 24-byte value.
    mac_ = element.value.subArray(0, mac_.size());
}

} // namespace SecurityApi
