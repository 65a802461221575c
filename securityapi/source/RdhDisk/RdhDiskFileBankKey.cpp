/*
 * Converts one public key record of a bank between its stored bytes and fields. An object is
 * filled either by the full constructor or by parse, and there are no setters, so afterwards only
 * another parse or an assignment changes it. Both ways leave the texts at full width, which lets
 * encoding join them without padding again. Callers see a key type of 1 or 2, while the record and
 * the member hold a kind byte of 0 or 1. Modulus and exponent form the variable tail behind a
 * fixed part.
 */
#include "RdhDisk/RdhDiskFileBankKey.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/TagNotFoundException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileBankKey"};

// Not kept in a member: checkRfu demands this value on reading and encodeRfu writes it back as a
// constant.
constexpr unsigned char kRfu = 0x02;
constexpr unsigned char kSigningKind = 0x00;
constexpr unsigned char kEncryptionKind = 0x01;
constexpr int32_t kBankSigningKeyType = 1;
constexpr int32_t kBankEncryptionKeyType = 2;

// The fixed part ends at 39 + 30 = 69, where the modulus begins. The exponent has no constant,
// since its start depends on the modulus length.
constexpr uint32_t kBankCodeOffset = 3;
constexpr uint32_t kRfuOffset = 33;
constexpr uint32_t kKindOffset = 34;
constexpr uint32_t kVersionOffset = 35;
constexpr uint32_t kNumberOffset = 37;
constexpr uint32_t kNameOffset = 39;
constexpr uint32_t kModulusOffset = 69;

ByteArray padded(const std::string& text, uint32_t width)
{
    ByteArray bytes{std::string_view(text)};
    bytes.padRight(width, ' ');
    return bytes;
}

} // namespace

RdhDiskFileBankKey::RdhDiskFileBankKey(const std::string& countryCode, const std::string& bankCode,
                                       int32_t keyType, uint16_t keyVersion, uint16_t keyNumber,
                                       const std::string& keyName, const ByteArray& modulus,
                                       const ByteArray& exponent)
    : countryCode_(padded(countryCode, kCountryCodeWidth)),
      bankCode_(padded(bankCode, kBankCodeWidth)), keyVersion_(keyVersion), keyNumber_(keyNumber),
      keyName_(padded(keyName, kKeyNameWidth)), modulus_(modulus), exponent_(exponent)
{
    // Maps type 1 to kind 0x00 and type 2 to kind 0x01; getKeyType is the inverse. Any other type
    // raises inside the constructor, so no object comes into being.
    if (keyType == kBankSigningKeyType) {
        keyKind_ = kSigningKind;
    } else if (keyType == kBankEncryptionKeyType) {
        keyKind_ = kEncryptionKind;
    } else {
        raise<ParameterException>(kSource, MessageId::OnlyBankKeysPermitted);
    }
}

RdhDiskFileBankKey::~RdhDiskFileBankKey() = default;

// Members are replaced step by step. A bad reserved byte is found only after country code and bank
// code have been overwritten, so the object should not be used as a key after an exception.
void RdhDiskFileBankKey::parse(const RdhTlvCodec::Element& element)
{
    if (element.tag != RdhTlvCodec::bankKeyTag()) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    parseCountryCode(element);
    parseBankCode(element);
    checkRfu(element);
    parseKeyKind(element);
    parseKeyVersion(element);
    parseKeyNumber(element);
    parseKeyName(element);
    parseModulusAndExponent(element);
}

void RdhDiskFileBankKey::parseCountryCode(const RdhTlvCodec::Element& element)
{
    countryCode_ = element.value.subArray(0, kCountryCodeWidth);
}

void RdhDiskFileBankKey::parseBankCode(const RdhTlvCodec::Element& element)
{
    bankCode_ = element.value.subArray(kBankCodeOffset, kBankCodeWidth);
}

void RdhDiskFileBankKey::checkRfu(const RdhTlvCodec::Element& element) const
{
    if (element.value.at(kRfuOffset) != kRfu) {
        raise<InitMediaException>(kSource, MessageId::RfuEntryInconsistent);
    }
}

void RdhDiskFileBankKey::parseKeyKind(const RdhTlvCodec::Element& element)
{
    // Checked in a local first, so an unknown kind leaves the previous one in place.
    const unsigned char kind = element.value.at(kKindOffset);
    if (kind != kSigningKind && kind != kEncryptionKind) {
        raise<InitMediaException>(kSource, MessageId::KeyTypeUnknown);
    }
    keyKind_ = kind;
}

void RdhDiskFileBankKey::parseKeyVersion(const RdhTlvCodec::Element& element)
{
    keyVersion_ = element.value.getUInt16LE(kVersionOffset);
}

void RdhDiskFileBankKey::parseKeyNumber(const RdhTlvCodec::Element& element)
{
    keyNumber_ = element.value.getUInt16LE(kNumberOffset);
}

void RdhDiskFileBankKey::parseKeyName(const RdhTlvCodec::Element& element)
{
    keyName_ = element.value.subArray(kNameOffset, kKeyNameWidth);
}

void RdhDiskFileBankKey::parseModulusAndExponent(const RdhTlvCodec::Element& element)
{
    uint32_t offset = kModulusOffset;
    // Both calls share one offset, and the first must move it past the modulus for the second to
    // find the exponent. The modulus therefore has to be read first.
    modulus_ = RdhTlvCodec::readReversed(element.value, offset);
    exponent_ = RdhTlvCodec::readReversed(element.value, offset);
}

ByteArray RdhDiskFileBankKey::getCountryCode() const
{
    return countryCode_;
}

ByteArray RdhDiskFileBankKey::getBankCode() const
{
    return bankCode_;
}

uint16_t RdhDiskFileBankKey::getKeyVersion() const
{
    return keyVersion_;
}

uint16_t RdhDiskFileBankKey::getKeyNumber() const
{
    return keyNumber_;
}

int32_t RdhDiskFileBankKey::getKeyType() const
{
    if (keyKind_ == kSigningKind) {
        return kBankSigningKeyType;
    }
    if (keyKind_ == kEncryptionKind) {
        return kBankEncryptionKeyType;
    }
    // Reached when neither the constructor nor parse has set a kind: a default object still holds
    // 0xFF.
    raise<SecurityFileException>(kSource, MessageId::PublicKeyTypeUnknown);
}

ByteArray RdhDiskFileBankKey::getKeyName() const
{
    return keyName_;
}

ByteArray RdhDiskFileBankKey::getModulus() const
{
    return modulus_;
}

ByteArray RdhDiskFileBankKey::getExponent() const
{
    return exponent_;
}

// Meant for a filled object, because country code, bank code and key name go out exactly as held.
// The kind byte comes before the version, matching offsets 34 and 35.
ByteArray RdhDiskFileBankKey::encode() const
{
    ByteArray value = encodeCountryCode();
    value.append(encodeBankCode());
    value.append(encodeRfu());
    value.append(encodeKeyKind());
    value.append(encodeKeyVersion());
    value.append(encodeKeyNumber());
    value.append(encodeKeyName());
    value.append(encodeModulus());
    value.append(encodeExponent());
    return value;
}

ByteArray RdhDiskFileBankKey::encodeCountryCode() const
{
    return countryCode_;
}

ByteArray RdhDiskFileBankKey::encodeBankCode() const
{
    return bankCode_;
}

ByteArray RdhDiskFileBankKey::encodeRfu() const
{
    return ByteArray(kRfu);
}

ByteArray RdhDiskFileBankKey::encodeKeyVersion() const
{
    // Widening to int32_t picks the constructor taking a number, a byte count and the byte order.
    // Version 0x0102 becomes 02 01, and 16 bits always fit in the two bytes.
    return ByteArray(int32_t{keyVersion_}, 2, true);
}

ByteArray RdhDiskFileBankKey::encodeKeyNumber() const
{
    return ByteArray(int32_t{keyNumber_}, 2, true);
}

ByteArray RdhDiskFileBankKey::encodeKeyKind() const
{
    return ByteArray(keyKind_);
}

ByteArray RdhDiskFileBankKey::encodeKeyName() const
{
    return keyName_;
}

ByteArray RdhDiskFileBankKey::encodeModulus() const
{
    // Undoes the reversal made by readReversed, so the member keeps the opposite byte order to the
    // record.
    return RdhTlvCodec::writeReversed(modulus_);
}

ByteArray RdhDiskFileBankKey::encodeExponent() const
{
    return RdhTlvCodec::writeReversed(exponent_);
}

} // namespace SecurityApi
