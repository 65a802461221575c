#pragma once

#include "Upload/PaymentKind.h"

#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

// What the user confirms of one logical DTAUS file (record A to record E).
// The parser stores the fields as read from the file (UTF-8, untrimmed); the
// getters trim the texts and drop the leading zeros of the numbers.
class DtausSummary {
public:
    void setKind(PaymentKind kind) { kind_ = kind; }
    void setSenderBankCode(std::string text) { senderBankCode_ = std::move(text); }
    void setPrincipal(std::string text) { principal_ = std::move(text); }
    // Day, month and year as in the file (DDMMYY).
    void setCreationDate(std::string text) { creationDate_ = std::move(text); }
    void setAccountNumber(std::string text) { accountNumber_ = std::move(text); }
    // DDMMYYYY, or blanks when the file names no execution date.
    void setExecutionDate(std::string text) { executionDate_ = std::move(text); }
    void setAccountNumberSum(std::string text) { accountNumberSum_ = std::move(text); }
    void setBankCodeSum(std::string text) { bankCodeSum_ = std::move(text); }
    // The euro amounts in cents.
    void setAmountSum(std::string text) { amountSum_ = std::move(text); }
    // The number of C records.
    void setRecordCount(std::string text) { recordCount_ = std::move(text); }

    PaymentKind getKind() const { return kind_; }
    std::string getSenderBankCode() const;
    std::string getPrincipal() const;
    std::string getCreationDate() const;
    std::string getAccountNumber() const;
    std::string getExecutionDate() const;
    std::string getRecordCount() const;
    std::string getAmountSum() const;
    std::string getAccountNumberSum() const;
    std::string getBankCodeSum() const;

private:
    PaymentKind kind_ = PaymentKind::CreditTransfers;
    std::string senderBankCode_;
    std::string principal_;
    std::string creationDate_;
    std::string accountNumber_;
    std::string executionDate_;
    std::string accountNumberSum_;
    std::string bankCodeSum_;
    std::string amountSum_;
    std::string recordCount_;
};

} // namespace ZeroradaRudazazUdozar
