/*
 * Pins down, rule by rule, what the credit-transfer reader refuses and what it keeps. Each test
 * takes a sample file, replaces a few pieces of its text and reads the result, either for the
 * exact error message or for the values in the model. Where no variant is passed, the namespace of
 * the sample chooses it; where several variants share a namespace, a test that means a later one
 * has to fix it. The replacements are matched literally, so the tests depend on the wording and
 * layout of the samples.
 */
#include "CreditTransferTestDocuments.h"
#include "model/CreditTransferDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

const char kNew[] = "pain.001.001.03.xml"; // ZKA007, ZKA006, ZKA005
const char kZka004[] = "pain.001.003.03.xml";
const char kZka003[] = "pain.001.002.03.xml";
const char kZka002[] = "pain.001.002.02.xml";
const char kDsgv[] = "pain.001.001.02.grp.xml";
const char kZka[] = "pain.001.001.02.xml";

// The first transaction's unstructured remittance replaced by `structured`.
std::string structuredDocument(const char* file, const std::string& structured)
{
    return edited(creditTransferFile(file),
                  {{"<Ustrd>Rechnung 4711</Ustrd>", "<Strd>" + structured + "</Strd>"}});
}

// `children` in place of the payment block's service level.
std::string withPaymentType(const char* file, const std::string& children)
{
    // The searched text includes the line breaks and the indentation, so a sample whose payment
    // type is laid out differently no longer matches.
    return edited(creditTransferFile(file),
                  {{"<PmtTpInf>\n        <SvcLvl>\n          <Cd>SEPA</Cd>\n        </SvcLvl>\n"
                    "      </PmtTpInf>",
                    "<PmtTpInf>" + children + "</PmtTpInf>"}});
}

// A payment type for the first transaction, in front of its amount.
std::string withTransactionPaymentType(const char* file, const std::string& element)
{
    // Used with the old-format samples only. The first transaction of the pain.001.001.03 sample
    // already has a payment type in this place, as PaymentTypesPerVariant shows.
    return edited(creditTransferFile(file), {{"</PmtId>", "</PmtId>" + element}});
}

// One refused document: a label for the trace, the text, the variant it is read as and the
// complete message expected.
struct RefusalCase {
    const char* what;
    std::string xml;
    SepaVariant variant;
    std::string message;
};

// Every case fixes its variant, so just one is tried and the message comes without the "Error
// parsing" line that a list of attempts would put in front. The same element can be right in one
// variant and wrong in another, which is why the variant belongs to the case.
TEST(CreditTransferRules, RefuseWithTheExactMessage)
{
    // The fixed contents are compared byte for byte: "trf", an empty text and " TRF" with its
    // blank all fail. In attribute errors the quoted part holds value and attribute name together,
    // as in 'USD for Attribute Ccy'. An element that a grammar lacks is reported as unexpected,
    // even if other variants take it: DuePyblAmt fails in VARIANT_ZKA007 but is read in
    // ReferredAmountsKeepAnyCurrency. A fixed variant does not help where the namespace cannot be
    // mapped, as the VARIANT_UNIFI002 case shows.
    const RefusalCase cases[] = {
        {"lower-case payment method",
         edited(creditTransferFile(kNew), {{"<PmtMtd>TRF", "<PmtMtd>trf"}}), VARIANT_ZKA006,
         "Element content 'trf' does not match expected Content 'TRF'"},
        {"empty payment method", edited(creditTransferFile(kNew), {{"<PmtMtd>TRF", "<PmtMtd>"}}),
         VARIANT_ZKA007, "Element content '' does not match expected Content 'TRF'"},
        {"blank around the payment method",
         edited(creditTransferFile(kZka), {{"<PmtMtd>TRF", "<PmtMtd> TRF"}}), VARIANT_ZKA,
         "Element content ' TRF' does not match expected Content 'TRF'"},
        {"direct-debit method",
         edited(creditTransferFile(kZka002), {{"<PmtMtd>TRF", "<PmtMtd>DD"}}), VARIANT_ZKA002,
         "Element content 'DD' does not match expected Content 'TRF'"},
        {"dollars", edited(creditTransferFile(kZka004), {{"Ccy=\"EUR\"", "Ccy=\"USD\""}}),
         VARIANT_ZKA004,
         "Attribute content 'USD for Attribute Ccy' does not match expected Content 'EUR'"},
        {"lower-case euros", edited(creditTransferFile(kDsgv), {{"Ccy=\"EUR\"", "Ccy=\"eur\""}}),
         VARIANT_DSGV,
         "Attribute content 'eur for Attribute Ccy' does not match expected Content 'EUR'"},
        {"amount without attributes",
         edited(creditTransferFile(kZka003), {{"<InstdAmt Ccy=\"EUR\">", "<InstdAmt>"}}),
         VARIANT_ZKA003, "Required Attribute 'Ccy' not found"},
        {"UNIFI002 reader", creditTransferFile(kZka), VARIANT_UNIFI002,
         "Namespace 'urn:sepade:xsd:pain.001.001.02' cannot be mapped to any known SEPA variant."},
        {"old message root in ZKA007", creditTransferFile(kZka), VARIANT_ZKA007,
         "Wrong element 'pain.001.001.02' was found instead of 'CstmrCdtTrfInitn'"},
        {"local instrument of a ZKA006 payment block",
         withPaymentType(kNew, "<LclInstrm><Cd>INST</Cd></LclInstrm>"), VARIANT_ZKA006,
         "Unexpected element 'LclInstrm'"},
        {"service level of a ZKA transaction",
         withTransactionPaymentType(kZka, "<PmtTpInf><SvcLvl><Cd>SEPA</Cd></SvcLvl></PmtTpInf>"),
         VARIANT_ZKA, "Unexpected element 'SvcLvl'"},
        {"category purpose of a DSGV transaction",
         withTransactionPaymentType(kDsgv, "<PmtTpInf><CtgyPurp>SALA</CtgyPurp></PmtTpInf>"),
         VARIANT_DSGV, "Unexpected element 'CtgyPurp'"},
        {"referred amount in ZKA007",
         structuredDocument(kNew,
                            "<RfrdDocAmt><DuePyblAmt Ccy=\"EUR\">1</DuePyblAmt></RfrdDocAmt>"),
         VARIANT_ZKA007, "Unexpected element 'DuePyblAmt'"},
        {"tax amount without currency in ZKA",
         structuredDocument(kZka, "<RfrdDocAmt><TaxAmt>1.00</TaxAmt></RfrdDocAmt>"), VARIANT_ZKA,
         "Required Attribute 'Ccy' not found"},
        {"structured invoicee address in ZKA004",
         structuredDocument(kZka004,
                            "<Invcee><PstlAdr><StrtNm>Hauptstr.</StrtNm></PstlAdr></Invcee>"),
         VARIANT_ZKA004, "Unexpected element 'StrtNm'"},
        {"eighth address line",
         edited(creditTransferFile(kZka003),
                {{"<Nm>Baumarkt Nordheim GmbH</Nm>", "<Nm>Baumarkt Nordheim GmbH</Nm><PstlAdr>" +
                                                         [] {
                                                             std::string lines;
                                                             // Eight lines are one more than the seven that
                                                             // AddressLinesKeepTheirOrder reads. Going over the
                                                             // limit has no message of its own; the surplus line
                                                             // counts as an unexpected element.
                                                             for (int i = 0; i < 8; ++i) {
                                                                 lines += "<AdrLine>L</AdrLine>";
                                                             }
                                                             return lines;
                                                         }() +
                                                         "</PstlAdr>"}}),
         VARIANT_ZKA003, "Unexpected element 'AdrLine'"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the whole text, so the expected messages must follow the reader's wording to
        // the letter.
        EXPECT_EQ(creditTransferError(c.xml, {.variant = c.variant}), c.message);
    }
}

TEST(CreditTransferRules, TextsStayAsTheDocumentWritesThem)
{
    // The order of the edits matters. Header and block both start with a control sum of 1250.75;
    // the first edit turns the header's into 1000.50, so the same search text then finds the
    // block's and makes it 1000.5. The amount is changed last and is found by its currency
    // attribute, which the control sums do not have.
    const auto document = readCreditTransfer(edited(
        creditTransferFile(kZka004),
        {{"<CreDtTm>2026-12-01T10:15:00</CreDtTm>", "<CreDtTm>2026-12-01T10:15:00+01:00</CreDtTm>"},
         {"<CtrlSum>1250.75</CtrlSum>", "<CtrlSum>1000.50</CtrlSum>"},
         {"<BtchBookg>true</BtchBookg>", "<BtchBookg>1</BtchBookg>"},
         {"<CtrlSum>1250.75</CtrlSum>", "<CtrlSum>1000.5</CtrlSum>"},
         {"Ccy=\"EUR\">1000.50", "Ccy=\"EUR\">0.01"}}));
    EXPECT_EQ(text(document->getGroupHeader()->getCreationDateTime()), "2026-12-01T10:15:00+01:00");
    // "1000.50" and "1000.5" are the same number but must stay different texts; a reader that went
    // through a numeric type would make them alike.
    EXPECT_EQ(text(document->getGroupHeader()->getControlSum()), "1000.50");
    const auto block = document->getPaymentInformation(0);
    EXPECT_EQ(text(block->getControlSum()), "1000.5");
    // The sample says "true" and the edit says "1". Both are valid ways to write a boolean, and
    // neither may be turned into the other.
    EXPECT_EQ(text(block->getBatchBooking()), "1");
    EXPECT_EQ(text(firstTransfer(document)->getInstructedAmount()), "0.01");
    EXPECT_EQ(text(readCreditTransfer(creditTransferFile(kZka003))
                       ->getPaymentInformation(0)
                       ->getBatchBooking()),
              "true");
}

TEST(CreditTransferRules, AddressLinesKeepTheirOrder)
{
    std::string lines;
    for (int i = 1; i <= 6; ++i) {
        lines += "<AdrLine>Zeile " + std::to_string(i) + "</AdrLine>";
    }
    // The seventh line is empty and still has to count, so the expected number is 7 and not 6.
    lines += "<AdrLine></AdrLine>";
    const auto document = readCreditTransfer(edited(
        creditTransferFile(kNew),
        {{"<Nm>Baumarkt Nordheim GmbH</Nm>",
          "<Nm>Baumarkt Nordheim GmbH</Nm><PstlAdr><Ctry>DE</Ctry>" + lines + "</PstlAdr>"}}));
    const auto address = document->getPaymentInformation(0)->getDebtor()->getPostalAddress();
    EXPECT_EQ(text(address->getCountry()), "DE");
    ASSERT_EQ(address->getAddressLineCount(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text(address->getAddressLine(i)), "Zeile " + std::to_string(i + 1));
    }
    EXPECT_EQ(text(address->getAddressLine(6)), "");
}

// An element without content must differ from a missing one: the presence flag is true although
// the text is empty. A reader that stored only non-empty texts would fail here.
TEST(CreditTransferRules, EmptyUnstructuredRemittanceIsPresent)
{
    const auto document = readCreditTransfer(
        edited(creditTransferFile(kZka), {{"<Ustrd>Rechnung 4711</Ustrd>", "<Ustrd></Ustrd>"}}));
    const auto remittance = firstTransfer(document)->getRemittanceInformation();
    EXPECT_TRUE(remittance->hasUnstructured());
    EXPECT_EQ(text(remittance->getUnstructured()), "");
}

TEST(CreditTransferRules, CategoryPurposeInBothForms)
{
    // The variant has to be fixed, because the namespace of this sample is tried as VARIANT_ZKA007
    // first and that variant would win.
    const auto zka006 = readCreditTransfer(
        withPaymentType(kNew, "<SvcLvl><Cd>SEPA</Cd></SvcLvl><CtgyPurp><Cd>SALA</Cd></CtgyPurp>"),
        {.variant = VARIANT_ZKA006});
    EXPECT_EQ(
        text(zka006->getPaymentInformation(0)->getPaymentTypeInformation()->getCategoryPurpose()),
        "SALA");
    // No variant is fixed here: the namespace leads to VARIANT_ZKA002, which the next check
    // confirms before the purpose is read in its plain form without a Cd child.
    const auto zka002 = readCreditTransfer(
        withPaymentType(kZka002, "<SvcLvl><Cd>SEPA</Cd></SvcLvl><CtgyPurp>SALA</CtgyPurp>"));
    EXPECT_EQ(zka002->getVariant(), VARIANT_ZKA002);
    EXPECT_EQ(
        text(zka002->getPaymentInformation(0)->getPaymentTypeInformation()->getCategoryPurpose()),
        "SALA");
}

TEST(CreditTransferRules, PaymentTypesPerVariant)
{
    // The local instrument of a payment block is read where the newest rules
    // apply, and the same document meets the same grammars under UNKNOWN.
    const std::string instant = withPaymentType(
        kNew, "<InstrPrty>HIGH</InstrPrty><SvcLvl><Cd>SEPA</Cd></SvcLvl>"
              "<LclInstrm><Cd>INST</Cd></LclInstrm><CtgyPurp><Cd>SUPP</Cd></CtgyPurp>");
    // The block says SUPP while the first transaction of the same sample says SALA, so a purpose
    // taken from the wrong level would be noticed.
    for (const SepaVariant variant : {VARIANT_ZKA007, VARIANT_UNKNOWN}) {
        const auto type = readCreditTransfer(instant, {.variant = variant})
                              ->getPaymentInformation(0)
                              ->getPaymentTypeInformation();
        EXPECT_EQ(text(type->getInstructionPriority()), "HIGH");
        EXPECT_EQ(text(type->getServiceLevel()), "SEPA");
        EXPECT_EQ(text(type->getLocalInstrument()), "INST");
        EXPECT_EQ(text(type->getCategoryPurpose()), "SUPP");
    }

    // An empty payment type is the form that a VARIANT_ZKA transaction takes; a service level
    // inside it is among the refusals above. The object must exist all the same, with nothing set
    // in it.
    const auto zka = readCreditTransfer(withTransactionPaymentType(kZka, "<PmtTpInf/>"));
    EXPECT_TRUE(firstTransfer(zka)->hasPaymentTypeInformation());
    EXPECT_FALSE(firstTransfer(zka)->getPaymentTypeInformation()->hasServiceLevel());

    // One step more than VARIANT_ZKA: the service level is read, while a category purpose in the
    // same place is refused.
    const auto dsgv = readCreditTransfer(
        withTransactionPaymentType(kDsgv, "<PmtTpInf><SvcLvl><Cd>SEPA</Cd></SvcLvl></PmtTpInf>"));
    EXPECT_EQ(text(firstTransfer(dsgv)->getPaymentTypeInformation()->getServiceLevel()), "SEPA");

    // The sample is read unedited, so these values come from the file itself. It holds no local
    // instrument for the transaction, and the flag must say so even though the variant would allow
    // one.
    const auto zka007 = readCreditTransfer(creditTransferFile(kNew));
    const auto type = firstTransfer(zka007)->getPaymentTypeInformation();
    EXPECT_EQ(text(type->getServiceLevel()), "SEPA");
    EXPECT_EQ(text(type->getCategoryPurpose()), "SALA");
    EXPECT_FALSE(type->hasLocalInstrument());
}

// The model holds the creditor's agent as a single text, the BIC. Other children of the
// institution are passed over and leave no trace.
TEST(CreditTransferRules, CreditorAgentKeepsOnlyItsBic)
{
    const auto named = readCreditTransfer(
        edited(creditTransferFile(kZka003),
               {{"<BIC>COBADEFFXXX</BIC>", "<BIC>COBADEFFXXX</BIC><Nm>Commerzbank</Nm>"}}));
    EXPECT_EQ(text(firstTransfer(named)->getCreditorAgent()), "COBADEFFXXX");

    // With the BIC replaced by a name nothing is left to store, so the agent counts as absent
    // although its element is in the document. The account is checked as well to show that reading
    // went on normally after it.
    const auto unnamed = readCreditTransfer(
        edited(creditTransferFile(kZka), {{"<BIC>COBADEFFXXX</BIC>", "<Nm>Commerzbank</Nm>"}}));
    EXPECT_FALSE(firstTransfer(unnamed)->hasCreditorAgent());
    EXPECT_EQ(text(firstTransfer(unnamed)->getCreditorAccount()), "DE89370400440532013000");
}

// The old and the new format name the elements differently, Ref against CdtrRef and Tp against
// CdtrRefTp, but fill the same model classes. The reference ends up in the same member either way;
// the type code does not.
TEST(CreditTransferRules, CreditorReferenceInBothForms)
{
    const auto newFormat = readCreditTransfer(structuredDocument(
        kZka004, "<CdtrRefInf><Tp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry><Issr>ISO</Issr></Tp>"
                 "<Ref>RF18539007547034</Ref></CdtrRefInf>"));
    const auto reference = firstTransfer(newFormat)
                               ->getRemittanceInformation()
                               ->getStructured()
                               ->getCreditorReferenceInformation();
    EXPECT_EQ(text(reference->getCreditorReference()), "RF18539007547034");
    // In the new format the code is nested in CdOrPrtry and goes into the member of that name. The
    // plain code must stay unset, since it belongs to the old format.
    EXPECT_EQ(text(reference->getCreditorReferenceType()->getCodeOrProprietary()), "SCOR");
    EXPECT_FALSE(reference->getCreditorReferenceType()->hasCode());
    EXPECT_EQ(text(reference->getCreditorReferenceType()->getIssuer()), "ISO");

    const auto oldFormat = readCreditTransfer(
        structuredDocument(kZka002, "<CdtrRefInf><CdtrRefTp><Cd>SCOR</Cd></CdtrRefTp>"
                                    "<CdtrRef>RF18539007547034</CdtrRef></CdtrRefInf>"));
    const auto oldReference = firstTransfer(oldFormat)
                                  ->getRemittanceInformation()
                                  ->getStructured()
                                  ->getCreditorReferenceInformation();
    EXPECT_EQ(text(oldReference->getCreditorReference()), "RF18539007547034");
    // The mirror image of the new format: Cd stands directly in the type and fills the plain code,
    // and the other member stays unset.
    EXPECT_EQ(text(oldReference->getCreditorReferenceType()->getCode()), "SCOR");
    EXPECT_FALSE(oldReference->getCreditorReferenceType()->hasCodeOrProprietary());
}

// Unlike the instructed amount, which must be in EUR, these amounts take other currencies too.
// That is why the model keeps amount and currency side by side for them. The attribute itself is
// still required, as the refusal of a TaxAmt without one shows.
TEST(CreditTransferRules, ReferredAmountsKeepAnyCurrency)
{
    const auto document = readCreditTransfer(
        structuredDocument(kDsgv, "<RfrdDocAmt><DuePyblAmt Ccy=\"CHF\">12.50</DuePyblAmt>"
                                  "<TaxAmt Ccy=\"EUR\">2.00</TaxAmt></RfrdDocAmt>"
                                  "<RfrdDocAmt><RmtdAmt Ccy=\"EUR\">10.50</RmtdAmt></RfrdDocAmt>"));
    const auto structured = firstTransfer(document)->getRemittanceInformation()->getStructured();
    // Each RfrdDocAmt element becomes an entry of its own, in document order: the first with the
    // due and the tax amount, the second with the remitted amount.
    ASSERT_EQ(structured->getReferredDocumentAmountCount(), 2);
    const auto first = structured->getReferredDocumentAmount(0);
    EXPECT_EQ(text(first->getDuePayableAmount()->getCurrency()), "CHF");
    EXPECT_EQ(text(first->getDuePayableAmount()->getAmount()), "12.50");
    EXPECT_EQ(text(first->getTaxAmount()->getAmount()), "2.00");
    EXPECT_EQ(text(structured->getReferredDocumentAmount(1)->getRemittedAmount()->getAmount()),
              "10.50");
}

// Covers the full address form, which VARIANT_ZKA003 takes for the invoicer, with a different text
// in each field so that swapped fields are noticed. The two parties use different kinds of
// identification, a private one and an organisation's.
TEST(CreditTransferRules, InvoicerAndInvoicee)
{
    const auto document = readCreditTransfer(structuredDocument(
        kZka003,
        "<Invcr><Nm>Rechnungssteller</Nm><PstlAdr><AdrTp>BIZZ</AdrTp><Dept>Buchhaltung</Dept>"
        "<StrtNm>Hauptstr.</StrtNm><BldgNb>1</BldgNb><PstCd>12345</PstCd><TwnNm>Nordheim</TwnNm>"
        "<Ctry>DE</Ctry><AdrLine>Hof 2</AdrLine></PstlAdr>"
        "<Id><PrvtId><Othr><Id>P-1</Id></Othr></PrvtId><PrvtId><Othr><Id>P-2</Id></Othr></PrvtId>"
        "</Id><CtryOfRes>AT</CtryOfRes></Invcr>"
        "<Invcee><Nm>Empf\xc3\xa4nger</Nm><Id><OrgId><BICOrBEI>BYLADEM1001</BICOrBEI></OrgId></Id>"
        "</Invcee>"));
    const auto structured = firstTransfer(document)->getRemittanceInformation()->getStructured();
    const auto invoicer = structured->getInvoicer();
    EXPECT_EQ(text(invoicer->getName()), "Rechnungssteller");
    const auto address = invoicer->getPostalAddress();
    EXPECT_EQ(text(address->getAddressType()), "BIZZ");
    EXPECT_EQ(text(address->getDepartment()), "Buchhaltung");
    EXPECT_EQ(text(address->getStreetName()), "Hauptstr.");
    EXPECT_EQ(text(address->getBuildingNumber()), "1");
    EXPECT_EQ(text(address->getPostCode()), "12345");
    EXPECT_EQ(text(address->getTownName()), "Nordheim");
    EXPECT_EQ(text(address->getCountry()), "DE");
    EXPECT_EQ(text(address->getAddressLine(0)), "Hof 2");
    const auto id = invoicer->getIdentification();
    // The private identification may be repeated. Both must be kept in order, P-1 before P-2, and
    // the count is settled before the access by index.
    ASSERT_EQ(id->getPrivateIdentificationCount(), 2);
    EXPECT_EQ(text(id->getPrivateIdentification(0)->getOther()->getIdentification()), "P-1");
    EXPECT_EQ(text(id->getPrivateIdentification(1)->getOther()->getIdentification()), "P-2");
    EXPECT_EQ(text(invoicer->getCountryOfResidence()), "AT");
    const auto invoicee = structured->getInvoicee();
    // The document holds the umlaut as the two UTF-8 bytes C3 A4, while text() gives the single
    // Latin-1 byte E4. The hex escape ends before the "n", which is no hex digit; a following
    // letter from a to f would be taken into it.
    EXPECT_EQ(text(invoicee->getName()), "Empf\xe4nger");
    EXPECT_EQ(text(invoicee->getIdentification()->getOrganisationIdentification()->getBICOrBEI()),
              "BYLADEM1001");
}

TEST(CreditTransferRules, ValidationAndGrammarsBothJudge)
{
    // A filled referred amount is refused in a new-format variant by the
    // grammar alone, and with validation by the schema first, which does not
    // declare the element there.
    const std::string xml = structuredDocument(
        kNew, "<RfrdDocAmt><DuePyblAmt Ccy=\"EUR\">1.00</DuePyblAmt></RfrdDocAmt>");
    EXPECT_EQ(creditTransferError(xml, {.variant = VARIANT_ZKA007}),
              "Unexpected element 'DuePyblAmt'");
    // Searches for a part of the message, as the rest of the wording belongs to the schema
    // validator. Finding it also proves that the schema spoke before the grammar, whose own
    // message is different.
    EXPECT_NE(creditTransferError(xml, {.variant = VARIANT_ZKA007, .validation = true})
                  .find("no declaration found for element 'RfrdDocAmt'"),
              std::string::npos);
    // In ZKA schema and grammar both take it.
    const auto zka = readCreditTransfer(
        structuredDocument(kZka, "<RfrdDocAmt><RmtdAmt Ccy=\"EUR\">10.00</RmtdAmt></RfrdDocAmt>"),
        {.variant = std::nullopt, .validation = true});
    EXPECT_EQ(text(firstTransfer(zka)
                       ->getRemittanceInformation()
                       ->getStructured()
                       ->getReferredDocumentAmount(0)
                       ->getRemittedAmount()
                       ->getAmount()),
              "10.00");
    // The unedited sample has to pass the schema as well, and switching validation on must not
    // change which variant is chosen.
    EXPECT_EQ(
        readCreditTransfer(creditTransferFile(kNew), {.variant = std::nullopt, .validation = true})
            ->getVariant(),
        VARIANT_ZKA007);
}

} // namespace
