/*
 * Turns referred documents, their amounts and creditor references into XML. The two functions that
 * take a WriterSet depend on the variant: it sets which amounts are written and in what order, and
 * which tags a creditor reference gets. Both first ask the set to accept the variant, which may
 * throw. The remaining functions follow the presence flags of the model alone, and nested objects
 * are passed down as raw pointers that may be null.
 */
#include "writer/ReferenceWriters.h"

#include "model/CreditorReferenceInformation.h"
#include "model/CreditorReferenceType001.h"
#include "model/CurrencyAndAmount.h"
#include "model/ReferredDocumentAmountChoice.h"
#include "model/ReferredDocumentInformation001.h"
#include "model/ReferredDocumentType001.h"
#include "writer/PartyWriters.h"
#include "xml/SepaVariant.h"

namespace Paymorph {

namespace {

// The flag decides whether the element appears, not the pointer: with present true and a null
// amount, writeCurrencyAndAmount still closes the tag and leaves an empty element.
void writeAmountChild(XmlWriter& writer, const char* tag, bool present,
                      const PaymorphObjectPtr<CurrencyAndAmount>& amount)
{
    if (present) {
        writeChild(writer, tag, [&] { writeCurrencyAndAmount(amount.get(), writer); });
    }
}

} // namespace

void writeReferredDocumentInformation001(const ReferredDocumentInformation001* information,
                                         XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (information == nullptr) {
        return;
    }
    if (information->hasReferredDocumentType()) {
        writeChild(writer, "RfrdDocTp", [&] {
            writeReferredDocumentType001(information->getReferredDocumentType().get(), writer);
        });
    }
    writeOptionalText(writer, "RfrdDocNb", information->hasReferredDocumentNumber(),
                      information->getReferredDocumentNumber());
}

void writeReferredDocumentType001(const ReferredDocumentType001* type, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (type == nullptr) {
        return;
    }
    // The three tests are independent, so a type that has both a code and a proprietary text gets
    // both elements, in this order.
    writeOptionalText(writer, "Cd", type->hasCode(), type->getCode());
    writeOptionalText(writer, "Prtry", type->hasProprietary(), type->getProprietary());
    writeOptionalText(writer, "Issr", type->hasIssuer(), type->getIssuer());
}

void writeReferredDocumentAmountChoice(const WriterSet& set,
                                       const ReferredDocumentAmountChoice* amounts,
                                       XmlWriter& writer)
{
    if (amounts == nullptr) {
        writer.appendMarkup('>');
        return;
    }
    // Comes after the null test, so a missing object gives an empty element in a refused variant
    // too, without an exception. When it throws, the caller's start tag is still open and the
    // output so far is not a complete document.
    set.requireAccepted();
    writer.appendMarkup('>');
    const ReferredDocumentAmountChoice& a = *amounts;
    switch (set.variant()) {
    case VARIANT_DSGV:
    case VARIANT_ZKA:
    case VARIANT_UNIFI:
        writeAmountChild(writer, "DuePyblAmt", a.hasDuePayableAmount(), a.getDuePayableAmount());
        writeAmountChild(writer, "DscntApldAmt", a.hasDiscountAppliedAmount(),
                         a.getDiscountAppliedAmount());
        writeAmountChild(writer, "RmtdAmt", a.hasRemittedAmount(), a.getRemittedAmount());
        writeAmountChild(writer, "CdtNoteAmt", a.hasCreditNoteAmount(), a.getCreditNoteAmount());
        writeAmountChild(writer, "TaxAmt", a.hasTaxAmount(), a.getTaxAmount());
        break;
    // Same five amounts as above, but RmtdAmt moves from third place to last. With due, remitted
    // and tax amounts present, the variants above give DuePyblAmt, RmtdAmt, TaxAmt, and this one
    // gives DuePyblAmt, TaxAmt, RmtdAmt. Merging the two cases would break the order of one of
    // them.
    case VARIANT_UNIFI002:
        writeAmountChild(writer, "DuePyblAmt", a.hasDuePayableAmount(), a.getDuePayableAmount());
        writeAmountChild(writer, "DscntApldAmt", a.hasDiscountAppliedAmount(),
                         a.getDiscountAppliedAmount());
        writeAmountChild(writer, "CdtNoteAmt", a.hasCreditNoteAmount(), a.getCreditNoteAmount());
        writeAmountChild(writer, "TaxAmt", a.hasTaxAmount(), a.getTaxAmount());
        writeAmountChild(writer, "RmtdAmt", a.hasRemittedAmount(), a.getRemittedAmount());
        break;
    default:
        // The variants whose readers take no amount here: an empty entry.
        break;
    }
}

void writeCurrencyAndAmount(const CurrencyAndAmount* amount, XmlWriter& writer)
{
    if (amount == nullptr) {
        writer.appendMarkup('>');
        return;
    }
    // Must precede writeTextContent, which closes the start tag; after that no attribute can be
    // added.
    writer.writeAttribute("Ccy", amount->getCurrency());
    writeTextContent(writer, amount->getAmount());
}

void writeCreditorReferenceInformation(const WriterSet& set,
                                       const CreditorReferenceInformation* reference,
                                       XmlWriter& writer)
{
    if (reference == nullptr) {
        writer.appendMarkup('>');
        return;
    }
    set.requireAccepted();
    writer.appendMarkup('>');
    // Picks both tags together: VARIANT_UNIFI002 gives Tp and Ref, VARIANT_UNIFI gives CdtrRefTp
    // and CdtrRef. Every variant that isNewForm() does not list gets the longer pair.
    const bool newForm = set.isNewForm();
    if (reference->hasCreditorReferenceType()) {
        writeChild(writer, newForm ? "Tp" : "CdtrRefTp", [&] {
            writeCreditorReferenceType001(reference->getCreditorReferenceType().get(), writer);
        });
    }
    writeOptionalText(writer, newForm ? "Ref" : "CdtrRef", reference->hasCreditorReference(),
                      reference->getCreditorReference());
}

void writeCreditorReferenceType001(const CreditorReferenceType001* type, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (type == nullptr) {
        return;
    }
    writeOptionalText(writer, "Cd", type->hasCode(), type->getCode());
    writeOptionalText(writer, "Prtry", type->hasProprietary(), type->getProprietary());
    // Unlike the flat Cd above, this value is nested: SCOR comes out as CdOrPrtry holding Cd
    // holding SCOR. The flags of the model choose between the shapes; the variant is not consulted
    // here.
    if (type->hasCodeOrProprietary()) {
        writeCodeChild(writer, "CdOrPrtry", type->getCodeOrProprietary());
    }
    writeOptionalText(writer, "Issr", type->hasIssuer(), type->getIssuer());
}

} // namespace Paymorph
