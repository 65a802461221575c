/*
 * Translates a bank access between its fixed-width F4 value and separate fields. Decoding cuts the
 * value at fixed offsets, the setters bring new texts to the same widths, and encoding joins the
 * fields again in the same order. The element read from is merely kept: encoding works from the
 * fields, so changes made by setters reach the output.
 */
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileBankConnection"};

// Works on a copy, so the caller's text stays as it is. A bank code of 5 characters, for example,
// comes back with 3 blanks behind it.
ByteArray padded(const ByteArray& text, uint32_t width)
{
    ByteArray field(text);
    field.padRight(width, ' ');
    return field;
}

} // namespace

Rdh1DiskFileBankConnection::Rdh1DiskFileBankConnection() : element_(ByteArray(), ByteArray()) {}

Rdh1DiskFileBankConnection::~Rdh1DiskFileBankConnection() = default;

void Rdh1DiskFileBankConnection::decode(const TlvElement& element)
{
    if (!hasRdh1Tag(element, kRdh1BankConnectionTag)) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    const ByteArray value = element.getValue();
    // Read into a copy first: a value too short leaves this record as it was.
    Rdh1DiskFileBankConnection read;
    read.element_ = element;
    read.countryCode_ = value.subArray(0, kCountryCodeWidth);
    read.bankCode_ = value.subArray(3, kBankCodeWidth);
    read.bankName_ = value.subArray(11, kBankNameWidth);
    read.userId_ = value.subArray(31, kUserIdWidth);
    read.custSysId_ = value.subArray(61, kCustSysIdWidth);
    // The offsets are running sums of the widths: 3 + 8 + 20 + 30 + 30 = 91 puts the ring number
    // at 91 and 92, the service at 93, the address at 94 to 121, the add-on at 122 and 123 and the
    // flags at 124. A changed width moves every later offset here.
    read.keyRingNumber_ = value.getUInt16(91);
    read.communicationService_ = value.at(93);
    read.communicationAddress_ = value.subArray(94, kCommunicationAddressWidth);
    read.communicationAddressAddOn_ = value.subArray(122, kCommunicationAddressAddOnWidth);
    read.keyState_.setFlags(value.at(124));
    *this = read;
}

void Rdh1DiskFileBankConnection::setCountryCode(const ByteArray& text)
{
    // The padded copy is complete before the assignment, so a text that is too long throws while
    // the old value is still in place. The other text setters work the same way.
    countryCode_ = padded(text, kCountryCodeWidth);
}

void Rdh1DiskFileBankConnection::setBankCode(const ByteArray& text)
{
    bankCode_ = padded(text, kBankCodeWidth);
}

void Rdh1DiskFileBankConnection::setBankName(const ByteArray& text)
{
    bankName_ = padded(text, kBankNameWidth);
}

void Rdh1DiskFileBankConnection::setUserId(const ByteArray& text)
{
    userId_ = padded(text, kUserIdWidth);
}

void Rdh1DiskFileBankConnection::setCustSysId(const ByteArray& text)
{
    custSysId_ = padded(text, kCustSysIdWidth);
}

void Rdh1DiskFileBankConnection::setCommunicationAddress(const ByteArray& text)
{
    communicationAddress_ = padded(text, kCommunicationAddressWidth);
}

void Rdh1DiskFileBankConnection::setCommunicationAddressAddOn(const ByteArray& text)
{
    communicationAddressAddOn_ = padded(text, kCommunicationAddressAddOnWidth);
}

ByteArray Rdh1DiskFileBankConnection::encode() const
{
    // Padded again because a field that was never set is still empty; without the blanks every
    // later field would move forward.
    ByteArray value = padded(countryCode_, kCountryCodeWidth);
    value.append(padded(bankCode_, kBankCodeWidth));
    value.append(padded(bankName_, kBankNameWidth));
    value.append(padded(userId_, kUserIdWidth));
    value.append(padded(custSysId_, kCustSysIdWidth));
    // High byte first, matching getUInt16 in decode: ring number 258 is written as 01 02.
    value.append(static_cast<unsigned char>(keyRingNumber_ >> 8));
    value.append(static_cast<unsigned char>(keyRingNumber_));
    value.append(communicationService_);
    value.append(padded(communicationAddress_, kCommunicationAddressWidth));
    value.append(padded(communicationAddressAddOn_, kCommunicationAddressAddOnWidth));
    value.append(keyState_.encode());
    return value;
}

bool Rdh1DiskFileBankConnection::operator==(const Rdh1DiskFileBankConnection& other) const
{
    return countryCode_ == other.countryCode_ && bankCode_ == other.bankCode_ &&
           bankName_ == other.bankName_ && userId_ == other.userId_ &&
           custSysId_ == other.custSysId_ && keyRingNumber_ == other.keyRingNumber_ &&
           communicationService_ == other.communicationService_ &&
           communicationAddress_ == other.communicationAddress_ &&
           communicationAddressAddOn_ == other.communicationAddressAddOn_ &&
           keyState_ == other.keyState_;
}

} // namespace SecurityApi
