#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SecurityApi {

// One bank access (bank entry) as a medium stores it.
class BankingAccount {
public:
    static constexpr uint8_t MaxCustomerIds = 15;

    BankingAccount();
    BankingAccount(const BankingAccount&) = default;
    BankingAccount& operator=(const BankingAccount&) = default;
    virtual ~BankingAccount();

    // Trimmed and padded to three digits with leading zeros; a code that is
    // then not all digits becomes "280". ParameterException 496 when the
    // trimmed code is longer than three characters (the account is unchanged).
    void setCountryCode(const std::string& code);
    void setBankCode(const std::string& code);
    void setBankName(const std::string& name);
    void setUserId(const std::string& id);
    void setCustSysId(const std::string& id);
    BankingAccount& setCommunicationService(uint8_t service);
    void setCommunicationAddress(const std::string& address);
    void setCommunicationAddressAddOn(const std::string& addOn);
    // Appends the trimmed id; a blank id is ignored. ParameterException 134
    // once 15 ids are held.
    void addCustomerId(const std::string& id);
    void setBankReference(int16_t reference);

    std::string getCountryCode() const { return countryCode_; }
    std::string getBankCode() const { return bankCode_; }
    std::string getBankName() const { return bankName_; }
    std::string getUserId() const { return userId_; }
    std::string getCustSysId() const { return custSysId_; }
    uint8_t getCommunicationService() const { return communicationService_; }
    std::string getCommunicationAddress() const { return communicationAddress_; }
    std::string getCommunicationAddressAddOn() const { return communicationAddressAddOn_; }
    std::vector<std::string> getCustomerIds() const { return customerIds_; }
    uint8_t getCustomerIdCount() const { return static_cast<uint8_t>(customerIds_.size()); }
    // The empty text when no ids are held; ParameterException 134 for an
    // index past the end.
    std::string getCustomerId(uint8_t index) const;
    // ContentException 25 while the reference is not set.
    uint16_t getBankReference() const;
    bool hasBankReference() const noexcept { return bankReference_ != -1; }

    // True when the bank code and a country code other than zeros are set.
    bool isComplete() const;

    // Compares everything but the bank reference: the same bank access read
    // from two positions of a medium is equal.
    bool operator==(const BankingAccount& other) const;
    bool operator!=(const BankingAccount& other) const { return !(*this == other); }

private:
    std::string countryCode_;
    std::string bankCode_;
    std::string bankName_;
    std::string userId_;
    std::string custSysId_;
    uint8_t communicationService_ = 0;
    std::string communicationAddress_;
    std::string communicationAddressAddOn_;
    std::vector<std::string> customerIds_;
    int16_t bankReference_ = -1;
};

} // namespace SecurityApi
