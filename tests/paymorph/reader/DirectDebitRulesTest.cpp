/*
 * Pins down the reading rules for single elements and attributes of direct debit documents across
 * the variants: exact refusal messages, texts kept unchanged, repeated elements in order, and
 * differing notations that end in the same getter. The tests take a sample file, swap fragments
 * through edited or structuredDocument, and read the result with readDirectDebit or readError.
 * Where no variant is given the namespace decides; the refusal table fixes one per case, so that a
 * single message comes back.
 */
#include "DirectDebitTestDocuments.h"
#include "base/InvalidDocumentException.h"
#include "model/DirectDebitDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

namespace {

const char kNew[] = "pain.008.001.02.xml"; // ZKA006, ZKA005
const char kZka004[] = "pain.008.003.02.xml";
const char kZka003[] = "pain.008.002.02.xml";
const char kZka002[] = "pain.008.002.01.xml";
const char kDsgv[] = "pain.008.001.01.grp.xml";
const char kZka[] = "pain.008.001.01.xml";

// A structured remittance in place of the first transaction's unstructured
// one.
std::string withStructured(const char* file, const std::string& structured)
{
    // The pairs work one after the other. "<Ustrd>Abschlag X</Ustrd>" first becomes
    // "<Strd>S</Strd><Ustrd-gone>Abschlag X</Ustrd>", then loses its end tag. What remains is not
    // well-formed: the marker element is left open and has to be cut out by withoutUstrd before
    // the text can be parsed.
    return edited(directDebitFile(file),
                  {{"<Ustrd>Abschlag", "<Strd>" + structured + "</Strd><Ustrd-gone>Abschlag"},
                   {"</Ustrd>", ""}});
}

std::string withoutUstrd(std::string xml)
{
    // Cuts from the marker up to the next tag, so "<Ustrd-gone>Abschlag X</RmtInf>" shrinks to
    // "</RmtInf>". The search for '<' starts one character later, since it would otherwise find
    // the marker itself and erase nothing. Without a marker the text is returned unchanged.
    const size_t from = xml.find("<Ustrd-gone>");
    if (from != std::string::npos) {
        xml.erase(from, xml.find('<', from + 1) - from);
    }
    return xml;
}

std::string structuredDocument(const char* file, const std::string& structured)
{
    return withoutUstrd(withStructured(file, structured));
}

// The message is given without its path, because readError cuts that off. The variant is fixed in
// the parser, so the expected text has no lead naming the variant.
struct RefusalCase {
    const char* what;
    std::string xml;
    SepaVariant variant;
    std::string message;
};

TEST(DirectDebitRules, RefuseWithTheExactMessage)
{
    // Both lengths lie above the 256 characters that a message shows of a value. Of the 300
    // letters, 256 are printed, followed by "...". For the currency the dots come before " for
    // Attribute Ccy", so the value is shortened before that text is added.
    const std::string longMethod(300, 'D');
    const std::string longCurrency(400, 'X');
    // Fixed contents are compared exactly: other case, a trailing blank or an empty element is
    // refused. The two amount cases without Ccy differ in whether another attribute is present,
    // and both must give the same message. For ZKA007 and UNIFI002 the files are unchanged, and
    // the refusal comes from the namespace. In the huge namespace case the limit of 256 covers the
    // whole namespace: its lead has 36 characters, which leaves 220 of the 300 letters. The
    // unexpected elements are ones that other variants may accept, such as Othr under ZKA004.
    const RefusalCase cases[] = {
        {"lower-case payment method", edited(directDebitFile(kNew), {{"<PmtMtd>DD", "<PmtMtd>dd"}}),
         VARIANT_ZKA006, "Element content 'dd' does not match expected Content 'DD'"},
        {"empty payment method", edited(directDebitFile(kNew), {{"<PmtMtd>DD", "<PmtMtd>"}}),
         VARIANT_ZKA006, "Element content '' does not match expected Content 'DD'"},
        {"trailing blank", edited(directDebitFile(kNew), {{"<PmtMtd>DD", "<PmtMtd>DD "}}),
         VARIANT_ZKA006, "Element content 'DD ' does not match expected Content 'DD'"},
        {"huge payment method",
         edited(directDebitFile(kNew), {{"<PmtMtd>DD", "<PmtMtd>" + longMethod}}), VARIANT_ZKA006,
         "Element content '" + std::string(256, 'D') + "...' does not match expected Content 'DD'"},
        {"new-format scheme name", edited(directDebitFile(kNew), {{"<Prtry>SEPA", "<Prtry>sepa"}}),
         VARIANT_ZKA005, "Element content 'sepa' does not match expected Content 'SEPA'"},
        {"old-format identification type",
         edited(directDebitFile(kZka), {{"<IdTp>SEPA", "<IdTp>sepa"}}), VARIANT_ZKA,
         "Element content 'sepa' does not match expected Content 'SEPA'"},
        {"lower-case currency", edited(directDebitFile(kNew), {{"Ccy=\"EUR\"", "Ccy=\"eur\""}}),
         VARIANT_ZKA006,
         "Attribute content 'eur for Attribute Ccy' does not match expected Content 'EUR'"},
        {"other currency", edited(directDebitFile(kZka002), {{"Ccy=\"EUR\"", "Ccy=\"CHF\""}}),
         VARIANT_ZKA002,
         "Attribute content 'CHF for Attribute Ccy' does not match expected Content 'EUR'"},
        {"huge currency",
         edited(directDebitFile(kNew), {{"Ccy=\"EUR\"", "Ccy=\"" + longCurrency + "\""}}),
         VARIANT_ZKA006,
         "Attribute content '" + std::string(256, 'X') +
             "... for Attribute Ccy' does not match expected Content 'EUR'"},
        {"amount without attributes",
         edited(directDebitFile(kNew), {{"<InstdAmt Ccy=\"EUR\">", "<InstdAmt>"}}), VARIANT_ZKA006,
         "Required Attribute 'Ccy' not found"},
        {"amount with only other attributes",
         edited(directDebitFile(kDsgv), {{"Ccy=\"EUR\"", "Currency=\"EUR\""}}), VARIANT_DSGV,
         "Required Attribute 'Ccy' not found"},
        {"ZKA007 reader", directDebitFile(kNew), VARIANT_ZKA007,
         "Namespace 'urn:iso:std:iso:20022:tech:xsd:pain.008.001.02' cannot be mapped to any known SEPA variant."},
        {"UNIFI002 reader", directDebitFile(kZka), VARIANT_UNIFI002,
         "Namespace 'urn:sepade:xsd:pain.008.001.01' cannot be mapped to any known SEPA variant."},
        {"huge namespace",
         edited(directDebitFile(kNew), {{"pain.008.001.02\"", "pain." + longMethod + "\""}}),
         VARIANT_ZKA007,
         "Namespace 'urn:iso:std:iso:20022:tech:xsd:pain." +
             std::string(256 - std::string("urn:iso:std:iso:20022:tech:xsd:pain.").size(), 'D') +
             "...' cannot be mapped to any known SEPA variant."},
        {"original debtor agent as Othr in ZKA006",
         edited(directDebitFile(kNew),
                {{"<AmdmntInd>false</AmdmntInd>",
                  "<AmdmntInd>true</AmdmntInd><AmdmntInfDtls><OrgnlDbtrAgt><FinInstnId><Othr><Id>"
                  "SMNDA</Id></Othr></FinInstnId></OrgnlDbtrAgt></AmdmntInfDtls>"}}),
         VARIANT_ZKA006, "Unexpected element 'Othr'"},
        {"local instrument in DSGV",
         edited(directDebitFile(kDsgv),
                {{"<SeqTp>", "<LclInstrm><Cd>CORE</Cd></LclInstrm><SeqTp>"}}),
         VARIANT_DSGV, "Unexpected element 'LclInstrm'"},
        {"structured invoicer address in ZKA004",
         structuredDocument(kZka004,
                            "<Invcr><PstlAdr><StrtNm>Hauptstr.</StrtNm></PstlAdr></Invcr>"),
         VARIANT_ZKA004, "Unexpected element 'StrtNm'"},
        {"referred amount in ZKA006",
         structuredDocument(kNew,
                            "<RfrdDocAmt><DuePyblAmt Ccy=\"EUR\">1</DuePyblAmt></RfrdDocAmt>"),
         VARIANT_ZKA006, "Unexpected element 'DuePyblAmt'"},
        {"tax amount without currency in DSGV",
         structuredDocument(kDsgv, "<RfrdDocAmt><TaxAmt>1.00</TaxAmt></RfrdDocAmt>"), VARIANT_DSGV,
         "Required Attribute 'Ccy' not found"},
    };
    for (const RefusalCase& c : cases) {
        // Names the case in the output of a failed comparison, as the loop reports the same source
        // line for all of them.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readError(c.xml, {.variant = c.variant}), c.message);
    }
}

TEST(DirectDebitRules, KeepTextsAsTheDocumentHoldsThem)
{
    // The amount is not turned into a number and names are not trimmed or collapsed; leading
    // zeros, missing decimals and double blanks must come out as they went in.
    const auto document = readDirectDebit(edited(
        directDebitFile(kNew), {{"<MsgId>MSG-2026-0001</MsgId>", "<MsgId></MsgId>"},
                                {"<CtrlSum>150.25</CtrlSum>", "<CtrlSum></CtrlSum>"},
                                {"<Nm>Erika Mustermann</Nm>", "<Nm> Erika  Mustermann </Nm>"},
                                {">100.00<", "> 0100.0 <"}}));
    const auto header = document->getGroupHeader();
    EXPECT_EQ(text(header->getMessageIdentification()), "");
    // An empty element still counts as present: hasControlSum is true although the text is "". The
    // has-methods tell a missing element from an empty one, which the text alone cannot do.
    EXPECT_TRUE(header->hasControlSum());
    EXPECT_EQ(text(header->getControlSum()), "");
    EXPECT_FALSE(header->hasBatchBooking());
    const auto transaction = firstTransaction(document);
    EXPECT_EQ(text(transaction->getDebtor()->getName()), " Erika  Mustermann ");
    EXPECT_EQ(text(transaction->getInstructedAmount()), " 0100.0 ");
}

TEST(DirectDebitRules, AppendRepeatedElementsInDocumentOrder)
{
    std::string xml = directDebitFile(kNew);
    const size_t from = xml.find("<PmtInf>");
    // find gives the start of the end tag, so its length is added to make the copied range include
    // it.
    const size_t to = xml.find("</PmtInf>") + std::string("</PmtInf>").size();
    // A copy of the whole block with new identifications. Only the first hit of each pair changes,
    // so the second transaction of the copy keeps the identification it had.
    const std::string second =
        edited(xml.substr(from, to - from), {{"PMT-0001", "PMT-0002"}, {"E2E-1", "E2E-3"}});
    xml.insert(to, second);
    // This edit comes after the copy was taken and inserted, and touches the first hit only. The
    // second block therefore has no address, which the last check of this test relies on.
    xml = edited(xml, {{"<Nm>Stadtwerke Nordheim GmbH</Nm>",
                        "<Nm>Stadtwerke Nordheim GmbH</Nm><PstlAdr><Ctry>DE</Ctry><AdrLine>L1</"
                        "AdrLine><AdrLine>L2</AdrLine><AdrLine>L3</AdrLine></PstlAdr>"}});
    const auto document = readDirectDebit(xml);
    // The counts are asserted, not just expected, because the indexed calls that follow need these
    // entries.
    ASSERT_EQ(document->getPaymentInformationCount(), 2);
    const auto first = document->getPaymentInformation(0);
    const auto next = document->getPaymentInformation(1);
    EXPECT_EQ(text(first->getPaymentInformationIdentification()), "PMT-0001");
    EXPECT_EQ(text(next->getPaymentInformationIdentification()), "PMT-0002");
    ASSERT_EQ(first->getTransactionInformationCount(), 2);
    ASSERT_EQ(next->getTransactionInformationCount(), 2);
    EXPECT_EQ(text(next->getTransactionInformation(0)
                       ->getPaymentIdentification()
                       ->getEndToEndIdentification()),
              "E2E-3");
    EXPECT_EQ(text(first->getTransactionInformation(1)->getInstructedAmount()), "50.25");
    const auto address = first->getCreditor()->getPostalAddress();
    ASSERT_EQ(address->getAddressLineCount(), 3);
    EXPECT_EQ(text(address->getAddressLine(0)), "L1");
    EXPECT_EQ(text(address->getAddressLine(2)), "L3");
    // Guards against the address of the first creditor being carried over into the block read
    // after it.
    EXPECT_FALSE(next->getCreditor()->hasPostalAddress());
}

TEST(DirectDebitRules, CreditorIdentifierFromEitherForm)
{
    struct Case {
        const char* file;
        SepaVariant variant;
    };
    // The variant is not passed in, so each file also shows which variant its namespace leads to
    // first.
    for (const Case& c : {Case{kNew, VARIANT_ZKA006}, Case{kZka002, VARIANT_ZKA002},
                          Case{kDsgv, VARIANT_DSGV}, Case{kZka, VARIANT_ZKA}}) {
        SCOPED_TRACE(c.file);
        const auto document = readDirectDebit(directDebitFile(c.file));
        EXPECT_EQ(document->getVariant(), c.variant);
        const auto block = document->getPaymentInformation(0);
        const auto mandate = block->getTransactionInformation(0)->getDirectDebitTransaction();
        // Depending on the document the identifier stands at the payment block or at the mandate
        // of the transaction. The block is asked first, and the mandate only if the block has
        // none; both places must yield the same text.
        const std::string identifier = block->hasCreditorSchemeIdentification()
                                           ? text(block->getCreditorSchemeIdentification())
                                           : text(mandate->getCreditorSchemeIdentification());
        EXPECT_EQ(identifier, "DE98ZZZ09999999999");
    }
}

TEST(DirectDebitRules, CategoryPurposeFromCodeOrText)
{
    // The newer notation wraps the value in Cd, the older one holds it directly as text. The two
    // samples also differ in their sequence type, hence the different anchors for the insertion.
    const auto fromCode = readDirectDebit(
        edited(directDebitFile(kNew),
               {{"<SeqTp>RCUR</SeqTp>", "<SeqTp>RCUR</SeqTp><CtgyPurp><Cd>SUPP</Cd></CtgyPurp>"}}));
    const auto fromText = readDirectDebit(
        edited(directDebitFile(kZka002),
               {{"<SeqTp>FRST</SeqTp>", "<SeqTp>FRST</SeqTp><CtgyPurp>SUPP</CtgyPurp>"}}));
    for (const auto& document : {fromCode, fromText}) {
        const auto type = document->getPaymentInformation(0)->getPaymentTypeInformation();
        EXPECT_TRUE(type->hasCategoryPurpose());
        EXPECT_EQ(text(type->getCategoryPurpose()), "SUPP");
    }
}

TEST(DirectDebitRules, AmountWithAnotherAttributeBesideEuro)
{
    // The extra attribute is placed in front of Ccy, so the currency has to be found by its name
    // and not by being the first attribute.
    const auto document = readDirectDebit(
        edited(directDebitFile(kNew), {{"Ccy=\"EUR\">100.00", "Note=\"x\" Ccy=\"EUR\">100.00"}}));
    EXPECT_EQ(text(firstTransaction(document)->getInstructedAmount()), "100.00");
}

TEST(DirectDebitRules, OriginalDebtorAgentInEveryForm)
{
    struct Case {
        const char* file;
        SepaVariant variant;
        const char* agent;
    };
    // The marker SMNDA stands below Othr in two of the files and below PrtryId in the others, once
    // with an issuer beside it. The last file would be read as ZKA by its namespace, so UNIFI has
    // to be fixed.
    const Case cases[] = {
        {kZka004, VARIANT_ZKA004, "<FinInstnId><Othr><Id>SMNDA</Id></Othr></FinInstnId>"},
        {kZka003, VARIANT_ZKA003, "<FinInstnId><Othr><Id>SMNDA</Id></Othr></FinInstnId>"},
        {kDsgv, VARIANT_DSGV, "<FinInstnId><PrtryId><Id>SMNDA</Id></PrtryId></FinInstnId>"},
        {kZka, VARIANT_UNIFI,
         "<FinInstnId><PrtryId><Id>SMNDA</Id><Issr>x</Issr></PrtryId></FinInstnId>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string file = directDebitFile(c.file);
        const std::string indicator = "<AmdmntInd>false</AmdmntInd>";
        // Removes an existing indicator, since the fragment inserted below brings its own and the
        // mandate would otherwise hold two. Not every sample needs to have one, so this uses find:
        // edited would fail the test for a missing fragment.
        if (const size_t at = file.find(indicator); at != std::string::npos) {
            file.erase(at, indicator.size());
        }
        // The details go directly behind the signature date, with the indicator ahead of them.
        const std::string xml =
            edited(file, {{"</DtOfSgntr>", std::string("</DtOfSgntr><AmdmntInd>true</AmdmntInd>"
                                                       "<AmdmntInfDtls><OrgnlDbtrAgt>") +
                                               c.agent + "</OrgnlDbtrAgt></AmdmntInfDtls>"}});
        const auto document = readDirectDebit(xml, {.variant = c.variant});
        const auto agent = firstTransaction(document)
                               ->getDirectDebitTransaction()
                               ->getMandateRelatedInformation()
                               ->getAmendmentInformationDetails()
                               ->getOriginalDebtorAgent();
        // The marker must be kept as the other identification and must not show up as a BIC.
        EXPECT_TRUE(agent->hasOther());
        EXPECT_EQ(text(agent->getOther()), "SMNDA");
        EXPECT_FALSE(agent->hasBIC());
    }
}

TEST(DirectDebitRules, UnifiSkipsPriorityAndClearingChannel)
{
    // The two extra elements stand before and after the service level. The reader has to step over
    // them and still assign the elements that follow, so HIGH and RTGS must not end up in a
    // neighbouring field.
    const auto document = readDirectDebit(
        edited(directDebitFile(kZka),
               {{"<PmtTpInf>", "<PmtTpInf><InstrPrty>HIGH</InstrPrty>"},
                {"</SvcLvl>", "</SvcLvl><ClrChanl>RTGS</ClrChanl><LclInstrm><Cd>CORE</Cd></"
                              "LclInstrm>"}}),
        {.variant = VARIANT_UNIFI});
    const auto type = document->getPaymentInformation(0)->getPaymentTypeInformation();
    EXPECT_EQ(text(type->getServiceLevel()), "SEPA");
    EXPECT_EQ(text(type->getLocalInstrument()), "CORE");
    EXPECT_EQ(text(type->getSequenceType()), "FRST");
    // By its namespace the same file is read as ZKA, so this shows that the fixed variant was
    // kept.
    EXPECT_EQ(document->getVariant(), VARIANT_UNIFI);
}

TEST(DirectDebitRules, InvoicerAddressAndIdentifications)
{
    // ZKA003 takes the address in structured form, with street and town in elements of their own.
    // The refusal table holds the counterpart, where ZKA004 rejects StrtNm at the same place.
    const auto zka003 = readDirectDebit(structuredDocument(
        kZka003, "<Invcr><Nm>Invoicer</Nm><PstlAdr><StrtNm>Hauptstr.</StrtNm><TwnNm>Nordheim</"
                 "TwnNm></PstlAdr><CtryOfRes>DE</CtryOfRes></Invcr>"));
    const auto invoicer = firstStructured(zka003)->getInvoicer();
    EXPECT_EQ(text(invoicer->getPostalAddress()->getStreetName()), "Hauptstr.");
    EXPECT_EQ(text(invoicer->getPostalAddress()->getTownName()), "Nordheim");
    EXPECT_EQ(text(invoicer->getCountryOfResidence()), "DE");

    // Each PrvtId has to open an entry of its own. If both wrote into one object, the first entry
    // would also report a driver's licence number.
    const auto zka = readDirectDebit(structuredDocument(
        kZka, "<Invcee><Id><PrvtId><CstmrNb>1</CstmrNb></PrvtId><PrvtId><DrvrsLicNb>B-2</"
              "DrvrsLicNb></PrvtId></Id></Invcee>"));
    const auto choice = firstStructured(zka)->getInvoicee()->getIdentification();
    ASSERT_EQ(choice->getPrivateIdentificationCount(), 2);
    EXPECT_FALSE(choice->getPrivateIdentification(0)->hasDriversLicenseNumber());
    EXPECT_EQ(text(choice->getPrivateIdentification(0)->getCustomerNumber()), "1");
    EXPECT_EQ(text(choice->getPrivateIdentification(1)->getDriversLicenseNumber()), "B-2");
}

TEST(DirectDebitRules, PrivateOtherIdentificationUnderEitherTag)
{
    // Othr in the newer file and OthrId in the older one are two tags for the same thing and must
    // fill the same object. The older form carries an additional IdTp that must not disturb the
    // identification.
    const auto zka006 = readDirectDebit(
        edited(directDebitFile(kNew),
               {{"<Nm>Erika Mustermann</Nm>",
                 "<Nm>Erika Mustermann</Nm><Id><PrvtId><Othr><Id>K-1</Id></Othr></PrvtId></Id>"}}));
    const auto zka002 = readDirectDebit(edited(
        directDebitFile(kZka002),
        {{"<Nm>Erika Mustermann</Nm>", "<Nm>Erika Mustermann</Nm><Id><PrvtId><OthrId><Id>K-1</"
                                       "Id><IdTp>KD</IdTp></OthrId></PrvtId></Id>"}}));
    for (const auto& document : {zka006, zka002}) {
        const auto other = firstTransaction(document)
                               ->getDebtor()
                               ->getIdentification()
                               ->getPrivateIdentification()
                               ->getOther();
        // Stops the test before a null pointer would be followed in the next line.
        ASSERT_TRUE(other);
        EXPECT_EQ(text(other->getIdentification()), "K-1");
    }
}

TEST(DirectDebitRules, ReferredAmountsKeepTheirCurrency)
{
    // Unlike the instructed amount, these amounts are not bound to EUR: CHF is accepted and handed
    // out with the value. The second amount has a further attribute, which must not be taken for
    // the currency. Ccy itself stays required, as the refusal table shows for TaxAmt.
    const auto document = readDirectDebit(structuredDocument(
        kDsgv, "<RfrdDocAmt><DuePyblAmt Ccy=\"CHF\">12.50</DuePyblAmt></RfrdDocAmt>"
               "<RfrdDocAmt><TaxAmt Ccy=\"EUR\" Ccy2=\"x\">1.00</TaxAmt></RfrdDocAmt>"));
    const auto structured = firstStructured(document);
    ASSERT_EQ(structured->getReferredDocumentAmountCount(), 2);
    const auto due = structured->getReferredDocumentAmount(0)->getDuePayableAmount();
    EXPECT_EQ(text(due->getCurrency()), "CHF");
    EXPECT_EQ(text(due->getAmount()), "12.50");
    const auto tax = structured->getReferredDocumentAmount(1)->getTaxAmount();
    EXPECT_EQ(text(tax->getCurrency()), "EUR");
    EXPECT_EQ(text(tax->getAmount()), "1.00");
}

TEST(DirectDebitRules, NewReferredDocumentElementsLeaveTheInformationEmpty)
{
    // Tp and Nb are read past without an error but are not transferred to the model. The
    // information object is nevertheless created, so callers must ask its has-methods and cannot
    // conclude from its existence that a type or number is there.
    const auto document = readDirectDebit(structuredDocument(
        kNew, "<RfrdDocInf><Tp><CdOrPrtry><Cd>CINV</Cd></CdOrPrtry></Tp><Nb>4711</Nb>"
              "<RltdDt>2026-11-01</RltdDt></RfrdDocInf>"));
    const auto information = firstStructured(document)->getReferredDocumentInformation();
    ASSERT_TRUE(information);
    EXPECT_FALSE(information->hasReferredDocumentType());
    EXPECT_FALSE(information->hasReferredDocumentNumber());
}

TEST(DirectDebitRules, MandateMayBeMissingWithoutValidation)
{
    std::string xml = directDebitFile(kNew);
    const size_t from = xml.find("<DrctDbtTx>");
    // The count runs from the start tag to the end of the end tag: with the start at 100 and the
    // 12 characters of the end tag beginning at 400, 400 + 12 - 100 = 312 characters go.
    xml.erase(from, xml.find("</DrctDbtTx>") + std::string("</DrctDbtTx>").size() - from);
    const auto document = readDirectDebit(xml);
    const auto transaction = firstTransaction(document);
    // The gap does not stop the read; it surfaces only on access, as an exception and not as a
    // null pointer. The rest of the transaction remains usable.
    EXPECT_THROW(transaction->getDirectDebitTransaction(), InvalidDocumentException);
    EXPECT_EQ(text(transaction->getPaymentIdentification()->getEndToEndIdentification()), "E2E-1");
}

} // namespace
