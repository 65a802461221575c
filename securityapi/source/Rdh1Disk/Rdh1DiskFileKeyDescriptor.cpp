/*
 * Reads and writes the short descriptor that names a user key and gives its number, version and
 * kind. It sits inside a larger F3 value, so decode is given an offset, while encode returns just
 * the descriptor's own bytes for the caller to place.
 */
#include "Rdh1Disk/Rdh1DiskFileKeyDescriptor.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Values/KeyTypes.h"

#include <string_view>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileKeyDescriptor"};

constexpr unsigned char kSigningKind = 0;
constexpr unsigned char kCipherKind = 1;
constexpr unsigned char kKindNotSet = 2;

} // namespace

Rdh1DiskFileKeyDescriptor::Rdh1DiskFileKeyDescriptor() : element_(ByteArray(), ByteArray()) {}

// An unsuitable key type does not throw here: it is recorded as kind 2, and getKeyType fails on it
// later.
Rdh1DiskFileKeyDescriptor::Rdh1DiskFileKeyDescriptor(int32_t keyType)
    : element_(ByteArray(), ByteArray()), keyName_(std::string_view("HBCI")), keyNumber_(1),
      keyVersion_(0), keyKind_(keyType == KeyType::UserSigning      ? kSigningKind
                               : keyType == KeyType::UserDecryption ? kCipherKind
                                                                    : kKindNotSet)
{
}

Rdh1DiskFileKeyDescriptor::~Rdh1DiskFileKeyDescriptor() = default;

void Rdh1DiskFileKeyDescriptor::decode(const TlvElement& element, uint32_t offset)
{
    element_ = element;
    offset_ = offset;
    const ByteArray value = element.getValue();
    // With offset 100 the name takes bytes 100 to 107, the number 108, the version 109 and the
    // kind 110.
    keyName_ = value.subArray(offset, kKeyNameLength);
    keyNumber_ = value.at(offset + 8);
    keyVersion_ = value.at(offset + 9);
    keyKind_ = value.at(offset + 10);
}

int32_t Rdh1DiskFileKeyDescriptor::getKeyType() const
{
    if (keyKind_ == kSigningKind) {
        return KeyType::UserSigning;
    }
    if (keyKind_ == kCipherKind) {
        return KeyType::UserDecryption;
    }
    raise<SecurityFileException>(kSource, MessageId::PublicKeyTypeUnknown);
}

ByteArray Rdh1DiskFileKeyDescriptor::encode() const
{
    ByteArray bytes(keyName_);
    // Pads a copy, so a new descriptor's getKeyName still returns the 4 bytes HBCI, while one read
    // from a file returns 8 with blanks.
    bytes.padRight(kKeyNameLength, ' ');
    bytes.append(keyNumber_);
    bytes.append(keyVersion_);
    bytes.append(keyKind_);
    return bytes;
}

} // namespace SecurityApi
