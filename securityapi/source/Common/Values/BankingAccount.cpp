/*
 * Normalises and checks the fields of one bank access. The text setters store trimmed copies, so
 * the comparison and the completeness test work on values without surrounding blanks. Country
 * code, customer ids and bank reference carry rules of their own: a default, an upper limit and a
 * marker for not set. Breaking the customer id limit or reading an unset reference raises an
 * exception.
 */
#include "Common/Values/BankingAccount.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/BankingAccount"};

} // namespace

BankingAccount::BankingAccount() = default;

BankingAccount::~BankingAccount() = default;

void BankingAccount::setCountryCode(const std::string& code)
{
    // " 49 " becomes "049" and is kept, while "DE" becomes "0DE", is not numeric and ends as
    // "280". A blank code gives "000", which isComplete() later counts as missing.
    const std::string t = padLeftWithZeros(trim(code), 3);
    countryCode_ = isNumeric(ByteArray(t)) ? t : "280";
}

void BankingAccount::setBankCode(const std::string& code)
{
    bankCode_ = trim(code);
}

void BankingAccount::setBankName(const std::string& name)
{
    bankName_ = trim(name);
}

void BankingAccount::setUserId(const std::string& id)
{
    userId_ = trim(id);
}

void BankingAccount::setCustSysId(const std::string& id)
{
    custSysId_ = trim(id);
}

BankingAccount& BankingAccount::setCommunicationService(uint8_t service)
{
    communicationService_ = service;
    return *this;
}

void BankingAccount::setCommunicationAddress(const std::string& address)
{
    communicationAddress_ = trim(address);
}

void BankingAccount::setCommunicationAddressAddOn(const std::string& addOn)
{
    communicationAddressAddOn_ = trim(addOn);
}

void BankingAccount::addCustomerId(const std::string& id)
{
    // The limit is tested before the id is trimmed, so a full list raises even for a blank id.
    if (customerIds_.size() >= MaxCustomerIds) {
        raise<ParameterException>(kSource, MessageId::MaximumNumberCustomerIdsExceededMaximumNumber,
                                  std::to_string(customerIds_.size()));
    }
    std::string t = trim(id);
    if (!t.empty()) {
        customerIds_.push_back(std::move(t));
    }
}

void BankingAccount::setBankReference(int16_t reference)
{
    bankReference_ = reference;
}

std::string BankingAccount::getCustomerId(uint8_t index) const
{
    if (customerIds_.empty()) {
        return std::string();
    }
    // Valid indexes run from 0 to size - 1. An empty list was answered above, so index 0 does not
    // raise there.
    if (index >= customerIds_.size()) {
        raise<ParameterException>(kSource, MessageId::MaximumNumberCustomerIdsExceededMaximumNumber,
                                  std::to_string(customerIds_.size()));
    }
    return customerIds_[index];
}

uint16_t BankingAccount::getBankReference() const
{
    // -1 marks a reference that is not set, so setBankReference(-1) brings an account back to that
    // state.
    if (bankReference_ == -1) {
        raise<ContentException>(kSource, MessageId::BankReferenceNotSet);
    }
    return static_cast<uint16_t>(bankReference_);
}

bool BankingAccount::isComplete() const
{
    // "000" strips to nothing and counts as no country code; "049" leaves "49" and passes.
    return !bankCode_.empty() && !stripLeadingZeros(countryCode_).empty();
}

bool BankingAccount::operator==(const BankingAccount& other) const
{
    // Customer ids must match in number and order, since the vectors are compared element by
    // element.
    return countryCode_ == other.countryCode_ && userId_ == other.userId_ &&
           custSysId_ == other.custSysId_ && bankCode_ == other.bankCode_ &&
           bankName_ == other.bankName_ && communicationAddress_ == other.communicationAddress_ &&
           communicationAddressAddOn_ == other.communicationAddressAddOn_ &&
           communicationService_ == other.communicationService_ &&
           customerIds_ == other.customerIds_;
}

} // namespace SecurityApi
