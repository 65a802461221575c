/*
 * Reads and writes one entry of a user key ring. decode takes the entry length, has checkLength
 * compare it with the ring value, and only then passes the descriptor and the key pair to their
 * own classes, each starting where the one before ended. encode builds the parts first, since the
 * length in front depends on them. Both leave the entry length in length_, which the ring uses to
 * find the next entry.
 */
#include "Rdh1Disk/Rdh1DiskFileUserKey.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SimpleException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileUserKey"};

constexpr uint32_t kDescriptorOffset = 4;
constexpr uint32_t kKeyPairOffset = kDescriptorOffset + Rdh1DiskFileKeyDescriptor::kLength;

// An entry is read only when its length holds its parts and ends before the
// ring MAC: the ring moves on by that length, so a shorter one would have
// the next entry read from the same bytes again. The private key length is
// looked at only inside an entry that fits.
void checkLength(const ByteArray& value, uint32_t offset, uint32_t length)
{
    // Added in 64 bits, so a large offset cannot wrap round and seem to fit.
    const uint64_t end = uint64_t{offset} + length;
    // The size test stands before the subtraction, which would otherwise wrap for a value shorter
    // than the MAC. In a value of 600 bytes an entry may end at 592 at the latest.
    const bool fits = length >= kKeyPairOffset + Rdh1DiskFileKeyPair::kPrivateKeyOffset +
                                    Rdh1DiskFileKeyPair::kChecksumLength &&
                      value.size() >= Rdh1DiskFileUserKey::kRingMacLength &&
                      end <= value.size() - Rdh1DiskFileUserKey::kRingMacLength;
    // The order matters: storedLength reads from the value and is reached only when the fixed
    // parts are known to lie inside it.
    if (!fits || length < kKeyPairOffset +
                              Rdh1DiskFileKeyPair::storedLength(value, offset + kKeyPairOffset)) {
        raise<SecurityFileException>(kSource, MessageId::InvalidLengthKeyFile);
    }
}

} // namespace

Rdh1DiskFileUserKey::Rdh1DiskFileUserKey() : element_(ByteArray(), ByteArray()) {}

Rdh1DiskFileUserKey::Rdh1DiskFileUserKey(const RsaPrivateKey& key, int32_t keyType)
    : element_(ByteArray(), ByteArray()), keyDescriptorCount_(1), keyDescriptor_(keyType),
      keyPair_(key, keyType)
{
}

Rdh1DiskFileUserKey::~Rdh1DiskFileUserKey() = default;

void Rdh1DiskFileUserKey::decode(const TlvElement& element, uint32_t offset,
                                 const ByteArray& passwordKey)
{
    // Members are set as the reading goes on, so an entry whose decode has thrown is partly filled
    // and must not be used.
    element_ = element;
    offset_ = offset;
    const ByteArray value = element.getValue();
    length_ = value.getUInt16(offset);
    checkLength(value, offset, length_);
    // Only 1 sets the flag; any other value reads as an entry without one.
    certificateFlag_ = value.at(offset + 2) == 1 ? 1 : 0;
    keyDescriptorCount_ = value.at(offset + 3);
    if (keyDescriptorCount_ != 1) {
        raise<SecurityFileException>(kSource, MessageId::NumberKeyDescriptorsMust1InvalidDisk);
    }
    keyDescriptor_.decode(element, offset + kDescriptorOffset);
    descriptorEnd_ = offset + kDescriptorOffset + keyDescriptor_.getLength();
    keyPair_.decode(element, descriptorEnd_, passwordKey);
    keyPairEnd_ = descriptorEnd_ + keyPair_.getLength();
    // Clears what an earlier decode into the same object may have left.
    certificate_ = ByteArray();
    const uint64_t end = uint64_t{offset} + length_;
    // Bytes behind the key pair are kept only with the flag set. Without it they are skipped by
    // way of the entry length, and encode does not write them.
    if (certificateFlag_ != 0 && end > keyPairEnd_) {
        certificate_ = value.subArray(keyPairEnd_, static_cast<uint32_t>(end - keyPairEnd_));
    }
}

void Rdh1DiskFileUserKey::getCertificate() const
{
    raise<SimpleException>(kSource, MessageId::CertificatesNotSupported);
}

ByteArray Rdh1DiskFileUserKey::encode(const ByteArray& passwordKey)
{
    const ByteArray descriptor = keyDescriptor_.encode();
    const ByteArray keyPair = keyPair_.encode(passwordKey);
    // Two bytes for the length itself and two for flag and descriptor count, then the parts. The
    // 64-bit sum is compared before it is cut down to the two-byte field.
    const uint64_t length = 2 + 2 + uint64_t{descriptor.size()} + keyPair.size() +
                            (certificateFlag_ != 0 ? certificate_.size() : 0);
    if (length > 0xFFFF) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
    const unsigned char head[] = {static_cast<unsigned char>(length >> 8),
                                  static_cast<unsigned char>(length), certificateFlag_,
                                  static_cast<unsigned char>(keyDescriptorCount_)};
    ByteArray bytes(head, sizeof head);
    bytes.append(descriptor);
    bytes.append(keyPair);
    if (certificateFlag_ != 0) {
        bytes.append(certificate_);
    }
    // Set only when the entry is complete, so a failed encode keeps the former length.
    length_ = static_cast<uint32_t>(length);
    return bytes;
}

} // namespace SecurityApi
