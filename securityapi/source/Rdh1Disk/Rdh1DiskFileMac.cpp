/*
 * Takes the MAC value out of an F7 element once its tag has been checked.
 */
#include "Rdh1Disk/Rdh1DiskFileMac.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileMac"};

} // namespace

Rdh1DiskFileMac::Rdh1DiskFileMac() : element_(ByteArray(), ByteArray()), mac_(kLength, 0) {}

Rdh1DiskFileMac::~Rdh1DiskFileMac() = default;

void Rdh1DiskFileMac::decode(const TlvElement& element)
{
    if (!hasRdh1Tag(element, kRdh1MacTag)) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    // A short value throws before either member is assigned, so a failed decode leaves the record
    // as it was.
    mac_ = element.getValue().subArray(0, kLength);
    element_ = element;
}

} // namespace SecurityApi
