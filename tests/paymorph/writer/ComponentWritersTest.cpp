// The component writers: element forms per variant, presence, lists and
// refusals, each checked byte for byte on the content it writes (from the
// ">" that closes its caller's start tag).
#include "base/InvalidDocumentException.h"
#include "base/ParameterException.h"
#include "model/CreditTransferDocument.h"
#include "model/DirectDebitDocument.h"
#include "support/PaymorphMessage.h"
#include "writer/MandateWriters.h"
#include "writer/PartyWriters.h"
#include "writer/PaymentWriters.h"
#include "writer/ReferenceWriters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Paymorph;

namespace {

// Takes a plain int so that numbers outside the range, such as -1 and 11, can be tried as well.
// Building the set does not fail for those; the refusal comes only when a writer uses it. In the
// rows below 0 goes with ZKA007, 1 with ZKA006, 3 with ZKA004, 4 with ZKA003, 5 with ZKA002, 6
// with DSGV, 8 with UNIFI and 9 with UNIFI002.
WriterSet directDebit(int variant)
{
    return WriterSet(WriterSet::Document::DirectDebit, variant);
}

WriterSet creditTransfer(int variant)
{
    return WriterSet(WriterSet::Document::CreditTransfer, variant);
}

// Runs `write` on a new writer, so nothing from an earlier case can appear in the result. The text
// is copied into a string because the writer goes away on return.
std::string written(const std::function<void(XmlWriter&)>& write)
{
    const auto writer = XmlWriter::create();
    write(*writer);
    return std::string(writer->getBuffer().view());
}

// Has two address lines, so the expected texts show both the order of the lines and their position
// relative to the country, which is what differs between variants.
PaymorphObjectPtr<PartyIdentification002> debtorWithAddress()
{
    const auto debtor = PartyIdentification002::create();
    debtor->setName("Nm");
    const auto address = debtor->createPostalAddress();
    address->setCountry("DE");
    address->addAddressLine("L1");
    address->addAddressLine("L2");
    return debtor;
}

// The scheme name has only its proprietary part, so the expected texts contain no Cd. The passport
// number stands in front of the other identification and shows that it keeps its tag when OthrId
// becomes Othr.
PaymorphObjectPtr<PersonIdentification001> personWithOther()
{
    const auto person = PersonIdentification001::create();
    person->setPassportNumber("P");
    const auto other = person->createOther();
    other->setIdentification("I");
    other->setIdentificationType("T");
    other->createSchemeName()->setProprietary("S");
    other->setIssuer("X");
    return person;
}

// Sets the departments although only ZKA003 writes them; the UNIFI and ZKA004 rows use the same
// object to show that they are dropped. No name is set, and the expected texts have no Nm.
PaymorphObjectPtr<PartyIdentification001> invoicerWithAddress()
{
    const auto invoicer = PartyIdentification001::create();
    const auto address = invoicer->createPostalAddress();
    address->setAddressType("ADDR");
    address->setDepartment("D");
    address->setSubDepartment("SD");
    address->setStreetName("S");
    address->setTownName("T");
    address->setCountry("DE");
    address->addAddressLine("L");
    return invoicer;
}

// The values 1 to 5 follow the order of creation, so any other order is visible in the output:
// UNIFI writes 1 2 3 4 5, UNIFI002 writes 1 2 4 5 3.
PaymorphObjectPtr<ReferredDocumentAmountChoice> allFiveAmounts()
{
    const auto amounts = ReferredDocumentAmountChoice::create();
    const auto fill = [](const PaymorphObjectPtr<CurrencyAndAmount>& amount, const char* value) {
        amount->setCurrency("EUR");
        amount->setAmount(value);
    };
    fill(amounts->createDuePayableAmount(), "1");
    fill(amounts->createDiscountAppliedAmount(), "2");
    fill(amounts->createRemittedAmount(), "3");
    fill(amounts->createCreditNoteAmount(), "4");
    fill(amounts->createTaxAmount(), "5");
    return amounts;
}

// Without the type the information holds only the reference, and the writer must then leave out
// the type element instead of writing it empty.
PaymorphObjectPtr<CreditorReferenceInformation> reference(bool withType)
{
    const auto information = CreditorReferenceInformation::create();
    if (withType) {
        information->createCreditorReferenceType()->setCodeOrProprietary("SCOR");
    }
    information->setCreditorReference("RF1");
    return information;
}

// Sets nothing but the original creditor, so the expected text consists of the single element
// OrgnlCdtrSchmeId.
PaymorphObjectPtr<AmendmentInformationDetails> amendment()
{
    const auto details = AmendmentInformationDetails::create();
    const auto creditor = details->createOriginalCreditorSchemeIdentification();
    creditor->setName("N");
    creditor->setIdentification("DE98ZZZ09999999999");
    return details;
}

// Leaves the BIC unset, so the output shows only the form of the other identification: Othr in
// ZKA004, PrtryId in DSGV.
PaymorphObjectPtr<FinancialInstitutionIdentification002> originalAgent()
{
    const auto agent = FinancialInstitutionIdentification002::create();
    agent->setOther("SMNDA");
    return agent;
}

// `write` runs inside the test and not while the table is being set up, so the model objects are
// created only then. `expected` starts with ">" for most writers, but with " Ccy=" for those that
// still add an attribute to the caller's open start tag.
struct ComponentCase {
    const char* name;
    std::function<void(XmlWriter&)> write;
    const char* expected;
};

// The "null object" row uses directDebit(0), a set that the refusal test expects to be refused,
// and still wants a plain ">". A null object must therefore be dealt with before the variant is
// looked at.
const ComponentCase kComponentCases[] = {
    // Parties, identifications and postal addresses.
    {"debtor in ZKA006: country before the address lines",
     [](XmlWriter& w) {
         // The temporary pointer lives until the end of the whole call expression, so the raw
         // pointer from get() is valid for as long as the writer needs it.
         writePartyIdentification002(directDebit(1), debtorWithAddress().get(), w);
     },
     "><Nm>Nm</Nm><PstlAdr><Ctry>DE</Ctry><AdrLine>L1</AdrLine><AdrLine>L2</AdrLine></PstlAdr>"},
    {"debtor in DSGV: address lines before the country",
     [](XmlWriter& w) {
         writePartyIdentification002(directDebit(6), debtorWithAddress().get(), w);
     },
     "><Nm>Nm</Nm><PstlAdr><AdrLine>L1</AdrLine><AdrLine>L2</AdrLine><Ctry>DE</Ctry></PstlAdr>"},
    {"mandatory name of a fresh party",
     [](XmlWriter& w) {
         // A mandatory element is written even when its value was not set. The next row is the
         // counterpart: there the name is optional and nothing but ">" remains.
         writePartyIdentification002(creditTransfer(0), PartyIdentification002::create().get(), w);
     },
     "><Nm></Nm>"},
    {"optional name of a fresh party",
     [](XmlWriter& w) {
         writePartyIdentification006(creditTransfer(0), PartyIdentification006::create().get(), w);
     },
     ">"},
    {"person in ZKA002: OthrId",
     [](XmlWriter& w) { writePersonIdentification001(directDebit(5), personWithOther().get(), w); },
     "><PsptNb>P</PsptNb><OthrId><Id>I</Id><IdTp>T</IdTp><SchmeNm><Prtry>S</Prtry></SchmeNm>"
     "<Issr>X</Issr></OthrId>"},
    {"person in ZKA006: Othr",
     [](XmlWriter& w) { writePersonIdentification001(directDebit(1), personWithOther().get(), w); },
     "><PsptNb>P</PsptNb><Othr><Id>I</Id><IdTp>T</IdTp><SchmeNm><Prtry>S</Prtry></SchmeNm>"
     "<Issr>X</Issr></Othr>"},
    {"credit-transfer person in ZKA007 as in ZKA006",
     [](XmlWriter& w) {
         // ZKA007 is an accepted variant for credit transfers, whereas directDebit(0) is refused
         // for the same person. Tests for variant 0 have to pick the right kind of document.
         writePersonIdentification001(creditTransfer(0), personWithOther().get(), w);
     },
     "><PsptNb>P</PsptNb><Othr><Id>I</Id><IdTp>T</IdTp><SchmeNm><Prtry>S</Prtry></SchmeNm>"
     "<Issr>X</Issr></Othr>"},
    {"invoicer address in ZKA004: empty",
     [](XmlWriter& w) {
         // The address object exists and is filled, yet only its empty element appears: the
         // variant leaves out the children, not the PstlAdr element itself.
         writePartyIdentification001(creditTransfer(3), invoicerWithAddress().get(), w);
     },
     "><PstlAdr></PstlAdr>"},
    {"invoicer address in ZKA003: with departments",
     [](XmlWriter& w) {
         writePartyIdentification001(creditTransfer(4), invoicerWithAddress().get(), w);
     },
     "><PstlAdr><AdrTp>ADDR</AdrTp><Dept>D</Dept><SubDept>SD</SubDept><StrtNm>S</StrtNm>"
     "<TwnNm>T</TwnNm><Ctry>DE</Ctry><AdrLine>L</AdrLine></PstlAdr>"},
    {"invoicer address in UNIFI: lines after the type",
     [](XmlWriter& w) {
         // Compared with ZKA003, the line moves from the end to just after the type, and D and SD
         // disappear.
         writePartyIdentification001(creditTransfer(8), invoicerWithAddress().get(), w);
     },
     "><PstlAdr><AdrTp>ADDR</AdrTp><AdrLine>L</AdrLine><StrtNm>S</StrtNm><TwnNm>T</TwnNm>"
     "<Ctry>DE</Ctry></PstlAdr>"},
    {"party choice holding both identifications",
     [](XmlWriter& w) {
         // The person is created before the organisation, but OrgId is expected first, so the
         // order comes from the writer. Creating one identification must not drop the other,
         // although the type is called a choice.
         const auto choice = PartyChoice002::create();
         choice->createPrivateIdentification()->setCustomerNumber("C");
         choice->createOrganisationIdentification()->setBIC("B");
         writePartyChoice002(directDebit(1), choice.get(), w);
     },
     "><OrgId><BIC>B</BIC></OrgId><PrvtId><CstmrNb>C</CstmrNb></PrvtId>"},
    {"invoicer identification with three persons in list order",
     [](XmlWriter& w) {
         const auto choice = PartyChoice001::create();
         for (const char* number : {"1", "2", "3"}) {
             choice->addPrivateIdentification()->setCustomerNumber(number);
         }
         writePartyChoice001(creditTransfer(1), choice.get(), w);
     },
     "><PrvtId><CstmrNb>1</CstmrNb></PrvtId><PrvtId><CstmrNb>2</CstmrNb></PrvtId>"
     "<PrvtId><CstmrNb>3</CstmrNb></PrvtId>"},
    {"organisation with every member in order",
     [](XmlWriter& w) {
         // The members are set in exactly the reverse of the expected order, from Othr back to
         // BIC. A writer that followed the order of the calls would fail here.
         const auto o = OrganisationIdentification001::create();
         o->createOther()->setIdentification("O");
         o->setBICOrBEI("BB");
         o->createProprietaryIdentification()->setIdentification("P");
         o->setTaxIdentificationNumber("T");
         o->setBankPartyIdentification("K");
         o->setDUNS("D");
         o->setUSCHU("U");
         o->setEANGLN("E");
         o->setBEI("BE");
         o->setIBEI("IB");
         o->setBIC("B");
         writeOrganisationIdentification001(o.get(), w);
     },
     "><BIC>B</BIC><IBEI>IB</IBEI><BEI>BE</BEI><EANGLN>E</EANGLN><USCHU>U</USCHU><DUNS>D</DUNS>"
     "<BkPtyId>K</BkPtyId><TaxIdNb>T</TaxIdNb><PrtryId><Id>P</Id></PrtryId><BICOrBEI>BB</BICOrBEI>"
     "<Othr><Id>O</Id></Othr>"},
    {"birth with every member",
     [](XmlWriter& w) {
         // Only the province is set. The date, city and country are still expected as empty
         // elements.
         const auto birth = DateAndPlaceOfBirth::create();
         birth->setProvinceOfBirth("P");
         writeDateAndPlaceOfBirth(birth.get(), w);
     },
     "><BirthDt></BirthDt><PrvcOfBirth>P</PrvcOfBirth><CityOfBirth></CityOfBirth>"
     "<CtryOfBirth></CtryOfBirth>"},
    {"null object", [](XmlWriter& w) { writePostalAddress002(directDebit(0), nullptr, w); }, ">"},

    // Accounts, agents, amounts, payment identification and type.
    {"direct-debit amount: attribute and text unchanged",
     [](XmlWriter& w) { writeInstructedAmount("1.5", w); }, " Ccy=\"EUR\">1.5"},
    {"credit-transfer amount", [](XmlWriter& w) { writeAmount("1.5", w); },
     "><InstdAmt Ccy=\"EUR\">1.5</InstdAmt>"},
    {"category purpose of a credit transfer in ZKA007",
     [](XmlWriter& w) { writeCategoryPurpose(creditTransfer(0), "SUPP", w); }, "><Cd>SUPP</Cd>"},
    {"category purpose of a credit transfer in ZKA006",
     [](XmlWriter& w) { writeCategoryPurpose(creditTransfer(1), "SUPP", w); }, "><Cd>SUPP</Cd>"},
    {"category purpose in DSGV",
     [](XmlWriter& w) { writeCategoryPurpose(creditTransfer(6), "SUPP", w); }, ">SUPP"},
    {"category purpose in ZKA002",
     [](XmlWriter& w) { writeCategoryPurpose(directDebit(5), "SUPP", w); }, ">SUPP"},
    {"category purpose of a direct debit in ZKA007",
     [](XmlWriter& w) { writeCategoryPurpose(directDebit(0), "SUPP", w); }, ">SUPP"},
    {"payment type with only the sequence type",
     [](XmlWriter& w) {
         // The members left unset must not leave empty elements behind.
         const auto type = PaymentTypeInformation001::create();
         type->setSequenceType("FRST");
         writePaymentTypeInformation001(directDebit(1), type.get(), w);
     },
     "><SeqTp>FRST</SeqTp>"},
    {"payment type of a payment block",
     [](XmlWriter& w) {
         // Set from last to first, so the order in the output is the writer's own. The priority is
         // written as plain text, while the other three are wrapped in a Cd element.
         const auto type = PaymentTypeInformation003::create();
         type->setCategoryPurpose("C");
         type->setLocalInstrument("L");
         type->setServiceLevel("S");
         type->setInstructionPriority("P");
         writePaymentTypeInformation003(creditTransfer(1), type.get(), w);
     },
     "><InstrPrty>P</InstrPrty><SvcLvl><Cd>S</Cd></SvcLvl><LclInstrm><Cd>L</Cd></LclInstrm>"
     "<CtgyPurp><Cd>C</Cd></CtgyPurp>"},
    {"agent with neither member",
     [](XmlWriter& w) {
         // FinInstnId is written even when the agent has neither a BIC nor another identification,
         // unlike the optional members inside it.
         writeFinancialInstitutionIdentificationSepa003(
             FinancialInstitutionIdentificationSepa003::create().get(), w);
     },
     "><FinInstnId></FinInstnId>"},
    {"agent with both members",
     [](XmlWriter& w) {
         const auto agent = FinancialInstitutionIdentificationSepa003::create();
         agent->setOther("O");
         agent->setBIC("B");
         writeFinancialInstitutionIdentificationSepa003(agent.get(), w);
     },
     "><FinInstnId><BIC>B</BIC><Othr><Id>O</Id></Othr></FinInstnId>"},
    {"cash account with a currency",
     [](XmlWriter& w) {
         // The currency is set first but written after the Id element that wraps the IBAN.
         const auto account = CashAccount001::create();
         account->setCurrency("EUR");
         account->setIBAN("DE1");
         writeCashAccount001(account.get(), w);
     },
     "><Id><IBAN>DE1</IBAN></Id><Ccy>EUR</Ccy>"},
    {"account IBAN", [](XmlWriter& w) { writeAccountIban("DE1", w); },
     "><Id><IBAN>DE1</IBAN></Id>"},
    {"agent BIC", [](XmlWriter& w) { writeAgentBic("B", w); },
     "><FinInstnId><BIC>B</BIC></FinInstnId>"},
    {"payment identification without instruction identification",
     [](XmlWriter& w) {
         // The missing instruction identification is left out altogether, not written as an empty
         // element.
         const auto id = PaymentIdentification::create();
         id->setEndToEndIdentification("E");
         writePaymentIdentification(id.get(), w);
     },
     "><EndToEndId>E</EndToEndId>"},

    // Mandate, creditor scheme identification and remittance references.
    {"creditor scheme identification in ZKA006",
     [](XmlWriter& w) { writeCreditorSchemeIdentification(directDebit(1), "CI", w); },
     "><Id><PrvtId><Othr><Id>CI</Id><SchmeNm><Prtry>SEPA</Prtry></SchmeNm></Othr></PrvtId></Id>"},
    {"creditor scheme identification in ZKA002",
     [](XmlWriter& w) { writeCreditorSchemeIdentification(directDebit(5), "CI", w); },
     "><Id><PrvtId><OthrId><Id>CI</Id><IdTp>SEPA</IdTp></OthrId></PrvtId></Id>"},
    {"original creditor scheme identification",
     [](XmlWriter& w) { writeAmendmentInformationDetails(directDebit(1), amendment().get(), w); },
     "><OrgnlCdtrSchmeId><Nm>N</Nm><Id><PrvtId><Othr><Id>DE98ZZZ09999999999</Id><SchmeNm>"
     "<Prtry>SEPA</Prtry></SchmeNm></Othr></PrvtId></Id></OrgnlCdtrSchmeId>"},
    {"original debtor agent in ZKA004",
     [](XmlWriter& w) {
         writeFinancialInstitutionIdentification002(directDebit(3), originalAgent().get(), w);
     },
     "><FinInstnId><Othr><Id>SMNDA</Id></Othr></FinInstnId>"},
    {"original debtor agent in DSGV",
     [](XmlWriter& w) {
         writeFinancialInstitutionIdentification002(directDebit(6), originalAgent().get(), w);
     },
     "><FinInstnId><PrtryId><Id>SMNDA</Id></PrtryId></FinInstnId>"},
    {"original debtor account with only the other identification",
     [](XmlWriter& w) {
         // With no IBAN set, the Id element holds the other identification alone.
         const auto account = AccountIdentificationMandate::create();
         account->setOther("O");
         writeAccountIdentificationMandate(account.get(), w);
     },
     "><Id><Othr><Id>O</Id></Othr></Id>"},
    {"referred amounts in UNIFI002: remitted last",
     [](XmlWriter& w) {
         // The same object as in the UNIFI row below, which has 3 in the middle; here RmtdAmt
         // moves behind TaxAmt.
         writeReferredDocumentAmountChoice(directDebit(9), allFiveAmounts().get(), w);
     },
     "><DuePyblAmt Ccy=\"EUR\">1</DuePyblAmt><DscntApldAmt Ccy=\"EUR\">2</DscntApldAmt>"
     "<CdtNoteAmt Ccy=\"EUR\">4</CdtNoteAmt><TaxAmt Ccy=\"EUR\">5</TaxAmt>"
     "<RmtdAmt Ccy=\"EUR\">3</RmtdAmt>"},
    {"referred amounts in UNIFI",
     [](XmlWriter& w) {
         writeReferredDocumentAmountChoice(creditTransfer(8), allFiveAmounts().get(), w);
     },
     "><DuePyblAmt Ccy=\"EUR\">1</DuePyblAmt><DscntApldAmt Ccy=\"EUR\">2</DscntApldAmt>"
     "<RmtdAmt Ccy=\"EUR\">3</RmtdAmt><CdtNoteAmt Ccy=\"EUR\">4</CdtNoteAmt>"
     "<TaxAmt Ccy=\"EUR\">5</TaxAmt>"},
    {"referred amounts in ZKA006: empty",
     [](XmlWriter& w) {
         // All five amounts are set and none may appear: in this variant the writer just closes
         // the caller's start tag.
         writeReferredDocumentAmountChoice(directDebit(1), allFiveAmounts().get(), w);
     },
     ">"},
    {"referred amounts of a credit transfer in ZKA007: empty",
     [](XmlWriter& w) {
         writeReferredDocumentAmountChoice(creditTransfer(0), allFiveAmounts().get(), w);
     },
     ">"},
    {"referred amount currency escaped as an attribute",
     [](XmlWriter& w) {
         // The value contains a double quote, which would end the attribute early if written as it
         // is, and an ampersand, which would start an entity. The expected text has &amp; and
         // &quot; in their place.
         const auto amount = CurrencyAndAmount::create();
         amount->setCurrency("E&\"");
         amount->setAmount("1");
         writeCurrencyAndAmount(amount.get(), w);
     },
     " Ccy=\"E&amp;&quot;\">1"},
    {"creditor reference in ZKA003",
     [](XmlWriter& w) {
         // ZKA003 uses the short tags Tp and Ref; the DSGV row below writes the same object with
         // CdtrRefTp and CdtrRef.
         writeCreditorReferenceInformation(directDebit(4), reference(true).get(), w);
     },
     "><Tp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry></Tp><Ref>RF1</Ref>"},
    {"creditor reference in DSGV",
     [](XmlWriter& w) {
         writeCreditorReferenceInformation(creditTransfer(6), reference(true).get(), w);
     },
     "><CdtrRefTp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry></CdtrRefTp><CdtrRef>RF1</CdtrRef>"},
    {"creditor reference with only the reference",
     [](XmlWriter& w) {
         writeCreditorReferenceInformation(creditTransfer(7), reference(false).get(), w);
     },
     "><CdtrRef>RF1</CdtrRef>"},
    {"mandate without amendment",
     [](XmlWriter& w) {
         // No amendment details are set, and the output must contain no trace of them.
         const auto mandate = MandateRelatedInformation::create();
         mandate->setMandateIdentification("M");
         mandate->setDateOfSignature("2024-01-01");
         writeMandateRelatedInformation(directDebit(1), mandate.get(), w);
     },
     "><MndtId>M</MndtId><DtOfSgntr>2024-01-01</DtOfSgntr>"},
};

TEST(ComponentWriters, WriteTheFormOfTheirVariant)
{
    for (const ComponentCase& row : kComponentCases) {
        SCOPED_TRACE(row.name);
        // Compares the whole text, so a surplus element or a changed order fails as well as a
        // missing one. A failure does not end the loop; the trace above says which row it belongs
        // to.
        EXPECT_EQ(written(row.write), row.expected);
    }
}

TEST(ComponentWriters, EmptyPostalAddressesAreEmptyInEveryAcceptedVariant)
{
    for (int variant = 0; variant <= 9; ++variant) {
        for (const WriterSet& set : {directDebit(variant), creditTransfer(variant)}) {
            // Refused sets have no form to check and their writers throw, as directDebit(0) does
            // in the refusal test. UNKNOWN, number 10, is already outside the loop.
            if (set.isRefused()) {
                continue;
            }
            SCOPED_TRACE(variant);
            EXPECT_EQ(written([&](XmlWriter& w) {
                          writePostalAddress002(set, PostalAddress002::create().get(), w);
                      }),
                      ">");
            EXPECT_EQ(written([&](XmlWriter& w) {
                          writePostalAddress001(set, PostalAddress001::create().get(), w);
                      }),
                      ">");
        }
    }
}

// The message belongs to the set and not to the writer, so one row serves for every writer in the
// refusal test.
struct RefusalCase {
    const char* name;
    WriterSet set;
    const char* message;
};

// The first row must stay first, because the refusal test reads its message as kRefusals[0].
// ZKA007 is a known variant and is named in its message, whereas -1, 10 and 11 get the general
// wording. The numbers -1 and 11 lie just outside the range on either side.
const RefusalCase kRefusals[] = {
    {"direct debit in ZKA007", directDebit(0),
     "Dokument DirectDebitDocument kann in der Variante SepaDocument::VARIANT_ZKA007 nicht erzeugt werden."},
    {"direct debit in UNKNOWN", directDebit(10),
     "Dokument DirectDebitDocument kann in der geforderten Variante nicht erzeugt werden."},
    {"direct debit below 0", directDebit(-1),
     "Dokument DirectDebitDocument kann in der geforderten Variante nicht erzeugt werden."},
    {"credit transfer in UNKNOWN", creditTransfer(10),
     "Dokument CreditTransferDocument kann in der geforderten Variante nicht erzeugt werden."},
    {"credit transfer above 10", creditTransfer(11),
     "Dokument CreditTransferDocument kann in der geforderten Variante nicht erzeugt werden."},
};

// Each writer with a variant choice refuses the variants its set cannot
// write, with the set's message; what it appended stays behind.
TEST(ComponentWriters, RefusedVariantsRaiseTheSetsMessage)
{
    // Has no other identification, whose tag is what depends on the variant. The writer has to
    // refuse the set even though it would have nothing to write there.
    const auto passportOnly = PersonIdentification001::create();
    passportOnly->setPassportNumber("P");
    // Each entry reduces a writer to the same signature, so that every refusal row can be run
    // against every writer: five rows times five writers, 25 combinations.
    const std::pair<const char*, std::function<void(const WriterSet&, XmlWriter&)>> writers[] = {
        {"person", [&](const WriterSet& s,
                       XmlWriter& w) { writePersonIdentification001(s, passportOnly.get(), w); }},
        {"postal address",
         [](const WriterSet& s, XmlWriter& w) {
             writePostalAddress002(s, PostalAddress002::create().get(), w);
         }},
        {"structured address",
         [](const WriterSet& s, XmlWriter& w) {
             writePostalAddress001(s, PostalAddress001::create().get(), w);
         }},
        {"referred amounts",
         [](const WriterSet& s, XmlWriter& w) {
             writeReferredDocumentAmountChoice(s, allFiveAmounts().get(), w);
         }},
        {"creditor reference",
         [](const WriterSet& s, XmlWriter& w) {
             writeCreditorReferenceInformation(s, reference(true).get(), w);
         }},
    };
    for (const RefusalCase& row : kRefusals) {
        for (const auto& [name, write] : writers) {
            SCOPED_TRACE(std::string(row.name) + ", " + name);
            // A new writer for each combination, since a refused call does not take back what it
            // had already appended.
            const auto writer = XmlWriter::create();
            // The name `write` comes from a structured binding, which a lambda can capture
            // directly only from C++20 on. The capture with an initialiser makes an ordinary
            // reference to it.
            EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>(
                          [&, &write = write] { write(row.set, *writer); }),
                      row.message);
        }
    }
    const auto writer = XmlWriter::create();
    EXPECT_EQ(ZsTest::paymorphMessageOf<ParameterException>([&] {
                  writePersonIdentification001(directDebit(0), passportOnly.get(), *writer);
              }),
              kRefusals[0].message);
    // The passport number precedes the variant's choice between Othr and OthrId, so it is already
    // in the buffer when the exception is raised.
    EXPECT_EQ(std::string(writer->getBuffer().view()), "><PsptNb>P</PsptNb>");
    const auto scheme = XmlWriter::create();
    EXPECT_THROW(writeCreditorSchemeIdentification(directDebit(10), "CI", *scheme),
                 ParameterException);
    // Ends inside an open start tag. A component writer writes the ">" of its caller's tag itself,
    // and here the refusal comes before that ">" for PrvtId.
    EXPECT_EQ(std::string(scheme->getBuffer().view()), "><Id><PrvtId");
    const auto agent = XmlWriter::create();
    EXPECT_THROW(
        writeFinancialInstitutionIdentification002(directDebit(0), originalAgent().get(), *agent),
        ParameterException);
    // Here the start tag of FinInstnId is already closed, and the refusal comes at the choice
    // between Othr and PrtryId. How much stays behind thus depends on the writer, and a caller
    // cannot go on using the buffer as a complete document.
    EXPECT_EQ(std::string(agent->getBuffer().view()), "><FinInstnId>");
}

TEST(ComponentWriters, ADirectDebitTransactionWithoutItsMandateNamesTheGetter)
{
    // The transaction is new and has no mandate. Variant 1 is accepted for direct debits, so the
    // exception can only come from the missing object, and it is an InvalidDocumentException
    // instead of the ParameterException of a refused variant.
    const auto transaction = DirectDebitTransaction::create();
    const auto writer = XmlWriter::create();
    EXPECT_EQ(
        ZsTest::paymorphMessageOf<InvalidDocumentException>(
            [&] { writeDirectDebitTransaction(directDebit(1), transaction.get(), *writer); }),
        "Paymorph::DirectDebitTransaction::getMandateRelatedInformation(): Invalid element pointer.");
}

} // namespace
