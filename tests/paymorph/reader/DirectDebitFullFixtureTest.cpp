#include "DirectDebitTestDocuments.h"
#include "model/DirectDebitDocument.h"
#include "reader/VariantGroups.h"

#include <gtest/gtest.h>

#include <string>

using namespace Paymorph;
using namespace PaymorphTest;

// One document per variant with every element that the variant's reader
// takes into the model, each text naming its place; read back member by
// member.
namespace {

std::string el(const std::string& tag, const std::string& content)
{
    return "<" + tag + ">" + content + "</" + tag + ">";
}

// A text element whose text is its place.
std::string tx(const std::string& tag, const std::string& place)
{
    return el(tag, place);
}

bool isNew(SepaVariant variant)
{
    return isNewFormatDirectDebit(variant);
}

// Compares texts with the places they should hold.
class Checks {
public:
    void operator()(const std::string& expected, const PaymorphString& actual)
    {
        EXPECT_EQ(text(actual), expected);
        ++count_;
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

// The children of an `Othr` or `OthrId` identification.
std::string otherXml(const std::string& p)
{
    return tx("Id", p + "/Id") + tx("IdTp", p + "/IdTp") +
           el("SchmeNm", tx("Cd", p + "/Cd") + tx("Prtry", p + "/Prtry")) + tx("Issr", p + "/Issr");
}

void checkOther(Checks& check, const std::string& p,
                const PaymorphObjectPtr<OtherIdentification>& other)
{
    ASSERT_TRUE(other);
    check(p + "/Id", other->getIdentification());
    check(p + "/IdTp", other->getIdentificationType());
    check(p + "/Cd", other->getSchemeName()->getCode());
    check(p + "/Prtry", other->getSchemeName()->getProprietary());
    check(p + "/Issr", other->getIssuer());
}

std::string privateXml(const std::string& p, SepaVariant variant)
{
    const std::string birth =
        el("DtAndPlcOfBirth",
           tx("BirthDt", p + "/BirthDt") + tx("PrvcOfBirth", p + "/PrvcOfBirth") +
               tx("CityOfBirth", p + "/CityOfBirth") + tx("CtryOfBirth", p + "/CtryOfBirth"));
    const std::string other = otherXml(p + "/Othr");
    if (isNew(variant)) {
        return birth + el("Othr", other);
    }
    std::string numbers;
    for (const char* tag : {"DrvrsLicNb", "CstmrNb", "SclSctyNb", "AlnRegnNb", "PsptNb", "TaxIdNb",
                            "IdntyCardNb", "MplyrIdNb"}) {
        numbers += tx(tag, p + "/" + tag);
    }
    return numbers + birth + el("OthrId", other) + tx("Issr", p + "/Issr");
}

void checkPrivate(Checks& check, const std::string& p, SepaVariant variant,
                  const PaymorphObjectPtr<PersonIdentification001>& id)
{
    ASSERT_TRUE(id);
    const auto birth = id->getDateAndPlaceOfBirth();
    ASSERT_TRUE(birth);
    check(p + "/BirthDt", birth->getBirthDate());
    check(p + "/PrvcOfBirth", birth->getProvinceOfBirth());
    check(p + "/CityOfBirth", birth->getCityOfBirth());
    check(p + "/CtryOfBirth", birth->getCountryOfBirth());
    checkOther(check, p + "/Othr", id->getOther());
    EXPECT_EQ(id->hasIssuer(), !isNew(variant));
    if (isNew(variant)) {
        EXPECT_FALSE(id->hasDriversLicenseNumber());
        return;
    }
    check(p + "/DrvrsLicNb", id->getDriversLicenseNumber());
    check(p + "/CstmrNb", id->getCustomerNumber());
    check(p + "/SclSctyNb", id->getSocialSecurityNumber());
    check(p + "/AlnRegnNb", id->getAlienRegistrationNumber());
    check(p + "/PsptNb", id->getPassportNumber());
    check(p + "/TaxIdNb", id->getTaxIdentificationNumber());
    check(p + "/IdntyCardNb", id->getIdentityCardNumber());
    check(p + "/MplyrIdNb", id->getEmployerIdentificationNumber());
    check(p + "/Issr", id->getIssuer());
}

std::string organisationXml(const std::string& p)
{
    std::string xml;
    for (const char* tag :
         {"BIC", "IBEI", "BEI", "EANGLN", "USCHU", "DUNS", "BkPtyId", "TaxIdNb"}) {
        xml += tx(tag, p + "/" + tag);
    }
    xml += el("PrtryId", tx("Id", p + "/PrtryId/Id") + tx("Issr", p + "/PrtryId/Issr"));
    xml += tx("BICOrBEI", p + "/BICOrBEI");
    xml += el("Othr", otherXml(p + "/Othr"));
    return xml;
}

void checkOrganisation(Checks& check, const std::string& p,
                       const PaymorphObjectPtr<OrganisationIdentification001>& org)
{
    ASSERT_TRUE(org);
    check(p + "/BIC", org->getBIC());
    check(p + "/IBEI", org->getIBEI());
    check(p + "/BEI", org->getBEI());
    check(p + "/EANGLN", org->getEANGLN());
    check(p + "/USCHU", org->getUSCHU());
    check(p + "/DUNS", org->getDUNS());
    check(p + "/BkPtyId", org->getBankPartyIdentification());
    check(p + "/TaxIdNb", org->getTaxIdentificationNumber());
    check(p + "/PrtryId/Id", org->getProprietaryIdentification()->getIdentification());
    check(p + "/PrtryId/Issr", org->getProprietaryIdentification()->getIssuer());
    check(p + "/BICOrBEI", org->getBICOrBEI());
    checkOther(check, p + "/Othr", org->getOther());
}

std::string shortAddressXml(const std::string& p, SepaVariant variant)
{
    const std::string lines = tx("AdrLine", p + "/AdrLine1") + tx("AdrLine", p + "/AdrLine2");
    const std::string country = tx("Ctry", p + "/Ctry");
    if (isNew(variant)) {
        return el("PstlAdr", country + lines);
    }
    if (variant == VARIANT_UNIFI) {
        return el("PstlAdr",
                  "<AdrTp>ADDR</AdrTp>" + lines + "<StrtNm>s</StrtNm><TwnNm>t</TwnNm>" + country);
    }
    return el("PstlAdr", lines + country);
}

void checkShortAddress(Checks& check, const std::string& p,
                       const PaymorphObjectPtr<PostalAddress002>& address)
{
    ASSERT_TRUE(address);
    check(p + "/Ctry", address->getCountry());
    ASSERT_EQ(address->getAddressLineCount(), 2);
    check(p + "/AdrLine1", address->getAddressLine(0));
    check(p + "/AdrLine2", address->getAddressLine(1));
}

// A party of G5: name, short address and both identifications.
std::string partyXml(const std::string& tag, const std::string& p, SepaVariant variant)
{
    return el(tag, tx("Nm", p + "/Nm") + shortAddressXml(p + "/PstlAdr", variant) +
                       el("Id", el("OrgId", organisationXml(p + "/OrgId")) +
                                    el("PrvtId", privateXml(p + "/PrvtId", variant))) +
                       "<CtryOfRes>DE</CtryOfRes><CtctDtls><Nm>skipped</Nm></CtctDtls>");
}

template <class Party>
void checkParty(Checks& check, const std::string& p, SepaVariant variant,
                const PaymorphObjectPtr<Party>& party)
{
    ASSERT_TRUE(party);
    check(p + "/Nm", party->getName());
    checkShortAddress(check, p + "/PstlAdr", party->getPostalAddress());
    const auto id = party->getIdentification();
    ASSERT_TRUE(id);
    checkOrganisation(check, p + "/OrgId", id->getOrganisationIdentification());
    checkPrivate(check, p + "/PrvtId", variant, id->getPrivateIdentification());
}

std::string paymentTypeXml(const std::string& p, SepaVariant variant)
{
    const std::string serviceLevel = el("SvcLvl", tx("Cd", p + "/SvcLvl") + "<Prtry>x</Prtry>");
    const std::string local = el("LclInstrm", tx("Cd", p + "/LclInstrm"));
    const std::string sequence = tx("SeqTp", p + "/SeqTp");
    if (isNew(variant)) {
        return el("PmtTpInf",
                  serviceLevel + local + sequence + el("CtgyPurp", tx("Cd", p + "/CtgyPurp")));
    }
    switch (variant) {
    case VARIANT_ZKA002:
        return el("PmtTpInf", serviceLevel + local + sequence + tx("CtgyPurp", p + "/CtgyPurp"));
    case VARIANT_UNIFI:
        return el("PmtTpInf", "<InstrPrty>HIGH</InstrPrty>" + serviceLevel +
                                  "<ClrChanl>RTGS</ClrChanl>" + local + sequence +
                                  tx("CtgyPurp", p + "/CtgyPurp"));
    default:
        return el("PmtTpInf", serviceLevel + sequence);
    }
}

void checkPaymentType(Checks& check, const std::string& p, SepaVariant variant,
                      const PaymorphObjectPtr<PaymentTypeInformation001>& type)
{
    ASSERT_TRUE(type);
    check(p + "/SvcLvl", type->getServiceLevel());
    check(p + "/SeqTp", type->getSequenceType());
    const bool shortForm = variant == VARIANT_DSGV || variant == VARIANT_ZKA;
    EXPECT_EQ(type->hasLocalInstrument(), !shortForm);
    EXPECT_EQ(type->hasCategoryPurpose(), !shortForm);
    if (!shortForm) {
        check(p + "/LclInstrm", type->getLocalInstrument());
        check(p + "/CtgyPurp", type->getCategoryPurpose());
    }
}

// A creditor scheme identification reduced to its identifier.
std::string schemeXml(const std::string& tag, const std::string& p, SepaVariant variant,
                      const std::string& name)
{
    const std::string id =
        isNew(variant) ? el("Othr", tx("Id", p) + el("SchmeNm", "<Cd>x</Cd><Prtry>SEPA</Prtry>") +
                                        "<Issr>x</Issr>")
                       : el("OthrId", tx("Id", p) + "<IdTp>SEPA</IdTp>");
    return el(tag, name + "<PstlAdr><Ctry>DE</Ctry></PstlAdr>" +
                       el("Id", "<OrgId><BIC>x</BIC></OrgId>" + el("PrvtId", id)));
}

std::string originalAgentXml(SepaVariant variant)
{
    const std::string p = "OrgnlDbtrAgt";
    switch (variant) {
    case VARIANT_ZKA004:
    case VARIANT_ZKA003:
        return el("FinInstnId", el("Othr", tx("Id", p + "/Other")));
    case VARIANT_ZKA002:
    case VARIANT_DSGV:
    case VARIANT_ZKA:
        return el("FinInstnId", el("PrtryId", tx("Id", p + "/Other")));
    case VARIANT_UNIFI:
        return el("FinInstnId", tx("BIC", p + "/BIC") + el("PrtryId", tx("Id", p + "/Other")));
    default:
        return el("FinInstnId", tx("BIC", p + "/BIC"));
    }
}

bool takesAmounts(SepaVariant variant)
{
    return variant == VARIANT_DSGV || variant == VARIANT_ZKA || variant == VARIANT_UNIFI;
}

std::string invoiceAddressXml(const std::string& p, SepaVariant variant)
{
    if (variant == VARIANT_ZKA003) {
        std::string xml;
        for (const char* tag : {"AdrTp", "Dept", "SubDept", "StrtNm", "BldgNb", "PstCd", "TwnNm",
                                "CtrySubDvsn", "Ctry"}) {
            xml += tx(tag, p + "/" + tag);
        }
        return el("PstlAdr", xml + tx("AdrLine", p + "/AdrLine1") + tx("AdrLine", p + "/AdrLine2"));
    }
    if (takesAmounts(variant)) {
        std::string xml = tx("AdrTp", p + "/AdrTp") + tx("AdrLine", p + "/AdrLine1") +
                          tx("AdrLine", p + "/AdrLine2");
        for (const char* tag : {"StrtNm", "BldgNb", "PstCd", "TwnNm", "CtrySubDvsn", "Ctry"}) {
            xml += tx(tag, p + "/" + tag);
        }
        return el("PstlAdr", xml);
    }
    return "<PstlAdr></PstlAdr>";
}

std::string invoicePartyXml(const std::string& tag, const std::string& p, SepaVariant variant)
{
    return el(tag, tx("Nm", p + "/Nm") + invoiceAddressXml(p + "/PstlAdr", variant) +
                       el("Id", el("OrgId", organisationXml(p + "/OrgId")) +
                                    el("PrvtId", privateXml(p + "/PrvtId1", variant)) +
                                    el("PrvtId", privateXml(p + "/PrvtId2", variant))) +
                       tx("CtryOfRes", p + "/CtryOfRes"));
}

void checkInvoiceParty(Checks& check, const std::string& p, SepaVariant variant,
                       const PaymorphObjectPtr<PartyIdentification009>& party)
{
    ASSERT_TRUE(party);
    check(p + "/Nm", party->getName());
    check(p + "/CtryOfRes", party->getCountryOfResidence());
    const auto address = party->getPostalAddress();
    ASSERT_TRUE(address);
    const std::string a = p + "/PstlAdr";
    if (variant == VARIANT_ZKA003 || takesAmounts(variant)) {
        check(a + "/AdrTp", address->getAddressType());
        check(a + "/StrtNm", address->getStreetName());
        check(a + "/BldgNb", address->getBuildingNumber());
        check(a + "/PstCd", address->getPostCode());
        check(a + "/TwnNm", address->getTownName());
        check(a + "/CtrySubDvsn", address->getCountrySubDivision());
        check(a + "/Ctry", address->getCountry());
        ASSERT_EQ(address->getAddressLineCount(), 2);
        check(a + "/AdrLine1", address->getAddressLine(0));
        check(a + "/AdrLine2", address->getAddressLine(1));
    } else {
        EXPECT_FALSE(address->hasCountry());
        EXPECT_EQ(address->getAddressLineCount(), 0);
    }
    EXPECT_EQ(address->hasDepartment(), variant == VARIANT_ZKA003);
    if (variant == VARIANT_ZKA003) {
        check(a + "/Dept", address->getDepartment());
        check(a + "/SubDept", address->getSubDepartment());
    }
    const auto id = party->getIdentification();
    ASSERT_TRUE(id);
    checkOrganisation(check, p + "/OrgId", id->getOrganisationIdentification());
    ASSERT_EQ(id->getPrivateIdentificationCount(), 2);
    checkPrivate(check, p + "/PrvtId1", variant, id->getPrivateIdentification(0));
    checkPrivate(check, p + "/PrvtId2", variant, id->getPrivateIdentification(1));
}

std::string structuredXml(SepaVariant variant)
{
    const std::string p = "Strd";
    std::string amounts;
    if (takesAmounts(variant)) {
        for (const char* tag : {"DuePyblAmt", "DscntApldAmt", "RmtdAmt", "CdtNoteAmt", "TaxAmt"}) {
            amounts += "<" + std::string(tag) + " Ccy=\"" + tag + "-Ccy\">" + p + "/" + tag + "</" +
                       tag + ">";
        }
    }
    const std::string typeTag = isNew(variant) ? "Tp" : "CdtrRefTp";
    const std::string referenceTag = isNew(variant) ? "Ref" : "CdtrRef";
    return el("Strd", el("RfrdDocInf", el("RfrdDocTp", tx("Cd", p + "/RfrdDocTp/Cd") +
                                                           tx("Prtry", p + "/RfrdDocTp/Prtry") +
                                                           tx("Issr", p + "/RfrdDocTp/Issr")) +
                                           tx("RfrdDocNb", p + "/RfrdDocNb")) +
                          tx("RfrdDocRltdDt", p + "/RfrdDocRltdDt") + el("RfrdDocAmt", amounts) +
                          el("CdtrRefInf",
                             el(typeTag, tx("Cd", p + "/CdtrRefTp/Cd") +
                                             tx("Prtry", p + "/CdtrRefTp/Prtry") +
                                             el("CdOrPrtry", tx("Cd", p + "/CdtrRefTp/CdOrPrtry")) +
                                             tx("Issr", p + "/CdtrRefTp/Issr")) +
                                 tx(referenceTag, p + "/CdtrRef")) +
                          invoicePartyXml("Invcr", p + "/Invcr", variant) +
                          invoicePartyXml("Invcee", p + "/Invcee", variant) +
                          tx("AddtlRmtInf", p + "/AddtlRmtInf"));
}

void checkStructured(Checks& check, SepaVariant variant,
                     const PaymorphObjectPtr<StructuredRemittanceInformation002>& structured)
{
    const std::string p = "Strd";
    ASSERT_TRUE(structured);
    const auto document = structured->getReferredDocumentInformation();
    ASSERT_TRUE(document);
    check(p + "/RfrdDocTp/Cd", document->getReferredDocumentType()->getCode());
    check(p + "/RfrdDocTp/Prtry", document->getReferredDocumentType()->getProprietary());
    check(p + "/RfrdDocTp/Issr", document->getReferredDocumentType()->getIssuer());
    check(p + "/RfrdDocNb", document->getReferredDocumentNumber());
    check(p + "/RfrdDocRltdDt", structured->getReferredDocumentRelatedDate());
    ASSERT_EQ(structured->getReferredDocumentAmountCount(), 1);
    const auto amounts = structured->getReferredDocumentAmount(0);
    EXPECT_EQ(amounts->hasDuePayableAmount(), takesAmounts(variant));
    if (takesAmounts(variant)) {
        const std::pair<const char*, PaymorphObjectPtr<CurrencyAndAmount>> all[] = {
            {"DuePyblAmt", amounts->getDuePayableAmount()},
            {"DscntApldAmt", amounts->getDiscountAppliedAmount()},
            {"RmtdAmt", amounts->getRemittedAmount()},
            {"CdtNoteAmt", amounts->getCreditNoteAmount()},
            {"TaxAmt", amounts->getTaxAmount()}};
        for (const auto& [tag, amount] : all) {
            ASSERT_TRUE(amount) << tag;
            check(std::string(tag) + "-Ccy", amount->getCurrency());
            check(p + "/" + tag, amount->getAmount());
        }
    }
    const auto reference = structured->getCreditorReferenceInformation();
    ASSERT_TRUE(reference);
    check(p + "/CdtrRef", reference->getCreditorReference());
    const auto type = reference->getCreditorReferenceType();
    ASSERT_TRUE(type);
    check(p + "/CdtrRefTp/Cd", type->getCode());
    check(p + "/CdtrRefTp/Prtry", type->getProprietary());
    check(p + "/CdtrRefTp/CdOrPrtry", type->getCodeOrProprietary());
    check(p + "/CdtrRefTp/Issr", type->getIssuer());
    checkInvoiceParty(check, p + "/Invcr", variant, structured->getInvoicer());
    checkInvoiceParty(check, p + "/Invcee", variant, structured->getInvoicee());
    check(p + "/AddtlRmtInf", structured->getAdditionalRemittanceInformation());
}

std::string transactionXml(SepaVariant variant)
{
    const std::string t = "Tx";
    const std::string mandate =
        el("MndtRltdInf",
           tx("MndtId", t + "/MndtId") + tx("DtOfSgntr", t + "/DtOfSgntr") +
               tx("AmdmntInd", t + "/AmdmntInd") +
               el("AmdmntInfDtls",
                  tx("OrgnlMndtId", t + "/OrgnlMndtId") +
                      schemeXml("OrgnlCdtrSchmeId", t + "/OrgnlCdtrSchmeId", variant,
                                tx("Nm", t + "/OrgnlCdtrSchmeId/Nm")) +
                      "<OrgnlCdtrAgt><FinInstnId><BIC>x</BIC></FinInstnId></OrgnlCdtrAgt>" +
                      el("OrgnlDbtrAcct",
                         el("Id", tx("IBAN", t + "/OrgnlDbtrAcct/IBAN") +
                                      el("Othr", tx("Id", t + "/OrgnlDbtrAcct/Other"))) +
                             "<Ccy>EUR</Ccy>") +
                      el("OrgnlDbtrAgt", originalAgentXml(variant))) +
               tx("ElctrncSgntr", t + "/ElctrncSgntr") + "<FrstColltnDt>x</FrstColltnDt>");
    return el("DrctDbtTxInf",
              el("PmtId", tx("InstrId", t + "/InstrId") + tx("EndToEndId", t + "/EndToEndId")) +
                  paymentTypeXml(t + "/PmtTpInf", variant) + "<InstdAmt Ccy=\"EUR\">" + t +
                  "/InstdAmt</InstdAmt>" + tx("ChrgBr", t + "/ChrgBr") +
                  el("DrctDbtTx", mandate +
                                      schemeXml("CdtrSchmeId", t + "/CdtrSchmeId", variant, "") +
                                      "<PreNtfctnId>x</PreNtfctnId>") +
                  partyXml("UltmtCdtr", t + "/UltmtCdtr", variant) +
                  el("DbtrAgt", el("FinInstnId", tx("BIC", t + "/DbtrAgt/BIC") +
                                                     el("Othr", tx("Id", t + "/DbtrAgt/Other")))) +
                  partyXml("Dbtr", t + "/Dbtr", variant) +
                  el("DbtrAcct", el("Id", tx("IBAN", t + "/DbtrAcct")) + "<Ccy>EUR</Ccy>") +
                  el("UltmtDbtr",
                     tx("Nm", t + "/UltmtDbtr/Nm") + "<PstlAdr><Ctry>DE</Ctry></PstlAdr>" +
                         el("Id", el("OrgId", organisationXml(t + "/UltmtDbtr/OrgId")) +
                                      el("PrvtId", privateXml(t + "/UltmtDbtr/PrvtId", variant)))) +
                  "<InstrForCdtrAgt>x</InstrForCdtrAgt>" + el("Purp", tx("Cd", t + "/Purp")) +
                  "<RgltryRptg>x</RgltryRptg>" +
                  el("RmtInf", tx("Ustrd", t + "/Ustrd") + structuredXml(variant)));
}

void checkTransaction(Checks& check, SepaVariant variant,
                      const PaymorphObjectPtr<DirectDebitTransactionInformation>& tx)
{
    const std::string t = "Tx";
    check(t + "/InstrId", tx->getPaymentIdentification()->getInstructionIdentification());
    check(t + "/EndToEndId", tx->getPaymentIdentification()->getEndToEndIdentification());
    checkPaymentType(check, t + "/PmtTpInf", variant, tx->getPaymentTypeInformation());
    check(t + "/InstdAmt", tx->getInstructedAmount());
    check(t + "/ChrgBr", tx->getChargeBearer());
    const auto debit = tx->getDirectDebitTransaction();
    check(t + "/CdtrSchmeId", debit->getCreditorSchemeIdentification());
    const auto mandate = debit->getMandateRelatedInformation();
    check(t + "/MndtId", mandate->getMandateIdentification());
    check(t + "/DtOfSgntr", mandate->getDateOfSignature());
    check(t + "/AmdmntInd", mandate->getAmendmentIndicator());
    check(t + "/ElctrncSgntr", mandate->getElectronicSignature());
    const auto amendment = mandate->getAmendmentInformationDetails();
    ASSERT_TRUE(amendment);
    check(t + "/OrgnlMndtId", amendment->getOriginalMandateIdentification());
    const auto original = amendment->getOriginalCreditorSchemeIdentification();
    check(t + "/OrgnlCdtrSchmeId/Nm", original->getName());
    check(t + "/OrgnlCdtrSchmeId", original->getIdentification());
    check(t + "/OrgnlDbtrAcct/IBAN", amendment->getOriginalDebtorAccount()->getIBAN());
    check(t + "/OrgnlDbtrAcct/Other", amendment->getOriginalDebtorAccount()->getOther());
    const auto agent = amendment->getOriginalDebtorAgent();
    const bool bic = variant == VARIANT_ZKA006 || variant == VARIANT_ZKA005 ||
                     variant == VARIANT_UNKNOWN || variant == VARIANT_UNIFI;
    EXPECT_EQ(agent->hasBIC(), bic);
    EXPECT_EQ(agent->hasOther(), !bic || variant == VARIANT_UNIFI);
    if (agent->hasBIC()) {
        check("OrgnlDbtrAgt/BIC", agent->getBIC());
    }
    if (agent->hasOther()) {
        check("OrgnlDbtrAgt/Other", agent->getOther());
    }
    checkParty(check, t + "/UltmtCdtr", variant, tx->getUltimateCreditor());
    check(t + "/DbtrAgt/BIC", tx->getDebtorAgent()->getBIC());
    check(t + "/DbtrAgt/Other", tx->getDebtorAgent()->getOther());
    checkParty(check, t + "/Dbtr", variant, tx->getDebtor());
    check(t + "/DbtrAcct", tx->getDebtorAccount());
    const auto ultimateDebtor = tx->getUltimateDebtor();
    ASSERT_TRUE(ultimateDebtor);
    check(t + "/UltmtDbtr/Nm", ultimateDebtor->getName());
    checkOrganisation(check, t + "/UltmtDbtr/OrgId",
                      ultimateDebtor->getIdentification()->getOrganisationIdentification());
    checkPrivate(check, t + "/UltmtDbtr/PrvtId", variant,
                 ultimateDebtor->getIdentification()->getPrivateIdentification());
    check(t + "/Purp", tx->getPurpose());
    check(t + "/Ustrd", tx->getRemittanceInformation()->getUnstructured());
    checkStructured(check, variant, tx->getRemittanceInformation()->getStructured());
}

std::string fullDocument(SepaVariant variant)
{
    const std::string header =
        el("GrpHdr", tx("MsgId", "MsgId") + tx("CreDtTm", "CreDtTm") +
                         "<Authstn>x</Authstn><Authstn>y</Authstn>" + tx("BtchBookg", "BtchBookg") +
                         tx("NbOfTxs", "NbOfTxs") + tx("CtrlSum", "CtrlSum") + tx("Grpg", "Grpg") +
                         partyXml("InitgPty", "InitgPty", variant) +
                         "<FwdgAgt><FinInstnId><BIC>x</BIC></FinInstnId></FwdgAgt>");
    const std::string p = "PmtInf";
    const std::string block =
        el("PmtInf",
           tx("PmtInfId", p + "/PmtInfId") + "<PmtMtd>DD</PmtMtd>" +
               tx("BtchBookg", p + "/BtchBookg") + tx("NbOfTxs", p + "/NbOfTxs") +
               tx("CtrlSum", p + "/CtrlSum") + paymentTypeXml(p + "/PmtTpInf", variant) +
               tx("ReqdColltnDt", p + "/ReqdColltnDt") +
               el("Cdtr", tx("Nm", p + "/Cdtr/Nm") + shortAddressXml(p + "/Cdtr/PstlAdr", variant) +
                              "<Id><OrgId><BIC>x</BIC></OrgId></Id>") +
               el("CdtrAcct",
                  el("Id", tx("IBAN", p + "/CdtrAcct/IBAN")) + tx("Ccy", p + "/CdtrAcct/Ccy")) +
               el("CdtrAgt", el("FinInstnId", tx("BIC", p + "/CdtrAgt/BIC") +
                                                  el("Othr", tx("Id", p + "/CdtrAgt/Other")))) +
               "<CdtrAgtAcct><Id><IBAN>x</IBAN></Id></CdtrAgtAcct>" +
               partyXml("UltmtCdtr", p + "/UltmtCdtr", variant) + tx("ChrgBr", p + "/ChrgBr") +
               schemeXml("CdtrSchmeId", p + "/CdtrSchmeId", variant, "<Nm>x</Nm>") +
               transactionXml(variant));
    const std::string root = isNew(variant) ? "CstmrDrctDbtInitn" : "pain.008.001.01";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:test:full\">" +
           el(root, header + block) + "</Document>";
}

TEST(DirectDebitFullFixture, EveryVariantReadsEveryMemberItsGrammarsTake)
{
    for (const SepaVariant variant :
         {VARIANT_ZKA006, VARIANT_ZKA005, VARIANT_ZKA004, VARIANT_ZKA003, VARIANT_ZKA002,
          VARIANT_DSGV, VARIANT_ZKA, VARIANT_UNIFI, VARIANT_UNKNOWN}) {
        SCOPED_TRACE(text(getVariantName(variant)));
        const auto document = readDirectDebit(fullDocument(variant), {.variant = variant});
        ASSERT_TRUE(document);
        EXPECT_EQ(document->getVariant(), variant);
        Checks check;
        const auto header = document->getGroupHeader();
        for (const auto& [place, value] : {std::pair{"MsgId", header->getMessageIdentification()},
                                           {"CreDtTm", header->getCreationDateTime()},
                                           {"BtchBookg", header->getBatchBooking()},
                                           {"NbOfTxs", header->getNumberOfTransactions()},
                                           {"CtrlSum", header->getControlSum()},
                                           {"Grpg", header->getGrouping()}}) {
            check(place, value);
        }
        checkParty(check, "InitgPty", variant, header->getInitiatingParty());
        ASSERT_EQ(document->getPaymentInformationCount(), 1);
        const auto block = document->getPaymentInformation(0);
        const std::string p = "PmtInf";
        check(p + "/PmtInfId", block->getPaymentInformationIdentification());
        check(p + "/BtchBookg", block->getBatchBooking());
        check(p + "/NbOfTxs", block->getNumberOfTransactions());
        check(p + "/CtrlSum", block->getControlSum());
        checkPaymentType(check, p + "/PmtTpInf", variant, block->getPaymentTypeInformation());
        check(p + "/ReqdColltnDt", block->getRequestedCollectionDate());
        check(p + "/Cdtr/Nm", block->getCreditor()->getName());
        checkShortAddress(check, p + "/Cdtr/PstlAdr", block->getCreditor()->getPostalAddress());
        check(p + "/CdtrAcct/IBAN", block->getCreditorAccount()->getIBAN());
        check(p + "/CdtrAcct/Ccy", block->getCreditorAccount()->getCurrency());
        check(p + "/CdtrAgt/BIC", block->getCreditorAgent()->getBIC());
        check(p + "/CdtrAgt/Other", block->getCreditorAgent()->getOther());
        checkParty(check, p + "/UltmtCdtr", variant, block->getUltimateCreditor());
        check(p + "/ChrgBr", block->getChargeBearer());
        check(p + "/CdtrSchmeId", block->getCreditorSchemeIdentification());
        ASSERT_EQ(block->getTransactionInformationCount(), 1);
        checkTransaction(check, variant, block->getTransactionInformation(0));
        EXPECT_GT(check.count(), 250);
    }
}

} // namespace
