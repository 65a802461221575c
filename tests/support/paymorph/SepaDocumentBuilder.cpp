/*
 * Builds a direct debit and a credit transfer document from fixed values. The two public functions
 * create the document and pass the child objects they get from its create and add calls to fill
 * helpers, which do the same one level further down. Helpers used at several places take the path
 * of their place and put it in front of the element name, while codes, dates, amounts, IBANs and
 * BICs are literals in the form of their type. Alternatives are filled side by side, such as the
 * organisation and the person of one party, so the result exercises the model rather than a
 * schema.
 */
#include "support/SepaDocumentBuilder.h"

#include <initializer_list>
#include <string>

using namespace Paymorph;

namespace ZsTest {
namespace {

// The text of one element at one place: "<place>/<element>".
PaymorphString at(const std::string& place, const char* element)
{
    // For example, place "Dbtr/PstlAdr" and element "AdrLine1" give "Dbtr/PstlAdr/AdrLine1".
    return PaymorphString::create(place + "/" + element);
}

// Sets texts of `object` from (setter, element) rows, each to its place's
// text.
template <class T> struct TextRow {
    // A row fits a setter that returns void and takes a const PaymorphString&. Setters that need a
    // literal value instead of a place text are called directly by the fill helpers.
    void (T::*set)(const PaymorphString&);
    const char* element;
};

// T is deduced from `object` alone, since the nested braces of the rows deduce nothing; this lets
// callers write plain {setter, element} pairs. The setters run in row order, so the order of the
// rows is the order of the calls.
template <class T>
void setTexts(T& object, const std::string& place, std::initializer_list<TextRow<T>> rows)
{
    for (const TextRow<T>& row : rows) {
        (object.*row.set)(at(place, row.element));
    }
}

// PostalAddress002, and the end of PostalAddress001.
template <class Address> void fillShortAddress(Address& address, const std::string& place)
{
    // The country is a two-letter code and so cannot carry the place. The address lines are a
    // list: each call appends, and the numbers 1 and 2 in the texts tell the entries apart.
    address.setCountry("DE");
    address.addAddressLine(at(place, "AdrLine1"));
    address.addAddressLine(at(place, "AdrLine2"));
}

// The rows come first because country and address lines follow the other parts of an address in
// document order; fillShortAddress adds them at the end.
void fillFullAddress(PostalAddress001& address, const std::string& place)
{
    setTexts(address, place,
             {{&PostalAddress001::setAddressType, "AdrTp"},
              {&PostalAddress001::setDepartment, "Dept"},
              {&PostalAddress001::setSubDepartment, "SubDept"},
              {&PostalAddress001::setStreetName, "StrtNm"},
              {&PostalAddress001::setBuildingNumber, "BldgNb"},
              {&PostalAddress001::setPostCode, "PstCd"},
              {&PostalAddress001::setTownName, "TwnNm"},
              {&PostalAddress001::setCountrySubDivision, "CtrySubDvsn"}});
    fillShortAddress(address, place);
}

// Code and proprietary name of the scheme are both set, although ISO 20022 offers them as a
// choice. The slash in "SchmeNm/Cd" adds the extra level to the path, so the small child object
// needs no helper of its own.
void fillOther(OtherIdentification& other, const std::string& place)
{
    other.setIdentification(at(place, "Id"));
    other.setIdentificationType(at(place, "IdTp"));
    const auto scheme = other.createSchemeName();
    scheme->setCode(at(place, "SchmeNm/Cd"));
    scheme->setProprietary(at(place, "SchmeNm/Prtry"));
    other.setIssuer(at(place, "Issr"));
}

// Sets the members of older and later ISO 20022 messages together: the likes of IBEI, DUNS and
// PrtryId belong to the older form, BICOrBEI and Othr to the later one. The two BIC members take a
// code in BIC form in place of a path text.
void fillOrganisation(OrganisationIdentification001& organisation, const std::string& place)
{
    organisation.setBIC("BANKDEFFXXX");
    setTexts(organisation, place,
             {{&OrganisationIdentification001::setIBEI, "IBEI"},
              {&OrganisationIdentification001::setBEI, "BEI"},
              {&OrganisationIdentification001::setEANGLN, "EANGLN"},
              {&OrganisationIdentification001::setUSCHU, "USCHU"},
              {&OrganisationIdentification001::setDUNS, "DUNS"},
              {&OrganisationIdentification001::setBankPartyIdentification, "BkPtyId"},
              {&OrganisationIdentification001::setTaxIdentificationNumber, "TaxIdNb"}});
    const auto proprietary = organisation.createProprietaryIdentification();
    proprietary->setIdentification(at(place, "PrtryId/Id"));
    proprietary->setIssuer(at(place, "PrtryId/Issr"));
    organisation.setBICOrBEI("BANKDEFFXXX");
    fillOther(*organisation.createOther(), place + "/Othr");
}

void fillPerson(PersonIdentification001& person, const std::string& place)
{
    setTexts(person, place,
             {{&PersonIdentification001::setDriversLicenseNumber, "DrvrsLicNb"},
              {&PersonIdentification001::setCustomerNumber, "CstmrNb"},
              {&PersonIdentification001::setSocialSecurityNumber, "SclSctyNb"},
              {&PersonIdentification001::setAlienRegistrationNumber, "AlnRegnNb"},
              {&PersonIdentification001::setPassportNumber, "PsptNb"},
              {&PersonIdentification001::setTaxIdentificationNumber, "TaxIdNb"},
              {&PersonIdentification001::setIdentityCardNumber, "IdntyCardNb"},
              {&PersonIdentification001::setEmployerIdentificationNumber, "MplyrIdNb"}});
    // Date and country of birth have typed formats and get literals; province and city are free
    // text and carry the place.
    const auto birth = person.createDateAndPlaceOfBirth();
    birth->setBirthDate("1970-01-31");
    birth->setProvinceOfBirth(at(place, "PrvcOfBirth"));
    birth->setCityOfBirth(at(place, "CityOfBirth"));
    birth->setCountryOfBirth("DE");
    fillOther(*person.createOther(), place + "/Othr");
    person.setIssuer(at(place, "Issr"));
}

// Fills both branches of the choice. With place "Dbtr/Id" the texts begin with "Dbtr/Id/OrgId" and
// "Dbtr/Id/PrvtId", so a reader that mixes up the branches shows in the text.
void fillChoice(PartyChoice002& choice, const std::string& place)
{
    fillOrganisation(*choice.createOrganisationIdentification(), place + "/OrgId");
    fillPerson(*choice.createPrivateIdentification(), place + "/PrvtId");
}

// PartyIdentification006 and its twin 003, and 002 whose name is mandatory.
template <class Party> void fillParty(Party& party, const std::string& place)
{
    party.setName(at(place, "Nm"));
    // The pointer that a create call returns is a temporary that lives until the end of the whole
    // statement, so the reference made from it holds for as long as the fill helper runs. The same
    // pattern is used throughout these helpers.
    fillShortAddress(*party.createPostalAddress(), place + "/PstlAdr");
    fillChoice(*party.createIdentification(), place + "/Id");
}

// PartyIdentification009 and its twin 001.
template <class Party> void fillInvoiceParty(Party& party, const std::string& place)
{
    party.setName(at(place, "Nm"));
    fillFullAddress(*party.createPostalAddress(), place + "/PstlAdr");
    // The choice is kept in a variable because three calls must fill the same object. Private
    // identifications are a list here; "PrvtId1" and "PrvtId2" are marks for the two entries, not
    // element names.
    const auto choice = party.createIdentification();
    fillOrganisation(*choice->createOrganisationIdentification(), place + "/Id/OrgId");
    fillPerson(*choice->addPrivateIdentification(), place + "/Id/PrvtId1");
    fillPerson(*choice->addPrivateIdentification(), place + "/Id/PrvtId2");
    party.setCountryOfResidence("DE");
}

// The amount is handed over as text, so the decimals stay as written: "10.00" does not pass
// through a number here.
void fillAmount(CurrencyAndAmount& amount, const char* value)
{
    amount.setCurrency("EUR");
    amount.setAmount(value);
}

// The five values differ, so a swapped member is noticed. They also fit together: 10.00 due less
// 1.00 discount leaves 9.00 remitted.
void fillReferredAmounts(ReferredDocumentAmountChoice& amounts)
{
    fillAmount(*amounts.createDuePayableAmount(), "10.00");
    fillAmount(*amounts.createDiscountAppliedAmount(), "1.00");
    fillAmount(*amounts.createRemittedAmount(), "9.00");
    fillAmount(*amounts.createCreditNoteAmount(), "2.00");
    fillAmount(*amounts.createTaxAmount(), "1.90");
}

// StructuredRemittanceInformation002 and its twin 001.
template <class Structured> void fillStructured(Structured& structured)
{
    // The paths are literals beginning with "Strd" because a transaction gets one structured part,
    // so no place has to be passed in.
    const auto referred = structured.createReferredDocumentInformation();
    const auto type = referred->createReferredDocumentType();
    type->setCode("CINV");
    type->setProprietary("Strd/RfrdDocInf/RfrdDocTp/Prtry");
    type->setIssuer("Strd/RfrdDocInf/RfrdDocTp/Issr");
    referred->setReferredDocumentNumber("Strd/RfrdDocInf/RfrdDocNb");
    structured.setReferredDocumentRelatedDate("2024-01-01");
    // Two entries make this a list of two. Both hold the same figures, so they show the number of
    // entries but not their order.
    fillReferredAmounts(*structured.addReferredDocumentAmount());
    fillReferredAmounts(*structured.addReferredDocumentAmount());
    const auto reference = structured.createCreditorReferenceInformation();
    const auto referenceType = reference->createCreditorReferenceType();
    referenceType->setCode("SCOR");
    referenceType->setProprietary("Strd/CdtrRefInf/CdtrRefTp/Prtry");
    // The model has a member for the combined element beside the separate code and proprietary
    // ones, so it is set as well.
    referenceType->setCodeOrProprietary("SCOR");
    referenceType->setIssuer("Strd/CdtrRefInf/CdtrRefTp/Issr");
    // A creditor reference after ISO 11649 with matching check digits 18: with "RF18" moved to the
    // end and R read as 27, F as 15, the number 539007547034271518 leaves remainder 1 when divided
    // by 97.
    reference->setCreditorReference("RF18539007547034");
    fillInvoiceParty(*structured.createInvoicer(), "Strd/Invcr");
    fillInvoiceParty(*structured.createInvoicee(), "Strd/Invcee");
    structured.setAdditionalRemittanceInformation("Strd/AddtlRmtInf");
}

// RemittanceInformation002 and its twin 001.
template <class Remittance> void fillRemittance(Remittance& remittance)
{
    // Both forms of remittance information go into one object; the texts "Ustrd" and "Strd/..."
    // keep them apart.
    remittance.setUnstructured("Ustrd");
    fillStructured(*remittance.createStructured());
}

void fillGroupHeader(GroupHeaderSepa& header)
{
    header.setMessageIdentification("MsgId");
    header.setCreationDateTime("2024-01-01T10:00:00");
    header.setBatchBooking("true");
    // Count and sum match the one transaction of 1.00 that the document functions add. Another
    // transaction or amount means changing these two, and the same pair in the payment block.
    header.setNumberOfTransactions("1");
    header.setControlSum("1.00");
    header.setGrouping("MIXD");
    fillParty(*header.createInitiatingParty(), "InitgPty");
}

void fillAgent(FinancialInstitutionIdentificationSepa003& agent, const std::string& place)
{
    agent.setBIC("BANKDEFFXXX");
    agent.setOther(at(place, "Othr/Id"));
}

void fillAccount(CashAccount001& account)
{
    // The check digits fit: bank code and account number followed by 131487 (D as 13, E as 14,
    // then 87) leave remainder 1 when divided by 97. A changed digit needs new check digits.
    account.setIBAN("DE87200500001234567890");
    account.setCurrency("EUR");
}

// Called for the payment block and again for its transaction, so the same four codes stand at both
// levels.
void fillDirectDebitPaymentType(PaymentTypeInformation001& type)
{
    type.setServiceLevel("SEPA");
    type.setLocalInstrument("CORE");
    type.setSequenceType("FRST");
    type.setCategoryPurpose("SUPP");
}

void fillMandate(MandateRelatedInformation& mandate)
{
    mandate.setMandateIdentification("MndtId");
    mandate.setDateOfSignature("2023-12-01");
    // The indicator announces the amendment details created next, so the two belong together.
    mandate.setAmendmentIndicator("true");
    const auto details = mandate.createAmendmentInformationDetails();
    details->setOriginalMandateIdentification("OrgnlMndtId");
    const auto creditor = details->createOriginalCreditorSchemeIdentification();
    creditor->setName("OrgnlCdtrSchmeId/Nm");
    // A SEPA creditor identifier: country, check digits 98, business code ZZZ and national part.
    // The check leaves the business code out, so another code there would not change the 98.
    creditor->setIdentification("DE98ZZZ09999999999");
    const auto account = details->createOriginalDebtorAccount();
    account->setIBAN("DE21500500009876543210");
    account->setOther("OrgnlDbtrAcct/Othr/Id");
    const auto agent = details->createOriginalDebtorAgent();
    agent->setBIC("SPUEDE2UXXX");
    agent->setOther("OrgnlDbtrAgt/Othr/Id");
    mandate.setElectronicSignature("ElctrncSgntr");
}

void fillDirectDebitTransaction(DirectDebitTransactionInformation& transaction)
{
    const auto id = transaction.createPaymentIdentification();
    id->setInstructionIdentification("InstrId");
    id->setEndToEndIdentification("EndToEndId");
    fillDirectDebitPaymentType(*transaction.createPaymentTypeInformation());
    transaction.setInstructedAmount("1.00");
    transaction.setChargeBearer("SLEV");
    const auto debit = transaction.createDirectDebitTransaction();
    fillMandate(*debit->createMandateRelatedInformation());
    debit->setCreditorSchemeIdentification("DE98ZZZ09999999999");
    fillParty(*transaction.createUltimateCreditor(), "UltmtCdtr");
    fillAgent(*transaction.createDebtorAgent(), "DbtrAgt");
    fillParty(*transaction.createDebtor(), "Dbtr");
    transaction.setDebtorAccount("DE21500500009876543210");
    // The ultimate debtor gets a name and an identification but no postal address, which is why
    // fillParty is not used here.
    const auto ultimate = transaction.createUltimateDebtor();
    ultimate->setName("UltmtDbtr/Nm");
    fillChoice(*ultimate->createIdentification(), "UltmtDbtr/Id");
    transaction.setPurpose("GDDS");
    fillRemittance(*transaction.createRemittanceInformation());
}

// Mirrors the direct debit transaction with the roles exchanged: the creditor is now the other
// side, given by agent, party and account, and there is no mandate. Agent and account are set
// directly as BIC and IBAN texts.
void fillCreditTransferTransaction(CreditTransferTransactionInformation& transaction)
{
    const auto id = transaction.createPaymentIdentification();
    id->setInstructionIdentification("InstrId");
    id->setEndToEndIdentification("EndToEndId");
    const auto type = transaction.createPaymentTypeInformation();
    type->setServiceLevel("SEPA");
    type->setLocalInstrument("INST");
    type->setCategoryPurpose("SUPP");
    transaction.setInstructedAmount("1.00");
    transaction.setChargeBearer("SLEV");
    fillParty(*transaction.createUltimateDebtor(), "UltmtDbtr");
    transaction.setCreditorAgent("SPUEDE2UXXX");
    fillParty(*transaction.createCreditor(), "Cdtr");
    transaction.setCreditorAccount("DE21500500009876543210");
    fillParty(*transaction.createUltimateCreditor(), "UltmtCdtr");
    transaction.setPurpose("GDDS");
    fillRemittance(*transaction.createRemittanceInformation());
}

} // namespace

PaymorphObjectPtr<DirectDebitDocument> fullDirectDebitDocument()
{
    const auto document = DirectDebitDocument::create();
    fillGroupHeader(*document->createGroupHeader());
    const auto block = document->addPaymentInformation();
    block->setPaymentInformationIdentification("PmtInfId");
    block->setBatchBooking("true");
    block->setNumberOfTransactions("1");
    block->setControlSum("1.00");
    fillDirectDebitPaymentType(*block->createPaymentTypeInformation());
    block->setRequestedCollectionDate("2024-01-02");
    const auto creditor = block->createCreditor();
    creditor->setName("Cdtr/Nm");
    fillShortAddress(*creditor->createPostalAddress(), "Cdtr/PstlAdr");
    fillAccount(*block->createCreditorAccount());
    fillAgent(*block->createCreditorAgent(), "CdtrAgt");
    // An ultimate creditor exists in the block and in the transaction. The prefix keeps them
    // apart: "PmtInf/UltmtCdtr/Nm" here, "UltmtCdtr/Nm" there.
    fillParty(*block->createUltimateCreditor(), "PmtInf/UltmtCdtr");
    block->setChargeBearer("SLEV");
    block->setCreditorSchemeIdentification("DE98ZZZ09999999999");
    fillDirectDebitTransaction(*block->addTransactionInformation());
    return document;
}

PaymorphObjectPtr<CreditTransferDocument> fullCreditTransferDocument()
{
    const auto document = CreditTransferDocument::create();
    fillGroupHeader(*document->createGroupHeader());
    const auto block = document->addPaymentInformation();
    block->setPaymentInformationIdentification("PmtInfId");
    block->setBatchBooking("true");
    block->setNumberOfTransactions("1");
    block->setControlSum("1.00");
    // Filled in place rather than by the direct debit helper: a credit transfer has an instruction
    // priority and no sequence type.
    const auto type = block->createPaymentTypeInformation();
    type->setInstructionPriority("NORM");
    type->setServiceLevel("SEPA");
    type->setLocalInstrument("INST");
    type->setCategoryPurpose("SUPP");
    block->setRequestedExecutionDate("2024-01-02");
    fillParty(*block->createDebtor(), "Dbtr");
    fillAccount(*block->createDebtorAccount());
    fillAgent(*block->createDebtorAgent(), "DbtrAgt");
    // As with the direct debit's ultimate creditor, "PmtInf/" marks the block's party against the
    // transaction's "UltmtDbtr".
    fillParty(*block->createUltimateDebtor(), "PmtInf/UltmtDbtr");
    block->setChargeBearer("SLEV");
    fillCreditTransferTransaction(*block->addTransactionInformation());
    return document;
}

} // namespace ZsTest
