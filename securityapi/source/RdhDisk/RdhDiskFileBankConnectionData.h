#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyStateContainer.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <cstdint>

namespace SecurityApi {

// Who the bank and the user of a bank access are, with the access's
// signature counter and key flags: the "KD" record of an RDH key file. Texts
// are byte strings kept at their fixed width, padded on the right with
// blanks; the bytes are stored unconverted.
class RdhDiskFileBankConnectionData {
public:
    static constexpr uint32_t kCountryCodeWidth = 3;
    static constexpr uint32_t kBankCodeWidth = 30;
    static constexpr uint32_t kBankNameWidth = 60;
    static constexpr uint32_t kUserIdWidth = 30;
    static constexpr uint32_t kCustomerIdWidth = 30;
    static constexpr uint32_t kCustSysIdWidth = 30;
    static constexpr uint32_t kCommunicationAddressWidth = 50;
    // The whole "KD" value.
    static constexpr uint32_t kValueLength = 237;

    RdhDiskFileBankConnectionData() = default;
    RdhDiskFileBankConnectionData(const RdhDiskFileBankConnectionData&) = default;
    RdhDiskFileBankConnectionData& operator=(const RdhDiskFileBankConnectionData&) = default;
    virtual ~RdhDiskFileBankConnectionData();

    // TagNotFoundException 502 for another tag. The length is not checked as
    // a whole: a value too short for a field raises ParameterException in
    // that field's step, bytes behind the flag byte are ignored.
    virtual void parse(const RdhTlvCodec::Element& element);

    // Each text setter pads to the field width; a longer text raises
    // ParameterException 51 and leaves the field as it was.
    virtual ByteArray getCountryCode() const;
    virtual void setCountryCode(const ByteArray& text);
    virtual ByteArray getBankCode() const;
    virtual void setBankCode(const ByteArray& text);
    virtual ByteArray getBankName() const;
    virtual void setBankName(const ByteArray& text);
    virtual ByteArray getUserId() const;
    virtual void setUserId(const ByteArray& text);
    virtual ByteArray getCustomerId() const;
    virtual void setCustomerId(const ByteArray& text);
    virtual ByteArray getCustSysId() const;
    virtual void setCustSysId(const ByteArray& text);
    virtual unsigned char getCommunicationService() const;
    virtual void setCommunicationService(unsigned char service);
    virtual ByteArray getCommunicationAddress() const;
    virtual void setCommunicationAddress(const ByteArray& text);
    // The file keeps only the low 16 bits.
    virtual int32_t getSignatureCounter() const;
    virtual void setSignatureCounter(int32_t counter);
    virtual KeyState getKeyState() const;
    virtual void setKeyState(const KeyState& state);
    // The 237-byte "KD" value.
    virtual ByteArray encode() const;

    // Compares the fields that name the access and its flags; bank name,
    // customer id and signature counter do not count.
    bool operator==(const RdhDiskFileBankConnectionData& other) const;
    bool operator!=(const RdhDiskFileBankConnectionData& other) const { return !(*this == other); }

protected:
    virtual void parseCountryCode(const RdhTlvCodec::Element& element);
    virtual void parseBankCode(const RdhTlvCodec::Element& element);
    virtual void parseBankName(const RdhTlvCodec::Element& element);
    virtual void parseUserId(const RdhTlvCodec::Element& element);
    virtual void parseCustomerId(const RdhTlvCodec::Element& element);
    virtual void parseCustSysId(const RdhTlvCodec::Element& element);
    virtual void parseCommunicationService(const RdhTlvCodec::Element& element);
    virtual void parseCommunicationAddress(const RdhTlvCodec::Element& element);
    virtual void parseSignatureCounter(const RdhTlvCodec::Element& element);
    virtual void parseKeyState(const RdhTlvCodec::Element& element);

    virtual ByteArray encodeCountryCode() const;
    virtual ByteArray encodeBankCode() const;
    virtual ByteArray encodeBankName() const;
    virtual ByteArray encodeUserId() const;
    virtual ByteArray encodeCustSysId() const;
    virtual ByteArray encodeCustomerId() const;
    virtual ByteArray encodeCommunicationService() const;
    virtual ByteArray encodeCommunicationAddress() const;
    virtual ByteArray encodeSignatureCounter() const;
    virtual ByteArray encodeKeyState() const;

private:
    ByteArray countryCode_;
    ByteArray bankCode_;
    ByteArray bankName_;
    ByteArray userId_;
    ByteArray customerId_;
    ByteArray custSysId_;
    unsigned char communicationService_ = 0;
    ByteArray communicationAddress_;
    int32_t signatureCounter_ = 1;
    KeyStateContainer keyState_;
};

} // namespace SecurityApi
