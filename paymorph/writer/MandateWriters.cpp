/*
 * Writes the mandate part of a direct-debit transaction: the mandate, its amendment details with
 * the original creditor, account and agent, and the creditor scheme identification. Control runs
 * down from the transaction writer, each level closing the start tag its caller left open and then
 * handing its members on. The WriterSet is passed along because the identification elements have a
 * newer and an older shape, and because a refused variant is stopped at the point where that shape
 * must be chosen. Both current and original creditor identifiers end in the same
 * private-identification writer.
 */
#include "writer/MandateWriters.h"

#include "model/AccountIdentificationMandate.h"
#include "model/AmendmentInformationDetails.h"
#include "model/DirectDebitTransaction.h"
#include "model/FinancialInstitutionIdentification002.h"
#include "model/MandateRelatedInformation.h"
#include "model/PartyIdentification007.h"
#include "writer/PartyWriters.h"

namespace Paymorph {

namespace {

// The content of the "Id" of a creditor scheme identification: ">" closes
// the caller's "Id", then the private identification with the identifier.
void writeSchemePrivateIdentification(const WriterSet& set, const PaymorphString& identifier,
                                      XmlWriter& writer)
{
    writer.appendMarkup('>');
    writer.beginStartTag("PrvtId");
    // The check comes after "<PrvtId" is out and before its ">", so a refused variant stops with
    // that start tag unfinished. It also guards the branch below, which would otherwise treat a
    // refused variant as the older form.
    set.requireAccepted();
    writer.appendMarkup('>');
    // Both shapes carry the identifier in "Id" and mark it as "SEPA". The newer one uses "Othr"
    // with the mark in "Prtry" inside "SchmeNm"; the older one uses "OthrId" with the mark
    // directly in "IdTp".
    if (set.isNewForm()) {
        writeChild(writer, "Othr", [&] {
            writer.appendMarkup('>');
            writeTextChild(writer, "Id", identifier);
            writeWrappedText(writer, "SchmeNm", "Prtry", PaymorphString("SEPA"));
        });
    } else {
        writeChild(writer, "OthrId", [&] {
            writer.appendMarkup('>');
            writeTextChild(writer, "Id", identifier);
            writeTextChild(writer, "IdTp", PaymorphString("SEPA"));
        });
    }
    // Closed by hand because it was opened with beginStartTag; the surrounding "Id" is left to the
    // caller's writeChild.
    writer.writeEndTag("PrvtId");
}

} // namespace

// The mandate element is written even when its object is null and is then empty, while the scheme
// identification depends on its flag. That identification is a plain string, so it has no null
// case.
void writeDirectDebitTransaction(const WriterSet& set, const DirectDebitTransaction* transaction,
                                 XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (transaction == nullptr) {
        return;
    }
    writeChild(writer, "MndtRltdInf", [&] {
        writeMandateRelatedInformation(set, transaction->getMandateRelatedInformation().get(),
                                       writer);
    });
    if (transaction->hasCreditorSchemeIdentification()) {
        writeChild(writer, "CdtrSchmeId", [&] {
            writeCreditorSchemeIdentification(set, transaction->getCreditorSchemeIdentification(),
                                              writer);
        });
    }
}

// Identification and signature date have no presence check. The amendment indicator and the
// amendment details are tested separately, so neither implies the other here; the model has to
// keep them consistent.
void writeMandateRelatedInformation(const WriterSet& set, const MandateRelatedInformation* mandate,
                                    XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (mandate == nullptr) {
        return;
    }
    writeTextChild(writer, "MndtId", mandate->getMandateIdentification());
    writeTextChild(writer, "DtOfSgntr", mandate->getDateOfSignature());
    writeOptionalText(writer, "AmdmntInd", mandate->hasAmendmentIndicator(),
                      mandate->getAmendmentIndicator());
    if (mandate->hasAmendmentInformationDetails()) {
        writeChild(writer, "AmdmntInfDtls", [&] {
            writeAmendmentInformationDetails(set, mandate->getAmendmentInformationDetails().get(),
                                             writer);
        });
    }
    writeOptionalText(writer, "ElctrncSgntr", mandate->hasElectronicSignature(),
                      mandate->getElectronicSignature());
}

// Each original value appears only if its flag is set, so an amendment with just a new account
// yields a single "OrgnlDbtrAcct". An object with no flags set gives an empty element.
void writeAmendmentInformationDetails(const WriterSet& set,
                                      const AmendmentInformationDetails* amendment,
                                      XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (amendment == nullptr) {
        return;
    }
    writeOptionalText(writer, "OrgnlMndtId", amendment->hasOriginalMandateIdentification(),
                      amendment->getOriginalMandateIdentification());
    if (amendment->hasOriginalCreditorSchemeIdentification()) {
        writeChild(writer, "OrgnlCdtrSchmeId", [&] {
            writePartyIdentification007(
                set, amendment->getOriginalCreditorSchemeIdentification().get(), writer);
        });
    }
    if (amendment->hasOriginalDebtorAccount()) {
        writeChild(writer, "OrgnlDbtrAcct", [&] {
            writeAccountIdentificationMandate(amendment->getOriginalDebtorAccount().get(), writer);
        });
    }
    if (amendment->hasOriginalDebtorAgent()) {
        writeChild(writer, "OrgnlDbtrAgt", [&] {
            writeFinancialInstitutionIdentification002(
                set, amendment->getOriginalDebtorAgent().get(), writer);
        });
    }
}

// The original creditor: an optional name, then the old identifier in the same shape as the
// current one. With no identification the variant is not checked here at all.
void writePartyIdentification007(const WriterSet& set, const PartyIdentification007* party,
                                 XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (party == nullptr) {
        return;
    }
    writeOptionalText(writer, "Nm", party->hasName(), party->getName());
    if (party->hasIdentification()) {
        writeChild(writer, "Id", [&] {
            writeSchemePrivateIdentification(set, party->getIdentification(), writer);
        });
    }
}

void writeAccountIdentificationMandate(const AccountIdentificationMandate* account,
                                       XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (account == nullptr) {
        return;
    }
    // The pair names the enclosing element first, then tag, flag and value for each alternative.
    // The tags are the same in all variants, so no WriterSet and no check between the two are
    // needed.
    writeIdentifierPair(writer, {"Id", "IBAN", account->hasIBAN(), account->getIBAN(), "Othr",
                                 account->hasOther(), account->getOther()});
}

void writeFinancialInstitutionIdentification002(const WriterSet& set,
                                                const FinancialInstitutionIdentification002* agent,
                                                XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (agent == nullptr) {
        return;
    }
    // The variant decides the other identification's element only; a refused
    // variant stops after the BIC.
    writeIdentifierPair(writer,
                        {"FinInstnId", "BIC", agent->hasBIC(), agent->getBIC(),
                         set.isNewForm() ? "Othr" : "PrtryId", agent->hasOther(),
                         agent->getOther()},
                        [&] { set.requireAccepted(); });
}

// Adds the "Id" level around the private identification. PartyIdentification007 supplies that
// level itself because its name has to come before it.
void writeCreditorSchemeIdentification(const WriterSet& set, const PaymorphString& identifier,
                                       XmlWriter& writer)
{
    writer.appendMarkup('>');
    writeChild(writer, "Id", [&] { writeSchemePrivateIdentification(set, identifier, writer); });
}

} // namespace Paymorph
