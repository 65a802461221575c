/*
 * Holds a bank's public key and converts it to and from the fixed-width F5 value. A key enters
 * either through the long constructor, which pads its parts, or through decode, which cuts them
 * out at full width. Both ways leave fields that encode can join without further work. The kind
 * byte is translated to a key type only on request.
 */
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileBankKey"};

constexpr unsigned char kSigningKind = 0;
constexpr unsigned char kCipherKind = 1;

ByteArray padRight(const ByteArray& text, uint32_t width)
{
    ByteArray field(text);
    field.padRight(width, ' ');
    return field;
}

// Zeros in front keep the value of a big-endian number: the exponent 01 00 01 becomes 125 zero
// bytes followed by 01 00 01.
ByteArray padLeft(const ByteArray& number, uint32_t width)
{
    ByteArray field(number);
    field.padLeft(width, 0);
    return field;
}

unsigned char kindForKeyType(int32_t keyType)
{
    if (keyType == KeyType::BankSignature) {
        return kSigningKind;
    }
    if (keyType == KeyType::BankEncryption) {
        return kCipherKind;
    }
    raise<ParameterException>(kSource, MessageId::OnlyBankKeysPermitted);
}

} // namespace

Rdh1DiskFileBankKey::Rdh1DiskFileBankKey() : element_(ByteArray(), ByteArray()) {}

// The parameters take key number before key version, while the record stores the version first.
// Both are single bytes, so the compiler does not notice a swap.
Rdh1DiskFileBankKey::Rdh1DiskFileBankKey(const ByteArray& countryCode, const ByteArray& bankCode,
                                         unsigned char keyNumber, unsigned char keyVersion,
                                         int32_t keyType, const ByteArray& name,
                                         const ByteArray& modulus, const ByteArray& exponent)
    : element_(ByteArray(), ByteArray()), countryCode_(padRight(countryCode, kCountryCodeWidth)),
      bankCode_(padRight(bankCode, kBankCodeWidth)), keyVersion_(keyVersion), keyNumber_(keyNumber),
      keyKind_(kindForKeyType(keyType)), name_(padRight(name, kNameWidth)),
      modulus_(padLeft(modulus, kNumberWidth)), exponent_(padLeft(exponent, kNumberWidth))
{
}

Rdh1DiskFileBankKey::~Rdh1DiskFileBankKey() = default;

void Rdh1DiskFileBankKey::decode(const TlvElement& element)
{
    const ByteArray tag = element.getTag();
    // The empty test must come first, since at(0) needs a byte to read. Just the first tag byte is
    // compared.
    if (tag.empty() || tag.at(0) != kRdh1BankKeyTag) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    const ByteArray value = element.getValue();
    // Filled separately and assigned at the end, so a value that is too short leaves this key
    // unchanged.
    Rdh1DiskFileBankKey read;
    read.element_ = element;
    read.countryCode_ = value.subArray(0, kCountryCodeWidth);
    read.bankCode_ = value.subArray(3, kBankCodeWidth);
    read.keyVersion_ = value.at(11);
    read.keyNumber_ = value.at(12);
    read.keyKind_ = value.at(13);
    read.name_ = value.subArray(14, kNameWidth);
    // 3 + 8 + 3 single bytes + 30 gives 44 for the modulus, and 128 more gives 172 for the
    // exponent, which ends at 300.
    read.modulus_ = value.subArray(44, kNumberWidth);
    read.exponent_ = value.subArray(172, kNumberWidth);
    *this = read;
}

// Since decode accepts any kind byte, a key of unknown kind can be loaded and written back; it
// fails here, when its type is asked for.
int32_t Rdh1DiskFileBankKey::getKeyType() const
{
    if (keyKind_ == kSigningKind) {
        return KeyType::BankSignature;
    }
    if (keyKind_ == kCipherKind) {
        return KeyType::BankEncryption;
    }
    raise<SecurityFileException>(kSource, MessageId::PublicKeyTypeUnknown);
}

ByteArray Rdh1DiskFileBankKey::encode() const
{
    ByteArray value(countryCode_);
    value.append(bankCode_);
    value.append(keyVersion_);
    value.append(keyNumber_);
    value.append(keyKind_);
    value.append(name_);
    value.append(modulus_);
    value.append(exponent_);
    return value;
}

} // namespace SecurityApi
