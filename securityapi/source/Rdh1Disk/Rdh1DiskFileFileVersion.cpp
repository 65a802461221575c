/*
 * Guards the version record of an RDH-1 key file: decoding accepts exactly the version pair that
 * encoding writes. The version is not stored as a field, because an accepted record can hold no
 * other.
 */
#include "Rdh1Disk/Rdh1DiskFileFileVersion.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileFileVersion"};

} // namespace

Rdh1DiskFileFileVersion::Rdh1DiskFileFileVersion() : element_(ByteArray(), ByteArray()) {}

Rdh1DiskFileFileVersion::~Rdh1DiskFileFileVersion() = default;

void Rdh1DiskFileFileVersion::decode(const TlvElement& element)
{
    if (!hasRdh1Tag(element, kRdh1FileVersionTag)) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    const ByteArray value = element.getValue();
    // The main version is tested first, so a record wrong in both bytes is reported with the main
    // version's message.
    if (value.at(0) != kMainVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidMainVersionFile);
    }
    if (value.at(1) != kSubVersion) {
        raise<InitMediaException>(kSource, MessageId::InvalidSubVersionFile);
    }
    // Reached after both checks, so a rejected record leaves the object unchanged.
    element_ = element;
}

ByteArray Rdh1DiskFileFileVersion::encode() const
{
    const unsigned char value[] = {kMainVersion, kSubVersion};
    return ByteArray(value, sizeof value);
}

} // namespace SecurityApi
