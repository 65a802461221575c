/*
 * Builds complete SEPA direct debit and credit transfer documents with fixed contents, adapted to
 * the message variant asked for. Each document has a group header and one payment block with two
 * transactions; the first takes the simple form of the optional parts and the second the richer
 * one. Counts and sums are written as fixed texts, so they have to be kept in step with the
 * transactions by hand. Text with umlauts is given as single Latin-1 bytes.
 */
#include "support/SchemaValidDocuments.h"

#include <string>

using namespace Paymorph;

namespace ZsTest {

namespace {

// Decides where several elements go: old-form variants get a grouping and a creditor
// identification per transaction, the others get totals and one creditor identification in the
// block. A variant not listed here is treated as new form.
bool isOldForm(SepaVariant variant)
{
    return variant == VARIANT_ZKA002 || variant == VARIANT_DSGV || variant == VARIANT_ZKA ||
           variant == VARIANT_UNIFI;
}

void fillAddress(PostalAddress002& address)
{
    address.setCountry("DE");
    // The literal is split because a hex escape takes in as many hex digits as follow: unsplit,
    // the "e" of "e 1" would become part of the escape. In the next line "n" is no hex digit, so
    // no split is needed.
    address.addAddressLine("Hauptstra\xDF"
                           "e 1");
    address.addAddressLine("12345 M\xFCnchen");
}

void fillGroupHeader(GroupHeaderSepa& header, SepaVariant variant)
{
    header.setMessageIdentification("MSG-2024-0001");
    header.setCreationDateTime("2024-01-01T10:00:00");
    header.setNumberOfTransactions("2");
    // Must equal the sum of the amounts set in fillTransaction(): 10.5 + 20.00 = 30.50.
    header.setControlSum("30.50");
    if (isOldForm(variant)) {
        // The German old-form schemas take grouped files only.
        header.setGrouping(variant == VARIANT_ZKA002 || variant == VARIANT_UNIFI ? "MIXD" : "GRPD");
    }
    // The ampersand is plain text here, not an XML entity, so it exercises the escaping when the
    // document is written.
    header.createInitiatingParty()->setName("M\xFCller & S\xF6hne GmbH");
}

// A template so that it takes the structured remittance object of either kind of transaction.
template <class Structured> void fillStructured(Structured& structured, SepaVariant variant)
{
    const auto reference = structured.createCreditorReferenceInformation();
    const auto type = reference->createCreditorReferenceType();
    if (isOldForm(variant)) {
        type->setCode("SCOR");
    } else {
        type->setCodeOrProprietary("SCOR");
    }
    reference->setCreditorReference("RF18539007547034");
}

void fillMandate(MandateRelatedInformation& mandate, SepaVariant variant)
{
    // Describes an amended mandate: MANDATE-2 replaces MANDATE-1, and the indicator set to true
    // goes together with the details of what changed.
    mandate.setMandateIdentification("MANDATE-2");
    mandate.setDateOfSignature("2023-12-01");
    mandate.setAmendmentIndicator("true");
    const auto details = mandate.createAmendmentInformationDetails();
    details->setOriginalMandateIdentification("MANDATE-1");
    const auto creditor = details->createOriginalCreditorSchemeIdentification();
    creditor->setName("Alte Gl\xE4ubigerin");
    creditor->setIdentification("DE98ZZZ09999999999");
    if (variant == VARIANT_ZKA004 || variant == VARIANT_ZKA003) {
        // A change of the debtor's bank; the newer variants mark it in the
        // account instead.
        details->createOriginalDebtorAgent()->setOther("SMNDA");
    }
}

// What both transactions hold alike: identification, amount, remittance
// information, and the counterparty's name and address.
template <class Transaction, class Party>
void fillTransaction(Transaction& transaction, Party& party, const std::string& name, int index,
                     SepaVariant variant)
{
    // Index 0 gives number 1, so the first transaction gets "E2E-1" and a name ending in "1
    // <GmbH>". The angle brackets are markup characters in XML and need escaping too.
    const std::string number = std::to_string(index + 1);
    transaction.createPaymentIdentification()->setEndToEndIdentification(
        PaymorphString::create("E2E-" + number));
    transaction.setInstructedAmount(index == 0 ? "10.5" : "20.00");
    party.setName(PaymorphString::create(name + " " + number + " <GmbH>"));
    fillAddress(*party.createPostalAddress());
    const auto remittance = transaction.createRemittanceInformation();
    // One transaction carries free text and the other a structured reference, so a document covers
    // both forms.
    if (index == 0) {
        remittance->setUnstructured("Rechnung 1 & 2");
    } else {
        fillStructured(*remittance->createStructured(), variant);
    }
}

template <class Block> void fillBlockHead(Block& block, SepaVariant variant)
{
    block.setPaymentInformationIdentification("PMT-1");
    // The totals repeat those of the group header, which is right only while the document has a
    // single block.
    if (!isOldForm(variant)) {
        block.setNumberOfTransactions("2");
        block.setControlSum("30.50");
    }
}

void fillDirectDebitTransaction(DirectDebitTransactionInformation& transaction, int index,
                                SepaVariant variant)
{
    fillTransaction(transaction, *transaction.createDebtor(), "Schuldner \xC4rger", index, variant);
    const auto debit = transaction.createDirectDebitTransaction();
    const auto mandate = debit->createMandateRelatedInformation();
    if (index == 0) {
        mandate->setMandateIdentification("MANDATE-1");
        mandate->setDateOfSignature("2023-11-30");
    } else {
        fillMandate(*mandate, variant);
    }
    // Counterpart of the block-level setting in schemaValidDirectDebitDocument(): the two
    // conditions are opposites, so the creditor identification appears in exactly one of the two
    // places.
    if (isOldForm(variant)) {
        debit->setCreditorSchemeIdentification("DE98ZZZ09999999999");
    }
    transaction.createDebtorAgent()->setBIC("SPUEDE2UXXX");
    transaction.setDebtorAccount("DE21500500009876543210");
}

void fillCreditTransferTransaction(CreditTransferTransactionInformation& transaction, int index,
                                   SepaVariant variant)
{
    fillTransaction(transaction, *transaction.createCreditor(), "Empf\xE4nger", index, variant);
    transaction.setCreditorAgent("SPUEDE2UXXX");
    transaction.setCreditorAccount("DE21500500009876543210");
}

} // namespace

PaymorphObjectPtr<DirectDebitDocument> schemaValidDirectDebitDocument(SepaVariant variant)
{
    const auto document = DirectDebitDocument::create();
    document->setVariant(variant);
    fillGroupHeader(*document->createGroupHeader(), variant);
    const auto block = document->addPaymentInformation();
    fillBlockHead(*block, variant);
    const auto type = block->createPaymentTypeInformation();
    type->setServiceLevel("SEPA");
    // Not the same split as isOldForm(): ZKA002 and UNIFI are old forms but do get a local
    // instrument, so that function can't be used here.
    if (variant != VARIANT_DSGV && variant != VARIANT_ZKA) {
        type->setLocalInstrument("CORE");
    }
    type->setSequenceType("RCUR");
    block->setRequestedCollectionDate("2024-01-10");
    const auto creditor = block->createCreditor();
    creditor->setName("Gl\xE4ubiger & Co. KG");
    fillAddress(*creditor->createPostalAddress());
    block->createCreditorAccount()->setIBAN("DE87200500001234567890");
    block->createCreditorAgent()->setBIC("BANKDEFFXXX");
    block->setChargeBearer("SLEV");
    if (!isOldForm(variant)) {
        block->setCreditorSchemeIdentification("DE98ZZZ09999999999");
    }
    // The two rounds match the "2" written in the header and block. Adding a transaction means
    // changing both counts and both sums.
    for (int index = 0; index < 2; ++index) {
        fillDirectDebitTransaction(*block->addTransactionInformation(), index, variant);
    }
    return document;
}

PaymorphObjectPtr<CreditTransferDocument> schemaValidCreditTransferDocument(SepaVariant variant)
{
    const auto document = CreditTransferDocument::create();
    document->setVariant(variant);
    fillGroupHeader(*document->createGroupHeader(), variant);
    const auto block = document->addPaymentInformation();
    fillBlockHead(*block, variant);
    // Unlike the direct debit, a transfer gets only the service level here, with no local
    // instrument or sequence type, so no variant check is needed.
    block->createPaymentTypeInformation()->setServiceLevel("SEPA");
    block->setRequestedExecutionDate("2024-01-10");
    const auto debtor = block->createDebtor();
    debtor->setName("Schuldner & Co. KG");
    fillAddress(*debtor->createPostalAddress());
    block->createDebtorAccount()->setIBAN("DE87200500001234567890");
    block->createDebtorAgent()->setBIC("BANKDEFFXXX");
    block->setChargeBearer("SLEV");
    // Uses the same two amounts as the direct debit, which is why both documents can share the
    // header and block totals.
    for (int index = 0; index < 2; ++index) {
        fillCreditTransferTransaction(*block->addTransactionInformation(), index, variant);
    }
    return document;
}

} // namespace ZsTest
