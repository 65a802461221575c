#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyStateContainer.h"

#include <cstdint>

namespace SecurityApi {

// One bank access of an RDH-1 key file, the 125-byte F4 value: country
// code, bank code, bank name, user id and customer system id as
// blank-padded texts, the number of the user key ring the access uses (two
// bytes, big-endian), the communication service, address and add-on, and
// the key-state flag byte. Texts are kept as they stand, blanks included.
class Rdh1DiskFileBankConnection {
public:
    static constexpr uint32_t kValueLength = 125;
    static constexpr uint32_t kCountryCodeWidth = 3;
    static constexpr uint32_t kBankCodeWidth = 8;
    static constexpr uint32_t kBankNameWidth = 20;
    static constexpr uint32_t kUserIdWidth = 30;
    static constexpr uint32_t kCustSysIdWidth = 30;
    static constexpr uint32_t kCommunicationAddressWidth = 28;
    static constexpr uint32_t kCommunicationAddressAddOnWidth = 2;

    Rdh1DiskFileBankConnection();
    Rdh1DiskFileBankConnection(const Rdh1DiskFileBankConnection&) = default;
    Rdh1DiskFileBankConnection& operator=(const Rdh1DiskFileBankConnection&) = default;
    virtual ~Rdh1DiskFileBankConnection();

    // TagNotFoundException 502 unless the tag is the one byte F4 (the record
    // is then unchanged); ParameterException 52, 53 or 54 for a value too
    // short for a field. Bytes beyond the layout are ignored.
    virtual void decode(const TlvElement& element);

    // Text setters pad with blanks to the field width; ParameterException 51
    // for a longer text, which leaves the field unchanged.
    virtual ByteArray getCountryCode() const { return countryCode_; }
    virtual void setCountryCode(const ByteArray& text);
    virtual ByteArray getBankCode() const { return bankCode_; }
    virtual void setBankCode(const ByteArray& text);
    virtual ByteArray getBankName() const { return bankName_; }
    virtual void setBankName(const ByteArray& text);
    virtual ByteArray getUserId() const { return userId_; }
    virtual void setUserId(const ByteArray& text);
    virtual ByteArray getCustSysId() const { return custSysId_; }
    virtual void setCustSysId(const ByteArray& text);
    virtual uint16_t getKeyRingNumber() const { return keyRingNumber_; }
    virtual void setKeyRingNumber(uint16_t number) { keyRingNumber_ = number; }
    virtual unsigned char getCommunicationService() const { return communicationService_; }
    virtual void setCommunicationService(unsigned char service) { communicationService_ = service; }
    virtual ByteArray getCommunicationAddress() const { return communicationAddress_; }
    virtual void setCommunicationAddress(const ByteArray& text);
    virtual ByteArray getCommunicationAddressAddOn() const { return communicationAddressAddOn_; }
    virtual void setCommunicationAddressAddOn(const ByteArray& text);
    virtual KeyState getKeyState() const { return keyState_.getKeyState(); }
    virtual void setKeyState(const KeyState& state) { keyState_.setKeyState(state); }
    // The 125 bytes; every text padded with blanks to its width again.
    virtual ByteArray encode() const;

    // Every field and the key-state flags; not the element read from.
    bool operator==(const Rdh1DiskFileBankConnection& other) const;
    bool operator!=(const Rdh1DiskFileBankConnection& other) const { return !(*this == other); }

private:
    TlvElement element_;
    ByteArray countryCode_;
    ByteArray bankCode_;
    ByteArray bankName_;
    ByteArray userId_;
    ByteArray custSysId_;
    uint16_t keyRingNumber_ = 0;
    unsigned char communicationService_ = 0;
    ByteArray communicationAddress_;
    ByteArray communicationAddressAddOn_;
    KeyStateContainer keyState_;
};

} // namespace SecurityApi
