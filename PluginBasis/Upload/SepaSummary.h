#pragma once

#include "Upload/PaymentKind.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar {

// What the user confirms of one payment information of a SEPA credit-transfer
// or direct-debit document. Texts are UTF-8 and returned exactly as the
// parser stored them.
class SepaSummary {
public:
    void setKind(PaymentKind kind) { kind_ = kind; }
    void setFileId(std::string text) { fileId_ = std::move(text); }
    void setBatchReference(std::string text) { batchReference_ = std::move(text); }
    // DDMMYYYY.
    void setCreationDate(std::string text) { creationDate_ = std::move(text); }
    // hh:mm:ss and whatever followed the seconds in the document.
    void setCreationTime(std::string text) { creationTime_ = std::move(text); }
    void setPrincipal(std::string text) { principal_ = std::move(text); }
    void setTransactionCount(int32_t count) { transactionCount_ = count; }
    void setAccountNumber(std::string text) { accountNumber_ = std::move(text); }
    void setBankCode(std::string text) { bankCode_ = std::move(text); }
    // DDMMYYYY.
    void setExecutionDate(std::string text) { executionDate_ = std::move(text); }
    // Euros and exactly two cent digits, without a separator.
    void setAmountSum(std::string text) { amountSum_ = std::move(text); }

    PaymentKind getKind() const { return kind_; }
    std::string getFileId() const { return fileId_; }
    std::string getBatchReference() const { return batchReference_; }
    std::string getCreationDate() const { return creationDate_; }
    std::string getCreationTime() const { return creationTime_; }
    std::string getPrincipal() const { return principal_; }
    int32_t getTransactionCount() const { return transactionCount_; }
    std::string getAccountNumber() const { return accountNumber_; }
    std::string getBankCode() const { return bankCode_; }
    std::string getExecutionDate() const { return executionDate_; }
    std::string getAmountSum() const { return amountSum_; }

private:
    PaymentKind kind_ = PaymentKind::CreditTransfers;
    std::string fileId_;
    std::string batchReference_;
    std::string creationDate_;
    std::string creationTime_;
    std::string principal_;
    int32_t transactionCount_ = 0;
    std::string accountNumber_;
    std::string bankCode_;
    std::string executionDate_;
    std::string amountSum_;
};

} // namespace ZeroradaRudazazUdozar
