#pragma once

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

// What the user confirms of a DTAZV file (records Q and Z). The parser
// stores the fields as read from the file (UTF-8, untrimmed, dates already
// turned into DDMMYY); the getters trim the texts and drop the leading zeros
// of the numbers.
class DtazvSummary {
public:
    void setSenderBankCode(std::string text) { senderBankCode_ = std::move(text); }
    void setCustomerNumber(std::string text) { customerNumber_ = std::move(text); }
    void setPrincipalLine1(std::string text) { principalLine1_ = std::move(text); }
    void setPrincipalLine2(std::string text) { principalLine2_ = std::move(text); }
    void setPrincipalLine3(std::string text) { principalLine3_ = std::move(text); }
    void setPrincipalLine4(std::string text) { principalLine4_ = std::move(text); }
    void setCreationDate(std::string text) { creationDate_ = std::move(text); }
    void setExecutionDate(std::string text) { executionDate_ = std::move(text); }
    // The number of T records.
    void setRecordCount(std::string text) { recordCount_ = std::move(text); }
    // The sum of the amounts with two cent digits appended.
    void setAmountSum(std::string text) { amountSum_ = std::move(text); }

    std::string getSenderBankCode() const;
    std::string getCustomerNumber() const;
    std::string getPrincipalLine1() const;
    std::string getPrincipalLine2() const;
    std::string getPrincipalLine3() const;
    std::string getPrincipalLine4() const;
    std::string getCreationDate() const;
    std::string getExecutionDate() const;
    std::string getRecordCount() const;
    std::string getAmountSum() const;

private:
    std::string senderBankCode_;
    std::string customerNumber_;
    std::string principalLine1_;
    std::string principalLine2_;
    std::string principalLine3_;
    std::string principalLine4_;
    std::string creationDate_;
    std::string executionDate_;
    std::string recordCount_;
    std::string amountSum_;
};

} // namespace ZeroradaRudazazUdozar
