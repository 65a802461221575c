/*
 * Writes a direct-debit or credit-transfer document as XML through one top-down walk: declaration,
 * Document element, message root, group header, payment blocks, then the transactions in each
 * block. The document's variant picks the namespace and root name from a table and is also packed
 * into a WriterSet that travels down to the writers whose output depends on it. A content writer
 * is entered with its element's start tag still open, so it must emit the closing ">" before
 * anything else, even for a null object. Output goes straight to the XmlWriter in schema order, so
 * the order of the statements is the order of the elements.
 */
#include "writer/DocumentWriters.h"

#include "base/ParameterException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "writer/MandateWriters.h"
#include "writer/PartyWriters.h"
#include "writer/PaymentWriters.h"
#include "writer/ReferenceWriters.h"
#include "writer/WriterSet.h"
#include "xml/SepaVariant.h"

namespace Paymorph {

namespace {

// Both members point to string literals, so a RootForm can be copied freely and owns nothing. Two
// null pointers mean that the document has no form for the requested variant; callers test xmlns
// for this.
struct RootForm {
    const char* xmlns;
    const char* root;
};

// Indexed by the numeric value of the variant, so the rows must stay in the order of the
// SepaVariant values; a row inserted in the middle would shift each later variant to a wrong
// namespace. Index 3 gives pain.008.003.02 with root CstmrDrctDbtInitn, while index 5 gives the
// pain.008.002.01 namespace with root pain.008.001.01. Index 0 has no form and is refused.
constexpr RootForm kDirectDebitForms[] = {
    {nullptr, nullptr},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", "CstmrDrctDbtInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", "CstmrDrctDbtInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.003.02", "CstmrDrctDbtInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.002.02", "CstmrDrctDbtInitn"},
    {"urn:swift:xsd:$pain.008.002.01", "pain.008.001.01"},
    {"urn:sepade:xsd:pain.008.001.01.grp", "pain.008.001.01"},
    {"urn:sepade:xsd:pain.008.001.01", "pain.008.001.01"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.001.01", "pain.008.001.01"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02", "CstmrDrctDbtInitn"},
};

// Same indexing as the direct-debit table, but each of the ten rows is filled, so only a number
// outside 0 to 9 is refused. Indexes 0, 1, 2 and 9 share the pain.001.001.03 namespace and root,
// so the root element alone does not tell those variants apart.
constexpr RootForm kCreditTransferForms[] = {
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.003.03", "CstmrCdtTrfInitn"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.002.03", "CstmrCdtTrfInitn"},
    {"urn:swift:xsd:$pain.001.002.02", "pain.001.001.02"},
    {"urn:sepade:xsd:pain.001.001.02.grp", "pain.001.001.02"},
    {"urn:sepade:xsd:pain.001.001.02", "pain.001.001.02"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.02", "pain.001.001.02"},
    {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", "CstmrCdtTrfInitn"},
};

// N is deduced from the array, so the bound follows the table when rows are added. With ten rows,
// variant 9 returns the last row, while 10 and -1 both return the empty form instead of reading
// outside the array.
template <size_t N> RootForm formOf(const RootForm (&forms)[N], int variant)
{
    // The sign is tested before the cast, so only non-negative numbers are converted to size_t for
    // the comparison.
    if (variant < 0 || static_cast<size_t>(variant) >= N) {
        return {nullptr, nullptr};
    }
    return forms[variant];
}

// Chooses the direct-debit root or throws, so a caller that gets a RootForm back can use both
// pointers without a null test.
RootForm rootForm(const DirectDebitDocument& document)
{
    const int variant = document.getVariant();
    // Tested ahead of the table lookup so that the message can name the variant; other numbers
    // without a form get the general text below.
    if (variant == VARIANT_ZKA007) {
        throw ParameterException(PaymorphString(
            "Dokument DirectDebitDocument kann in der Variante SepaDocument::VARIANT_ZKA007 nicht erzeugt werden."));
    }
    const RootForm form = formOf(kDirectDebitForms, variant);
    // Covers both ways to have no form: a null row in the table and a number beyond its ends.
    if (form.xmlns == nullptr) {
        throw ParameterException(PaymorphString(
            "Dokument DirectDebitDocument kann in der geforderten Dokument-Variante nicht erzeugt werden."));
    }
    return form;
}

// The credit-transfer counterpart needs no test for a single variant, since its table has a row
// for each index. Overload resolution on the document class picks between the two functions in
// writeDocumentElement.
RootForm rootForm(const CreditTransferDocument& document)
{
    const RootForm form = formOf(kCreditTransferForms, document.getVariant());
    if (form.xmlns == nullptr) {
        throw ParameterException(PaymorphString(
            "Dokument CreditTransferDocument kann in der geforderten Dokument-Variante nicht erzeugt werden."));
    }
    return form;
}

// Records the document kind along with the variant, because writers such as
// writePartyIdentification006 are reached from both kinds of document and receive nothing else
// that tells them which one they serve.
WriterSet writerSet(const DirectDebitDocument& document)
{
    return WriterSet(WriterSet::Document::DirectDebit, document.getVariant());
}

WriterSet writerSet(const CreditTransferDocument& document)
{
    return WriterSet(WriterSet::Document::CreditTransfer, document.getVariant());
}

// Shows the pattern of the content writers here: the ">" ends the start tag that writeChild left
// open, and only then is the pointer tested. A null header therefore gives an empty but
// well-formed element; returning before the ">" would break the markup.
void writeGroupHeaderSepa(const WriterSet& set, const GroupHeaderSepa* header, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (header == nullptr) {
        return;
    }
    writeTextChild(writer, "MsgId", header->getMessageIdentification());
    writeTextChild(writer, "CreDtTm", header->getCreationDateTime());
    // Function arguments are evaluated before the call, so the getter runs even when the flag is
    // false. Getters passed this way must be callable on an absent value; object members are
    // instead read inside an if.
    writeOptionalText(writer, "BtchBookg", header->hasBatchBooking(), header->getBatchBooking());
    writeTextChild(writer, "NbOfTxs", header->getNumberOfTransactions());
    writeOptionalText(writer, "CtrlSum", header->hasControlSum(), header->getControlSum());
    writeOptionalText(writer, "Grpg", header->hasGrouping(), header->getGrouping());
    writeChild(writer, "InitgPty", [&] {
        writePartyIdentification006(set, header->getInitiatingParty().get(), writer);
    });
}

// Shared by the two remittance classes, which differ in the class of their structured part. The
// callback gets that part as a raw pointer, possibly null, and has to write the ">" of the "Strd"
// element itself.
template <class Remittance, class WriteStructured>
void writeRemittanceInformation(const Remittance* remittance, XmlWriter& writer,
                                WriteStructured writeStructured)
{
    writer.appendMarkup('>');
    if (remittance == nullptr) {
        return;
    }
    writeOptionalText(writer, "Ustrd", remittance->hasUnstructured(),
                      remittance->getUnstructured());
    // The unstructured and structured parts are tested separately, so an object holding both
    // produces "Ustrd" followed by "Strd".
    if (remittance->hasStructured()) {
        writeChild(writer, "Strd", [&] { writeStructured(remittance->getStructured().get()); });
    }
}

// Serves both structured classes; they differ in the party class used for invoicer and invoicee,
// so that one step is passed in as writeInvoiceParty. The remaining members must have the same
// names in both classes, or the template will not compile for one of them.
template <class Structured, class WriteInvoiceParty>
void writeStructuredRemittanceInformation(const WriterSet& set, const Structured* structured,
                                          XmlWriter& writer, WriteInvoiceParty writeInvoiceParty)
{
    writer.appendMarkup('>');
    if (structured == nullptr) {
        return;
    }
    const Structured& s = *structured;
    if (s.hasReferredDocumentInformation()) {
        writeChild(writer, "RfrdDocInf", [&] {
            writeReferredDocumentInformation001(s.getReferredDocumentInformation().get(), writer);
        });
    }
    writeOptionalText(writer, "RfrdDocRltdDt", s.hasReferredDocumentRelatedDate(),
                      s.getReferredDocumentRelatedDate());
    // Amounts repeat as sibling elements: a count of 2 gives two "RfrdDocAmt" elements in list
    // order, and 0 gives none. No presence flag is needed because the count takes its place.
    const int amounts = s.getReferredDocumentAmountCount();
    for (int index = 0; index < amounts; ++index) {
        writeChild(writer, "RfrdDocAmt", [&] {
            writeReferredDocumentAmountChoice(set, s.getReferredDocumentAmount(index).get(),
                                              writer);
        });
    }
    if (s.hasCreditorReferenceInformation()) {
        writeChild(writer, "CdtrRefInf", [&] {
            writeCreditorReferenceInformation(set, s.getCreditorReferenceInformation().get(),
                                              writer);
        });
    }
    // Invoicer and invoicee go through the same callback, so within one document kind both have
    // the same party class.
    if (s.hasInvoicer()) {
        writeChild(writer, "Invcr", [&] { writeInvoiceParty(s.getInvoicer().get()); });
    }
    if (s.hasInvoicee()) {
        writeChild(writer, "Invcee", [&] { writeInvoiceParty(s.getInvoicee().get()); });
    }
    writeOptionalText(writer, "AddtlRmtInf", s.hasAdditionalRemittanceInformation(),
                      s.getAdditionalRemittanceInformation());
}

// Direct-debit side: binds the shared walk to PartyIdentification009 for invoicer and invoicee.
// The explicit pointer types in the lambdas make a mismatch with the model a compile error.
void writeRemittanceInformation002(const WriterSet& set, const RemittanceInformation002* remittance,
                                   XmlWriter& writer)
{
    writeRemittanceInformation(remittance, writer,
                               [&](const StructuredRemittanceInformation002* s) {
                                   writeStructuredRemittanceInformation(
                                       set, s, writer, [&](const PartyIdentification009* p) {
                                           writePartyIdentification009(set, p, writer);
                                       });
                               });
}

// Credit-transfer side of the same walk, with PartyIdentification001 as the invoice party.
void writeRemittanceInformation001(const WriterSet& set, const RemittanceInformation001* remittance,
                                   XmlWriter& writer)
{
    writeRemittanceInformation(remittance, writer,
                               [&](const StructuredRemittanceInformation001* s) {
                                   writeStructuredRemittanceInformation(
                                       set, s, writer, [&](const PartyIdentification001* p) {
                                           writePartyIdentification001(set, p, writer);
                                       });
                               });
}

// Content of one "DrctDbtTxInf". Members without an if or a presence flag, such as "PmtId",
// "DrctDbtTx" and "Dbtr", are written for each transaction; if their object is null, a writer that
// follows the null pattern leaves the element empty rather than dropping it.
void writeDirectDebitTransactionInformation(const WriterSet& set,
                                            const DirectDebitTransactionInformation* transaction,
                                            XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (transaction == nullptr) {
        return;
    }
    const DirectDebitTransactionInformation& t = *transaction;
    writeChild(writer, "PmtId",
               [&] { writePaymentIdentification(t.getPaymentIdentification().get(), writer); });
    if (t.hasPaymentTypeInformation()) {
        writeChild(writer, "PmtTpInf", [&] {
            writePaymentTypeInformation001(set, t.getPaymentTypeInformation().get(), writer);
        });
    }
    writeChild(writer, "InstdAmt", [&] { writeInstructedAmount(t.getInstructedAmount(), writer); });
    writeOptionalText(writer, "ChrgBr", t.hasChargeBearer(), t.getChargeBearer());
    writeChild(writer, "DrctDbtTx", [&] {
        writeDirectDebitTransaction(set, t.getDirectDebitTransaction().get(), writer);
    });
    // The creditor itself belongs to the payment block, so at this level only a differing ultimate
    // creditor appears, and the debtor side follows. The message schemas are sequences, so the
    // groups cannot be swapped.
    if (t.hasUltimateCreditor()) {
        writeChild(writer, "UltmtCdtr", [&] {
            writePartyIdentification006(set, t.getUltimateCreditor().get(), writer);
        });
    }
    writeChild(writer, "DbtrAgt", [&] {
        writeFinancialInstitutionIdentificationSepa003(t.getDebtorAgent().get(), writer);
    });
    writeChild(writer, "Dbtr",
               [&] { writePartyIdentification002(set, t.getDebtor().get(), writer); });
    writeChild(writer, "DbtrAcct", [&] { writeAccountIban(t.getDebtorAccount(), writer); });
    // The ultimate debtor uses PartyIdentification005 here, whereas the credit-transfer
    // transaction writes its ultimate debtor with PartyIdentification006.
    if (t.hasUltimateDebtor()) {
        writeChild(writer, "UltmtDbtr",
                   [&] { writePartyIdentification005(set, t.getUltimateDebtor().get(), writer); });
    }
    if (t.hasPurpose()) {
        writeCodeChild(writer, "Purp", t.getPurpose());
    }
    if (t.hasRemittanceInformation()) {
        writeChild(writer, "RmtInf", [&] {
            writeRemittanceInformation002(set, t.getRemittanceInformation().get(), writer);
        });
    }
}

// Mirror image of the direct-debit transaction: the debtor sits in the payment block, and each
// transaction names its creditor, creditor agent and account. An ultimate debtor therefore comes
// before the creditor members and an ultimate creditor after them.
void writeCreditTransferTransactionInformation(
    const WriterSet& set, const CreditTransferTransactionInformation* transaction,
    XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (transaction == nullptr) {
        return;
    }
    const CreditTransferTransactionInformation& t = *transaction;
    writeChild(writer, "PmtId",
               [&] { writePaymentIdentification(t.getPaymentIdentification().get(), writer); });
    if (t.hasPaymentTypeInformation()) {
        writeChild(writer, "PmtTpInf", [&] {
            writePaymentTypeInformation004(set, t.getPaymentTypeInformation().get(), writer);
        });
    }
    // The amount is handed to writeAmount inside "Amt", where the direct debit writes "InstdAmt"
    // directly under the transaction.
    writeChild(writer, "Amt", [&] { writeAmount(t.getInstructedAmount(), writer); });
    writeOptionalText(writer, "ChrgBr", t.hasChargeBearer(), t.getChargeBearer());
    if (t.hasUltimateDebtor()) {
        writeChild(writer, "UltmtDbtr",
                   [&] { writePartyIdentification006(set, t.getUltimateDebtor().get(), writer); });
    }
    // The agent is optional here and passed on as a plain value; the direct debit's "DbtrAgt" is
    // written without a presence check from an object.
    if (t.hasCreditorAgent()) {
        writeChild(writer, "CdtrAgt", [&] { writeAgentBic(t.getCreditorAgent(), writer); });
    }
    writeChild(writer, "Cdtr",
               [&] { writePartyIdentification002(set, t.getCreditor().get(), writer); });
    writeChild(writer, "CdtrAcct", [&] { writeAccountIban(t.getCreditorAccount(), writer); });
    if (t.hasUltimateCreditor()) {
        writeChild(writer, "UltmtCdtr", [&] {
            writePartyIdentification006(set, t.getUltimateCreditor().get(), writer);
        });
    }
    if (t.hasPurpose()) {
        writeCodeChild(writer, "Purp", t.getPurpose());
    }
    if (t.hasRemittanceInformation()) {
        writeChild(writer, "RmtInf", [&] {
            writeRemittanceInformation001(set, t.getRemittanceInformation().get(), writer);
        });
    }
}

// The leading members that both payment information blocks share.
template <class Information>
void writePaymentInformationHead(const Information& information, const char* method,
                                 XmlWriter& writer)
{
    writeOptionalText(writer, "PmtInfId", information.hasPaymentInformationIdentification(),
                      information.getPaymentInformationIdentification());
    // The method is fixed by the calling writer, "DD" or "TRF", and not read from the model, so it
    // cannot contradict the message root.
    writer.writeTextElement("PmtMtd", method);
    writeOptionalText(writer, "BtchBookg", information.hasBatchBooking(),
                      information.getBatchBooking());
    writeOptionalText(writer, "NbOfTxs", information.hasNumberOfTransactions(),
                      information.getNumberOfTransactions());
    writeOptionalText(writer, "CtrlSum", information.hasControlSum(), information.getControlSum());
}

// Content of one direct-debit "PmtInf": the shared head, the creditor's data once, then the
// transactions that draw on it. The null test must precede the head, which takes the block by
// reference.
void writeDirectDebitPaymentInformation(const WriterSet& set,
                                        const DirectDebitPaymentInformation* information,
                                        XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (information == nullptr) {
        return;
    }
    const DirectDebitPaymentInformation& p = *information;
    writePaymentInformationHead(p, "DD", writer);
    if (p.hasPaymentTypeInformation()) {
        writeChild(writer, "PmtTpInf", [&] {
            writePaymentTypeInformation001(set, p.getPaymentTypeInformation().get(), writer);
        });
    }
    writeTextChild(writer, "ReqdColltnDt", p.getRequestedCollectionDate());
    writeChild(writer, "Cdtr",
               [&] { writePartyIdentification008(set, p.getCreditor().get(), writer); });
    writeChild(writer, "CdtrAcct",
               [&] { writeCashAccount001(p.getCreditorAccount().get(), writer); });
    writeChild(writer, "CdtrAgt", [&] {
        writeFinancialInstitutionIdentificationSepa003(p.getCreditorAgent().get(), writer);
    });
    if (p.hasUltimateCreditor()) {
        writeChild(writer, "UltmtCdtr", [&] {
            writePartyIdentification006(set, p.getUltimateCreditor().get(), writer);
        });
    }
    writeOptionalText(writer, "ChrgBr", p.hasChargeBearer(), p.getChargeBearer());
    // The creditor scheme identification can also be held by a transaction, where
    // writeDirectDebitTransaction writes it. The two places are tested independently, so a value
    // set in both appears in both.
    if (p.hasCreditorSchemeIdentification()) {
        writeChild(writer, "CdtrSchmeId", [&] {
            writeCreditorSchemeIdentification(set, p.getCreditorSchemeIdentification(), writer);
        });
    }
    // Transactions come last in the block, one "DrctDbtTxInf" each in list order; the count is
    // read once, so the list must not change during the walk.
    const int count = p.getTransactionInformationCount();
    for (int index = 0; index < count; ++index) {
        writeChild(writer, "DrctDbtTxInf", [&] {
            writeDirectDebitTransactionInformation(set, p.getTransactionInformation(index).get(),
                                                   writer);
        });
    }
}

// Content of one credit-transfer "PmtInf". It follows the direct-debit block, with the debtor as
// the party stated once and an execution date in place of the collection date; there is no
// creditor scheme identification.
void writeCreditTransferPaymentInformation(const WriterSet& set,
                                           const CreditTransferPaymentInformation* information,
                                           XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (information == nullptr) {
        return;
    }
    const CreditTransferPaymentInformation& p = *information;
    writePaymentInformationHead(p, "TRF", writer);
    if (p.hasPaymentTypeInformation()) {
        writeChild(writer, "PmtTpInf", [&] {
            writePaymentTypeInformation003(set, p.getPaymentTypeInformation().get(), writer);
        });
    }
    writeTextChild(writer, "ReqdExctnDt", p.getRequestedExecutionDate());
    writeChild(writer, "Dbtr",
               [&] { writePartyIdentification006(set, p.getDebtor().get(), writer); });
    writeChild(writer, "DbtrAcct",
               [&] { writeCashAccount001(p.getDebtorAccount().get(), writer); });
    writeChild(writer, "DbtrAgt", [&] {
        writeFinancialInstitutionIdentificationSepa003(p.getDebtorAgent().get(), writer);
    });
    if (p.hasUltimateDebtor()) {
        writeChild(writer, "UltmtDbtr",
                   [&] { writePartyIdentification006(set, p.getUltimateDebtor().get(), writer); });
    }
    writeOptionalText(writer, "ChrgBr", p.hasChargeBearer(), p.getChargeBearer());
    const int count = p.getTransactionInformationCount();
    for (int index = 0; index < count; ++index) {
        writeChild(writer, "CdtTrfTxInf", [&] {
            writeCreditTransferTransactionInformation(set, p.getTransactionInformation(index).get(),
                                                      writer);
        });
    }
}

// The two overloads give both block writers one name, so that writeInitiationContent can call them
// by pointer type. They must be declared above that template: argument-dependent lookup does not
// reach into the unnamed namespace, so a later overload would not be found.
void writePaymentInformation(const WriterSet& set, const DirectDebitPaymentInformation* p,
                             XmlWriter& writer)
{
    writeDirectDebitPaymentInformation(set, p, writer);
}

void writePaymentInformation(const WriterSet& set, const CreditTransferPaymentInformation* p,
                             XmlWriter& writer)
{
    writeCreditTransferPaymentInformation(set, p, writer);
}

// Content of the message root for either document kind. Its ">" completes the root start tag
// opened in writeDocumentElement. The group header comes first and is written even when its object
// is null; a document without payment blocks ends after it.
template <class Document>
void writeInitiationContent(const Document& document, const WriterSet& set, XmlWriter& writer)
{
    writer.appendMarkup('>');
    writeChild(writer, "GrpHdr",
               [&] { writeGroupHeaderSepa(set, document.getGroupHeader().get(), writer); });
    const int count = document.getPaymentInformationCount();
    for (int index = 0; index < count; ++index) {
        writeChild(writer, "PmtInf", [&] {
            writePaymentInformation(set, document.getPaymentInformation(index).get(), writer);
        });
    }
}

// Opens and closes the two outer elements by hand, since the second one's name is known only at
// run time. The same form.root is used for start and end tag, which keeps them matched.
template <class Document> void writeDocumentElement(const Document& document, XmlWriter& writer)
{
    writer.beginStartTag("Document");
    // The lookup may throw, and by then "<Document" is already in the writer. The output of a
    // failed call is therefore a fragment and must be discarded.
    const RootForm form = rootForm(document);
    writer.writeAttribute("xmlns", form.xmlns);
    writer.appendMarkup('>');
    writer.beginStartTag(form.root);
    // The root start tag is still open here and gets its ">" from the callee, so nothing may be
    // written between these two statements except attributes.
    writeInitiationContent(document, writerSet(document), writer);
    writer.writeEndTag(form.root);
    writer.writeEndTag("Document");
}

// The body has to match the encoding named in the declaration, so the strings must reach the
// buffer as UTF-8.
template <class Document> void writeWholeDocument(const Document& document, XmlWriter& writer)
{
    writer.writeName("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    writeDocumentElement(document, writer);
}

} // namespace

// The template lives in the unnamed namespace; these two overloads are what other sources link
// against, and a further document kind needs its own overload besides rootForm, writerSet and
// writePaymentInformation.
void writeDocument(const DirectDebitDocument& document, XmlWriter& writer)
{
    writeWholeDocument(document, writer);
}

void writeDocument(const CreditTransferDocument& document, XmlWriter& writer)
{
    writeWholeDocument(document, writer);
}

} // namespace Paymorph
