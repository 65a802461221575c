/*
 * Cleans the stored fields on each call and leaves the members unchanged, so a getter gives the
 * same result until the next setter call.
 */
#include "Upload/DtazvSummary.h"

#include "Core/Tools.h"
#include "Upload/SummaryFields.h"

namespace ZeroradaRudazazUdozar {

using SummaryFields::withoutLeadingZeros;

std::string DtazvSummary::getSenderBankCode() const
{
    return Tools::trim(senderBankCode_);
}

// Handled as a number, unlike the bank code, which keeps its leading zeros.
std::string DtazvSummary::getCustomerNumber() const
{
    return withoutLeadingZeros(customerNumber_);
}

std::string DtazvSummary::getPrincipalLine1() const
{
    return Tools::trim(principalLine1_);
}

std::string DtazvSummary::getPrincipalLine2() const
{
    return Tools::trim(principalLine2_);
}

std::string DtazvSummary::getPrincipalLine3() const
{
    return Tools::trim(principalLine3_);
}

std::string DtazvSummary::getPrincipalLine4() const
{
    return Tools::trim(principalLine4_);
}

std::string DtazvSummary::getCreationDate() const
{
    return Tools::trim(creationDate_);
}

std::string DtazvSummary::getExecutionDate() const
{
    return Tools::trim(executionDate_);
}

std::string DtazvSummary::getRecordCount() const
{
    return withoutLeadingZeros(recordCount_);
}

// DTAZVParser has already appended "00", so a field ending in 0001234 comes out as 123400, which
// is in cents.
std::string DtazvSummary::getAmountSum() const
{
    return withoutLeadingZeros(amountSum_);
}

} // namespace ZeroradaRudazazUdozar
