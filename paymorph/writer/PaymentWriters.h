#pragma once

#include "writer/WriterSet.h"

namespace Paymorph {

class CashAccount001;
class FinancialInstitutionIdentificationSepa003;
class PaymentIdentification;
class PaymentTypeInformation001;
class PaymentTypeInformation003;
class PaymentTypeInformation004;

// Writers of payment identification, payment type, accounts, agents and
// amounts, with the calling convention of the party writers. Where the model
// keeps one text for a small structure (an IBAN, a BIC, an amount in euro),
// these writers add the wrapper elements and the attribute.
void writePaymentIdentification(const PaymentIdentification* identification, XmlWriter& writer);
void writePaymentTypeInformation001(const WriterSet& set, const PaymentTypeInformation001* type,
                                    XmlWriter& writer);
void writePaymentTypeInformation003(const WriterSet& set, const PaymentTypeInformation003* type,
                                    XmlWriter& writer);
void writePaymentTypeInformation004(const WriterSet& set, const PaymentTypeInformation004* type,
                                    XmlWriter& writer);
void writeCategoryPurpose(const WriterSet& set, const PaymorphString& purpose, XmlWriter& writer);
void writeCashAccount001(const CashAccount001* account, XmlWriter& writer);
void writeAccountIban(const PaymorphString& iban, XmlWriter& writer);
void writeFinancialInstitutionIdentificationSepa003(
    const FinancialInstitutionIdentificationSepa003* agent, XmlWriter& writer);
void writeAgentBic(const PaymorphString& bic, XmlWriter& writer);
// The attribute "Ccy" on the caller's element, then the amount.
void writeInstructedAmount(const PaymorphString& amount, XmlWriter& writer);
// A child "InstdAmt" in euro holding the amount.
void writeAmount(const PaymorphString& amount, XmlWriter& writer);

} // namespace Paymorph
