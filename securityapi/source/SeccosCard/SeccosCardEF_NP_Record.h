#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyStateContainer.h"
#include "SeccosCard/SeccosCardHashValueInfo.h"
#include "SeccosCard/SeccosCardInfoUserKey.h"

#include <cstdint>

namespace SecurityApi {

// One record of the SECCOS notepad as values: a bank entry (an HBCI
// parameter block) with its bank, key state, one or two communication
// addresses, user and user keys. "Valid" means it was read as a bank entry
// of a known version, "free" that it may take a new entry. Every setter
// refuses a value above its limit with ParameterException and leaves the
// record as it was.
class SeccosCardEF_NP_Record {
public:
    static constexpr unsigned char kTcpIp = 0x02;

    SeccosCardEF_NP_Record() = default;
    SeccosCardEF_NP_Record(const SeccosCardEF_NP_Record&) = default;
    SeccosCardEF_NP_Record& operator=(const SeccosCardEF_NP_Record&) = default;
    virtual ~SeccosCardEF_NP_Record();

    virtual void setVersion(const ByteArray& version);
    virtual void setBankName(const ByteArray& name);
    virtual void setCountryCode(const ByteArray& code);
    virtual void setBankCode(const ByteArray& code);
    virtual void setHashValueInfo(const SeccosCardHashValueInfo& info);
    virtual void setKeyStateContainer(const KeyStateContainer& state);
    // 02, or the character "2", which is stored as 02.
    virtual void setCommunicationService(unsigned char service);
    virtual void setCommunicationServiceTcpIp();
    virtual void setCommunicationAddress(const ByteArray& address);
    virtual void setCommunicationService2(unsigned char service);
    virtual void setCommunicationService2TcpIp();
    virtual void setCommunicationAddress2(const ByteArray& address);
    virtual void setUserId(const ByteArray& userId);
    virtual void setCustomerId(const ByteArray& customerId);
    virtual void setInfoUserKey(const KeyInfo& type0, const KeyInfo& type3, const KeyInfo& type6);
    virtual void setInfoUserKey(const ByteArray& stored);
    virtual void setValid(bool valid) { valid_ = valid; }
    virtual void setFree(bool free) { free_ = free; }

    virtual ByteArray getVersion() const { return version_; }
    virtual ByteArray getBankName() const { return bankName_; }
    virtual ByteArray getCountryCode() const { return countryCode_; }
    virtual ByteArray getBankCode() const { return bankCode_; }
    virtual SeccosCardHashValueInfo getHashValueInfo() const { return hashValueInfo_; }
    virtual KeyStateContainer getKeyStateContainer() const { return keyState_; }
    virtual unsigned char getCommunicationService() const { return service_; }
    virtual ByteArray getCommunicationAddress() const { return address_; }
    virtual unsigned char getCommunicationService2() const { return service2_; }
    virtual ByteArray getCommunicationAddress2() const { return address2_; }
    virtual ByteArray getUserId() const { return userId_; }
    virtual ByteArray getCustomerId() const { return customerId_; }
    // Key type 0, 3 or 6; ParameterException 219 for any other.
    virtual KeyInfo getKeyInfo(int32_t keyType) const;
    // The 18-byte stored form of the user keys.
    virtual ByteArray getInfoUserKey() const;
    virtual bool isValid() const { return valid_; }
    virtual bool isFree() const { return free_; }

private:
    ByteArray version_{std::string_view("001")};
    ByteArray bankName_;
    ByteArray countryCode_;
    ByteArray bankCode_;
    SeccosCardHashValueInfo hashValueInfo_;
    KeyStateContainer keyState_;
    // A new record's services are TCP/IP, the only one there is.
    unsigned char service_ = kTcpIp;
    ByteArray address_;
    unsigned char service2_ = kTcpIp;
    ByteArray address2_;
    ByteArray userId_;
    ByteArray customerId_;
    SeccosCardInfoUserKey infoUserKey_;
    bool valid_ = false;
    bool free_ = true;
};

} // namespace SecurityApi
