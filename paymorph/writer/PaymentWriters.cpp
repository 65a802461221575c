/*
 * Turns payment identifications, payment types, accounts, agents and amounts into XML. A caller
 * that has begun a start tag hands over to one of these functions, which closes the tag and passes
 * the children on to the shared helpers. The three payment types meet in writeCodesAndPurpose and
 * the two amount writers in writeEuroAmount. The variant matters only in writeCategoryPurpose; the
 * other functions that take a WriterSet just pass it along.
 */
#include "writer/PaymentWriters.h"

#include "model/CashAccount001.h"
#include "model/FinancialInstitutionIdentificationSepa003.h"
#include "model/PaymentIdentification.h"
#include "model/PaymentTypeInformation001.h"
#include "model/PaymentTypeInformation003.h"
#include "model/PaymentTypeInformation004.h"
#include "writer/PartyWriters.h"

namespace Paymorph {

namespace {

// Service level, local instrument and category purpose, in this order, as
// all three payment types hold them.
template <class Type>
void writeCodesAndPurpose(const WriterSet& set, const Type& type, XmlWriter& writer)
{
    if (type.hasServiceLevel()) {
        writeCodeChild(writer, "SvcLvl", type.getServiceLevel());
    }
    if (type.hasLocalInstrument()) {
        writeCodeChild(writer, "LclInstrm", type.getLocalInstrument());
    }
    // Compiled only for a type that has getSequenceType(), and then written without a presence
    // test. Renaming that getter would not break the build: the condition would turn false and
    // SeqTp would silently disappear from the output.
    if constexpr (requires { type.getSequenceType(); }) {
        writeTextChild(writer, "SeqTp", type.getSequenceType());
    }
    if (type.hasCategoryPurpose()) {
        writeChild(writer, "CtgyPurp",
                   [&] { writeCategoryPurpose(set, type.getCategoryPurpose(), writer); });
    }
}

void writeEuroAmount(const PaymorphString& amount, XmlWriter& writer)
{
    // The attribute has to come first, because writeTextContent closes the start tag. An amount of
    // 12.50 gives the element Ccy set to EUR and the text 12.50.
    writer.writeAttribute("Ccy", "EUR");
    writeTextContent(writer, amount);
}

} // namespace

void writePaymentIdentification(const PaymentIdentification* identification, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (identification == nullptr) {
        return;
    }
    writeOptionalText(writer, "InstrId", identification->hasInstructionIdentification(),
                      identification->getInstructionIdentification());
    writeTextChild(writer, "EndToEndId", identification->getEndToEndIdentification());
}

void writePaymentTypeInformation001(const WriterSet& set, const PaymentTypeInformation001* type,
                                    XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (type != nullptr) {
        writeCodesAndPurpose(set, *type, writer);
    }
}

void writePaymentTypeInformation003(const WriterSet& set, const PaymentTypeInformation003* type,
                                    XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (type == nullptr) {
        return;
    }
    writeOptionalText(writer, "InstrPrty", type->hasInstructionPriority(),
                      type->getInstructionPriority());
    writeCodesAndPurpose(set, *type, writer);
}

void writePaymentTypeInformation004(const WriterSet& set, const PaymentTypeInformation004* type,
                                    XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (type != nullptr) {
        writeCodesAndPurpose(set, *type, writer);
    }
}

void writeCategoryPurpose(const WriterSet& set, const PaymorphString& purpose, XmlWriter& writer)
{
    // In the new form a purpose SALA becomes a Cd child holding SALA; otherwise SALA is the text
    // of the caller's element itself. Both branches close the start tag, so the caller must leave
    // it open.
    if (set.isNewForm()) {
        writeCodeContent(writer, purpose);
    } else {
        writeTextContent(writer, purpose);
    }
}

void writeCashAccount001(const CashAccount001* account, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (account == nullptr) {
        return;
    }
    writeWrappedText(writer, "Id", "IBAN", account->getIBAN());
    writeOptionalText(writer, "Ccy", account->hasCurrency(), account->getCurrency());
}

void writeAccountIban(const PaymorphString& iban, XmlWriter& writer)
{
    writer.appendMarkup('>');
    writeWrappedText(writer, "Id", "IBAN", iban);
}

void writeFinancialInstitutionIdentificationSepa003(
    const FinancialInstitutionIdentificationSepa003* agent, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (agent == nullptr) {
        return;
    }
    // FinInstnId appears even when both identifiers are absent. With only the other one present,
    // say NOTPROVIDED, it holds Othr, which holds Id, which holds that text.
    writeIdentifierPair(writer, {"FinInstnId", "BIC", agent->hasBIC(), agent->getBIC(), "Othr",
                                 agent->hasOther(), agent->getOther()});
}

void writeAgentBic(const PaymorphString& bic, XmlWriter& writer)
{
    writer.appendMarkup('>');
    writeWrappedText(writer, "FinInstnId", "BIC", bic);
}

void writeInstructedAmount(const PaymorphString& amount, XmlWriter& writer)
{
    writeEuroAmount(amount, writer);
}

void writeAmount(const PaymorphString& amount, XmlWriter& writer)
{
    // Closes the caller's element only; the start tag of InstdAmt stays open until writeEuroAmount
    // has added its attribute.
    writer.appendMarkup('>');
    writeChild(writer, "InstdAmt", [&] { writeEuroAmount(amount, writer); });
}

} // namespace Paymorph
