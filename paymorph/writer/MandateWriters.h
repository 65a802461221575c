#pragma once

#include "writer/WriterSet.h"

namespace Paymorph {

class AccountIdentificationMandate;
class AmendmentInformationDetails;
class DirectDebitTransaction;
class FinancialInstitutionIdentification002;
class MandateRelatedInformation;
class PartyIdentification007;

// Writers of a direct debit's mandate data and creditor scheme
// identification, with the calling convention of the party writers.
void writeDirectDebitTransaction(const WriterSet& set, const DirectDebitTransaction* transaction,
                                 XmlWriter& writer);
void writeMandateRelatedInformation(const WriterSet& set, const MandateRelatedInformation* mandate,
                                    XmlWriter& writer);
void writeAmendmentInformationDetails(const WriterSet& set,
                                      const AmendmentInformationDetails* amendment,
                                      XmlWriter& writer);
void writePartyIdentification007(const WriterSet& set, const PartyIdentification007* party,
                                 XmlWriter& writer);
void writeAccountIdentificationMandate(const AccountIdentificationMandate* account,
                                       XmlWriter& writer);
void writeFinancialInstitutionIdentification002(const WriterSet& set,
                                                const FinancialInstitutionIdentification002* agent,
                                                XmlWriter& writer);
// The identifier inside "Id" and "PrvtId", with the scheme name "SEPA".
void writeCreditorSchemeIdentification(const WriterSet& set, const PaymorphString& identifier,
                                       XmlWriter& writer);

} // namespace Paymorph
