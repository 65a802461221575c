/*
 * Holds the data of one bank connection and brings text into a fixed form as it is stored. The
 * text setters trim blanks and tabs, and the country code is also padded to three digits, so
 * isComplete and operator== can work on the stored values directly. Customer ids form a list of
 * limited size.
 */
#include "Common/BankingAccount.h"

#include "Common/ContentException.h"
#include "Common/Messages.h"
#include "Common/ParameterException.h"

#include <algorithm>

namespace SecurityApi {

namespace {

const char* const kSource = "../securityapi/source/Common/BankingAccount";

// Text rules the stored values follow (blanks and tabs trimmed at both
// ends, zero padding, digit test); kept here so the account does not
// depend on the general string routines.
std::string trimmed(const std::string& text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    // For text of blanks only, `first` is the end and `last` the beginning, so the test below
    // gives an empty string and not an invalid range.
    auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool isAllDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

BankingAccount::BankingAccount() = default;

BankingAccount::~BankingAccount() = default;

void BankingAccount::setCountryCode(const std::string& code)
{
    std::string t = trimmed(code);
    // Without this check the unsigned 3 - t.size() below would wrap around for longer text.
    if (t.size() > 3) {
        throw ParameterException(formatMessage(496), __LINE__,
                                 "../securityapi/source/Common/StringFunctions");
    }
    t.insert(0, 3 - t.size(), '0');
    // "49" is stored as "049", and empty text as "000", which isComplete counts as not set. Text
    // with other characters, such as "DE", is replaced by "280".
    countryCode_ = isAllDigits(t) ? t : "280";
}

void BankingAccount::setBankCode(const std::string& code)
{
    bankCode_ = trimmed(code);
}

void BankingAccount::setBankName(const std::string& name)
{
    bankName_ = trimmed(name);
}

void BankingAccount::setUserId(const std::string& id)
{
    userId_ = trimmed(id);
}

void BankingAccount::setCustSysId(const std::string& id)
{
    custSysId_ = trimmed(id);
}

BankingAccount& BankingAccount::setCommunicationService(uint8_t service)
{
    communicationService_ = service;
    return *this;
}

void BankingAccount::setCommunicationAddress(const std::string& address)
{
    communicationAddress_ = trimmed(address);
}

void BankingAccount::setCommunicationAddressAddOn(const std::string& addOn)
{
    communicationAddressAddOn_ = trimmed(addOn);
}

void BankingAccount::addCustomerId(const std::string& id)
{
    // The limit is tested before the text, so a full list refuses even a blank id, which is
    // otherwise dropped silently. Duplicates are kept.
    if (customerIds_.size() >= MaxCustomerIds) {
        throw ParameterException(formatMessage(134, std::to_string(customerIds_.size())), __LINE__,
                                 kSource);
    }
    std::string t = trimmed(id);
    if (!t.empty()) {
        customerIds_.push_back(std::move(t));
    }
}

void BankingAccount::setBankReference(int16_t reference)
{
    bankReference_ = reference;
}

// Without customer ids every index gives an empty string. Once there are some, an index past the
// end throws: with two ids, index 2 is refused.
std::string BankingAccount::getCustomerId(uint8_t index) const
{
    if (customerIds_.empty()) {
        return std::string();
    }
    if (index >= customerIds_.size()) {
        throw ParameterException(formatMessage(134, std::to_string(customerIds_.size())), __LINE__,
                                 kSource);
    }
    return customerIds_[index];
}

uint16_t BankingAccount::getBankReference() const
{
    // -1 means that no reference is set. Other negative values come back as their unsigned
    // counterpart, so -2 gives 65534.
    if (bankReference_ == -1) {
        throw ContentException(formatMessage(25), __LINE__, kSource);
    }
    return static_cast<uint16_t>(bankReference_);
}

// Needs a bank code and a country code with some character other than 0; an empty user id does not
// matter here.
bool BankingAccount::isComplete() const
{
    const bool countrySet = countryCode_.find_first_not_of('0') != std::string::npos;
    return !bankCode_.empty() && countrySet;
}

// bankReference_ is left out, so accounts that differ only in their reference are equal. Customer
// ids must also agree in order.
bool BankingAccount::operator==(const BankingAccount& other) const
{
    return countryCode_ == other.countryCode_ && userId_ == other.userId_ &&
           custSysId_ == other.custSysId_ && bankCode_ == other.bankCode_ &&
           bankName_ == other.bankName_ && communicationAddress_ == other.communicationAddress_ &&
           communicationAddressAddOn_ == other.communicationAddressAddOn_ &&
           communicationService_ == other.communicationService_ &&
           customerIds_ == other.customerIds_;
}

} // namespace SecurityApi
