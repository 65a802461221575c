/*
 * Converts one bank access record between a fixed byte layout and separate fields. Parsing checks
 * the tag and then runs one step per field, each cutting its piece at a fixed offset. Encoding
 * joins the pieces in the same order, so there a field's position follows only from the widths
 * before it. The setters and the text encoders share one padding helper, which keeps both
 * directions aligned. The flag byte is left to a key state container, and equality looks at a
 * subset of the fields.
 */
#include "RdhDisk/RdhDiskFileBankConnectionData.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhDiskFileBankConnectionData"};

// Each offset is the previous offset plus the previous field's width, and the country code starts
// at 0. For example, the bank name starts at 3 + 30 = 33 and the user id at 33 + 60 = 93. The flag
// byte at 236 is the last of the 237 bytes. A changed width shifts every later offset.
constexpr uint32_t kBankCodeOffset = 3;
constexpr uint32_t kBankNameOffset = 33;
constexpr uint32_t kUserIdOffset = 93;
constexpr uint32_t kCustomerIdOffset = 123;
constexpr uint32_t kCustSysIdOffset = 153;
constexpr uint32_t kCommunicationServiceOffset = 183;
constexpr uint32_t kCommunicationAddressOffset = 184;
constexpr uint32_t kSignatureCounterOffset = 234;
constexpr uint32_t kKeyStateOffset = 236;

// The text at its field width; ParameterException 51 when it is longer.
ByteArray padded(const ByteArray& text, uint32_t width)
{
    // Works on a copy, so the caller's text stays as it is and a failing pad cannot touch the
    // field being set.
    ByteArray field(text);
    field.padRight(width, ' ');
    return field;
}

} // namespace

RdhDiskFileBankConnectionData::~RdhDiskFileBankConnectionData() = default;

// The fields are overwritten one by one, so an exception midway leaves a mix of new and old
// values. With a value of 200 bytes, the fields up to the service byte are already replaced when
// the address step, which needs bytes 184 to 233, raises. A wrong tag is caught before anything
// changes.
void RdhDiskFileBankConnectionData::parse(const RdhTlvCodec::Element& element)
{
    if (element.tag != RdhTlvCodec::bankConnectionDataTag()) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    parseCountryCode(element);
    parseBankCode(element);
    parseBankName(element);
    parseUserId(element);
    parseCustomerId(element);
    parseCustSysId(element);
    parseCommunicationService(element);
    parseCommunicationAddress(element);
    parseSignatureCounter(element);
    parseKeyState(element);
}

void RdhDiskFileBankConnectionData::parseCountryCode(const RdhTlvCodec::Element& element)
{
    countryCode_ = element.value.subArray(0, kCountryCodeWidth);
}

void RdhDiskFileBankConnectionData::parseBankCode(const RdhTlvCodec::Element& element)
{
    bankCode_ = element.value.subArray(kBankCodeOffset, kBankCodeWidth);
}

void RdhDiskFileBankConnectionData::parseBankName(const RdhTlvCodec::Element& element)
{
    bankName_ = element.value.subArray(kBankNameOffset, kBankNameWidth);
}

void RdhDiskFileBankConnectionData::parseUserId(const RdhTlvCodec::Element& element)
{
    userId_ = element.value.subArray(kUserIdOffset, kUserIdWidth);
}

void RdhDiskFileBankConnectionData::parseCustomerId(const RdhTlvCodec::Element& element)
{
    customerId_ = element.value.subArray(kCustomerIdOffset, kCustomerIdWidth);
}

void RdhDiskFileBankConnectionData::parseCustSysId(const RdhTlvCodec::Element& element)
{
    custSysId_ = element.value.subArray(kCustSysIdOffset, kCustSysIdWidth);
}

void RdhDiskFileBankConnectionData::parseCommunicationService(const RdhTlvCodec::Element& element)
{
    communicationService_ = element.value.at(kCommunicationServiceOffset);
}

void RdhDiskFileBankConnectionData::parseCommunicationAddress(const RdhTlvCodec::Element& element)
{
    communicationAddress_ =
        element.value.subArray(kCommunicationAddressOffset, kCommunicationAddressWidth);
}

void RdhDiskFileBankConnectionData::parseSignatureCounter(const RdhTlvCodec::Element& element)
{
    // Reads two bytes, low byte first: 34 12 gives 0x1234 = 4660. A parsed counter therefore lies
    // between 0 and 65535, although the member is wider.
    signatureCounter_ = element.value.getUInt16LE(kSignatureCounterOffset);
}

void RdhDiskFileBankConnectionData::parseKeyState(const RdhTlvCodec::Element& element)
{
    // The raw byte goes to the container, which turns it into a KeyState when getKeyState asks for
    // one.
    keyState_.setFlags(element.value.at(kKeyStateOffset));
}

// The blanks belong to the result: after setting "AB" this gives "AB" followed by one blank.
// Callers comparing with unpadded text must allow for that, here and in the other text getters.
ByteArray RdhDiskFileBankConnectionData::getCountryCode() const
{
    return countryCode_;
}

void RdhDiskFileBankConnectionData::setCountryCode(const ByteArray& text)
{
    countryCode_ = padded(text, kCountryCodeWidth);
}

ByteArray RdhDiskFileBankConnectionData::getBankCode() const
{
    return bankCode_;
}

void RdhDiskFileBankConnectionData::setBankCode(const ByteArray& text)
{
    bankCode_ = padded(text, kBankCodeWidth);
}

ByteArray RdhDiskFileBankConnectionData::getBankName() const
{
    return bankName_;
}

void RdhDiskFileBankConnectionData::setBankName(const ByteArray& text)
{
    bankName_ = padded(text, kBankNameWidth);
}

ByteArray RdhDiskFileBankConnectionData::getUserId() const
{
    return userId_;
}

void RdhDiskFileBankConnectionData::setUserId(const ByteArray& text)
{
    userId_ = padded(text, kUserIdWidth);
}

ByteArray RdhDiskFileBankConnectionData::getCustomerId() const
{
    return customerId_;
}

void RdhDiskFileBankConnectionData::setCustomerId(const ByteArray& text)
{
    customerId_ = padded(text, kCustomerIdWidth);
}

ByteArray RdhDiskFileBankConnectionData::getCustSysId() const
{
    return custSysId_;
}

void RdhDiskFileBankConnectionData::setCustSysId(const ByteArray& text)
{
    custSysId_ = padded(text, kCustSysIdWidth);
}

unsigned char RdhDiskFileBankConnectionData::getCommunicationService() const
{
    return communicationService_;
}

void RdhDiskFileBankConnectionData::setCommunicationService(unsigned char service)
{
    communicationService_ = service;
}

ByteArray RdhDiskFileBankConnectionData::getCommunicationAddress() const
{
    return communicationAddress_;
}

void RdhDiskFileBankConnectionData::setCommunicationAddress(const ByteArray& text)
{
    communicationAddress_ = padded(text, kCommunicationAddressWidth);
}

int32_t RdhDiskFileBankConnectionData::getSignatureCounter() const
{
    return signatureCounter_;
}

// Takes the full 32-bit value; the cut to 16 bits happens only in encodeSignatureCounter, so the
// getter can return more than a written record will hold.
void RdhDiskFileBankConnectionData::setSignatureCounter(int32_t counter)
{
    signatureCounter_ = counter;
}

KeyState RdhDiskFileBankConnectionData::getKeyState() const
{
    return keyState_.getKeyState();
}

void RdhDiskFileBankConnectionData::setKeyState(const KeyState& state)
{
    keyState_.setKeyState(state);
}

ByteArray RdhDiskFileBankConnectionData::encode() const
{
    // The order of the appends is the record layout, as no offsets are used here. Swapping two
    // lines, or an override that returns another length, would move all following fields away from
    // where parse looks for them.
    ByteArray value = encodeCountryCode();
    value.append(encodeBankCode());
    value.append(encodeBankName());
    value.append(encodeUserId());
    value.append(encodeCustomerId());
    value.append(encodeCustSysId());
    value.append(encodeCommunicationService());
    value.append(encodeCommunicationAddress());
    value.append(encodeSignatureCounter());
    value.append(encodeKeyState());
    return value;
}

// Pads again although setters already did, because a field never set is still empty. It then
// becomes three blanks, and the bank code keeps its place at offset 3. The other text encoders do
// the same.
ByteArray RdhDiskFileBankConnectionData::encodeCountryCode() const
{
    return padded(countryCode_, kCountryCodeWidth);
}

ByteArray RdhDiskFileBankConnectionData::encodeBankCode() const
{
    return padded(bankCode_, kBankCodeWidth);
}

ByteArray RdhDiskFileBankConnectionData::encodeBankName() const
{
    return padded(bankName_, kBankNameWidth);
}

ByteArray RdhDiskFileBankConnectionData::encodeUserId() const
{
    return padded(userId_, kUserIdWidth);
}

ByteArray RdhDiskFileBankConnectionData::encodeCustSysId() const
{
    return padded(custSysId_, kCustSysIdWidth);
}

ByteArray RdhDiskFileBankConnectionData::encodeCustomerId() const
{
    return padded(customerId_, kCustomerIdWidth);
}

// Exactly one byte, which puts the address that follows at offset 184.
ByteArray RdhDiskFileBankConnectionData::encodeCommunicationService() const
{
    return ByteArray(communicationService_);
}

ByteArray RdhDiskFileBankConnectionData::encodeCommunicationAddress() const
{
    return padded(communicationAddress_, kCommunicationAddressWidth);
}

// A counter of 65537 (0x10001) is written as 1, in the bytes 01 00. The object itself keeps 65537.
ByteArray RdhDiskFileBankConnectionData::encodeSignatureCounter() const
{
    // The field has 16 bits: higher bits of the counter are dropped.
    return ByteArray(signatureCounter_ & 0xFFFF, 2, true);
}

ByteArray RdhDiskFileBankConnectionData::encodeKeyState() const
{
    return ByteArray(keyState_.encode());
}

// Texts are compared with their padding, so a field set to "" differs from one never set: the
// first holds blanks, the second is empty, even though both encode alike.
bool RdhDiskFileBankConnectionData::operator==(const RdhDiskFileBankConnectionData& other) const
{
    return countryCode_ == other.countryCode_ && bankCode_ == other.bankCode_ &&
           userId_ == other.userId_ && custSysId_ == other.custSysId_ &&
           communicationService_ == other.communicationService_ &&
           communicationAddress_ == other.communicationAddress_ && keyState_ == other.keyState_;
}

} // namespace SecurityApi
