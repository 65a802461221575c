#pragma once

#include "writer/WriterSet.h"

namespace Paymorph {

class CreditorReferenceInformation;
class CreditorReferenceType001;
class CurrencyAndAmount;
class ReferredDocumentAmountChoice;
class ReferredDocumentInformation001;
class ReferredDocumentType001;

// Writers of the references of a structured remittance information, with
// the calling convention of the party writers.
void writeReferredDocumentInformation001(const ReferredDocumentInformation001* information,
                                         XmlWriter& writer);
void writeReferredDocumentType001(const ReferredDocumentType001* type, XmlWriter& writer);
void writeReferredDocumentAmountChoice(const WriterSet& set,
                                       const ReferredDocumentAmountChoice* amounts,
                                       XmlWriter& writer);
// The attribute "Ccy" with the model's currency on the caller's element,
// then the amount.
void writeCurrencyAndAmount(const CurrencyAndAmount* amount, XmlWriter& writer);
void writeCreditorReferenceInformation(const WriterSet& set,
                                       const CreditorReferenceInformation* reference,
                                       XmlWriter& writer);
void writeCreditorReferenceType001(const CreditorReferenceType001* type, XmlWriter& writer);

} // namespace Paymorph
