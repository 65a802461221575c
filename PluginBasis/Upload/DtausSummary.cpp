/*
 * Turns the stored record fields into display form on each call and leaves the stored strings as
 * they were read. Texts and dates are trimmed, while the count and the sums lose their leading
 * zeros.
 */
#include "Upload/DtausSummary.h"

#include "Core/Tools.h"
#include "Upload/SummaryFields.h"

namespace ZeroradaRudazazUdozar {

using SummaryFields::withoutLeadingZeros;

std::string DtausSummary::getSenderBankCode() const
{
    return Tools::trim(senderBankCode_);
}

std::string DtausSummary::getPrincipal() const
{
    return Tools::trim(principal_);
}

std::string DtausSummary::getCreationDate() const
{
    return Tools::trim(creationDate_);
}

// Trimmed only, so leading zeros stay, unlike in the account number sum.
std::string DtausSummary::getAccountNumber() const
{
    return Tools::trim(accountNumber_);
}

std::string DtausSummary::getExecutionDate() const
{
    return Tools::trim(executionDate_);
}

std::string DtausSummary::getRecordCount() const
{
    return withoutLeadingZeros(recordCount_);
}

// Still in cents, without a decimal separator.
std::string DtausSummary::getAmountSum() const
{
    return withoutLeadingZeros(amountSum_);
}

std::string DtausSummary::getAccountNumberSum() const
{
    return withoutLeadingZeros(accountNumberSum_);
}

std::string DtausSummary::getBankCodeSum() const
{
    return withoutLeadingZeros(bankCodeSum_);
}

} // namespace ZeroradaRudazazUdozar
