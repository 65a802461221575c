/*
 * Builds the XML of full fixtures piece by piece and checks the objects read from it, in pairs of
 * a function that writes a fragment and one that reads the same members back. Nearly every text in
 * the XML is its own path, so a value that lands in the wrong member shows up as a mismatch naming
 * both places. Both halves of a pair derive the paths from the same prefix `p`, and both ask the
 * variant which elements exist. A new element or a renamed path therefore has to be changed in
 * both halves together. One Checks object is passed by reference through the nested checks and
 * counts the comparisons made.
 */
#pragma once

#include "DirectDebitTestDocuments.h"
#include "model/CurrencyAndAmount.h"
#include "model/OrganisationIdentification001.h"
#include "model/OtherIdentification.h"
#include "model/PersonIdentification001.h"
#include "model/PostalAddress002.h"
#include "reader/VariantGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The parts that the full fixtures of both readers share: one element per
// member, each text naming its place, with the check that reads it back.
// Variant groups are the credit-transfer reader's, whose new format also
// holds ZKA007; the direct-debit fixture never uses ZKA007.
namespace PaymorphTest::FullFixture {

using namespace Paymorph;

// `content` goes in unescaped, which is what lets calls nest: el("Id", el("BIC", "B")) gives
// <Id><BIC>B</BIC></Id>. A text holding "<" or "&" would be taken as markup, so the paths used as
// texts must stay free of both.
inline std::string el(const std::string& tag, const std::string& content)
{
    return "<" + tag + ">" + content + "</" + tag + ">";
}

// A text element whose text is its place.
inline std::string tx(const std::string& tag, const std::string& place)
{
    return el(tag, place);
}

// The writing and the checking functions both choose between old and new element names through
// this one call, so they cannot disagree about a variant's format.
inline bool isNew(SepaVariant variant)
{
    return isNewFormat(variant);
}

// Compares texts with the places they should hold.
class Checks {
public:
    // Expected comes first, then the value read. A mismatch is a non-fatal failure, so the
    // remaining members are still compared and one run lists every wrong place it reaches.
    void operator()(const std::string& expected, const PaymorphString& actual)
    {
        EXPECT_EQ(text(actual), expected);
        // Counts mismatches as well as matches. The total drops only when a check is left out, for
        // instance because an ASSERT ended a helper early.
        ++count_;
    }
    int count() const { return count_; }

private:
    int count_ = 0;
};

// The children of an `Othr` or `OthrId` identification.
inline std::string otherXml(const std::string& p)
{
    // SchmeNm gets both Cd and Prtry, so that each getter has a text of its own to return and a
    // swap of the two would be noticed.
    return tx("Id", p + "/Id") + tx("IdTp", p + "/IdTp") +
           el("SchmeNm", tx("Cd", p + "/Cd") + tx("Prtry", p + "/Prtry")) + tx("Issr", p + "/Issr");
}

// A failed ASSERT leaves only the function it stands in, so the caller carries on with its other
// members. These macros also require a void return type, which is why the results are collected in
// `check` rather than returned.
inline void checkOther(Checks& check, const std::string& p,
                       const PaymorphObjectPtr<OtherIdentification>& other)
{
    ASSERT_TRUE(other);
    check(p + "/Id", other->getIdentification());
    check(p + "/IdTp", other->getIdentificationType());
    check(p + "/Cd", other->getSchemeName()->getCode());
    check(p + "/Prtry", other->getSchemeName()->getProprietary());
    check(p + "/Issr", other->getIssuer());
}

// The new format keeps only the birth data and the other identification. The old one puts eight
// number elements before the birth data and a person-level Issr at the end.
inline std::string privateXml(const std::string& p, SepaVariant variant)
{
    const std::string birth =
        el("DtAndPlcOfBirth",
           tx("BirthDt", p + "/BirthDt") + tx("PrvcOfBirth", p + "/PrvcOfBirth") +
               tx("CityOfBirth", p + "/CityOfBirth") + tx("CtryOfBirth", p + "/CtryOfBirth"));
    // The path says "/Othr" even where the surrounding tag is OthrId, so checkPrivate can use one
    // path for both formats.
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

inline void checkPrivate(Checks& check, const std::string& p, SepaVariant variant,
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
    // privateXml writes the person's own Issr in the old format only. The Issr inside the other
    // identification is present in both, and would make this fail in the new format if the reader
    // stored it on the person.
    EXPECT_EQ(id->hasIssuer(), !isNew(variant));
    // The new format has none of the number elements. The absence of one of them is tested, and
    // the return skips comparisons whose texts were not written.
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

// Takes no variant, so the same elements are written for old and new formats alike. PrtryId and
// Othr each add their own step to the path, which keeps the two Id texts apart: p/PrtryId/Id and
// p/Othr/Id.
inline std::string organisationXml(const std::string& p)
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

inline void checkOrganisation(Checks& check, const std::string& p,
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

// The new format puts the country before the address lines, the others put it after them. The
// texts are the same in each form, so checkShortAddress needs no variant.
inline std::string shortAddressXml(const std::string& p, SepaVariant variant)
{
    // Both elements have the tag AdrLine, but the texts are numbered, so the check can tell
    // whether the lines were read in document order.
    const std::string lines = tx("AdrLine", p + "/AdrLine1") + tx("AdrLine", p + "/AdrLine2");
    const std::string country = tx("Ctry", p + "/Ctry");
    if (isNew(variant)) {
        return el("PstlAdr", country + lines);
    }
    if (variant == VARIANT_UNIFI) {
        // The type, street and town carry texts that are not paths, and checkShortAddress does not
        // ask for them. They are here to show that the reader gets past them and still finds both
        // lines and the country.
        return el("PstlAdr",
                  "<AdrTp>ADDR</AdrTp>" + lines + "<StrtNm>s</StrtNm><TwnNm>t</TwnNm>" + country);
    }
    return el("PstlAdr", lines + country);
}

inline void checkShortAddress(Checks& check, const std::string& p,
                              const PaymorphObjectPtr<PostalAddress002>& address)
{
    ASSERT_TRUE(address);
    check(p + "/Ctry", address->getCountry());
    // An exact count is required before the lines are fetched: fewer than two would make the index
    // calls below invalid, and more would mean that another element was taken for a line.
    ASSERT_EQ(address->getAddressLineCount(), 2);
    check(p + "/AdrLine1", address->getAddressLine(0));
    check(p + "/AdrLine2", address->getAddressLine(1));
}

// A party of G5: name, short address and both identifications.
inline std::string partyXml(const std::string& tag, const std::string& p, SepaVariant variant)
{
    // The Nm inside CtctDtls guards against a reader that ignores nesting: if it were taken for
    // the party's name, checkParty would find "skipped" instead of p/Nm. CtryOfRes has a plain
    // text as well, because checkParty does not compare it.
    return el(tag, tx("Nm", p + "/Nm") + shortAddressXml(p + "/PstlAdr", variant) +
                       el("Id", el("OrgId", organisationXml(p + "/OrgId")) +
                                    el("PrvtId", privateXml(p + "/PrvtId", variant))) +
                       "<CtryOfRes>DE</CtryOfRes><CtctDtls><Nm>skipped</Nm></CtctDtls>");
}

// Works for any party type whose getters have these names, provided its address is a
// PostalAddress002 and its two identifications are the types that checkOrganisation and
// checkPrivate take.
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

// Decides two things at once: whether structuredXml fills the referred amounts, and whether
// invoiceAddressXml writes the full address without departments. Adding a variant here changes
// both, along with the matching checks.
inline bool takesAmounts(SepaVariant variant)
{
    return variant == VARIANT_DSGV || variant == VARIANT_ZKA || variant == VARIANT_UNIFI;
}

// There are three forms. ZKA003 has the departments and puts the address lines last, the variants
// that take amounts put the lines straight after the type and have no departments, and the rest
// get an empty element.
inline std::string invoiceAddressXml(const std::string& p, SepaVariant variant)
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
    // Even the empty element must produce an address object: checkInvoiceParty asserts that one
    // exists, then that it has no country and no lines.
    return "<PstlAdr></PstlAdr>";
}

// Two PrvtId elements are written because an invoice party holds a list of persons. Their paths
// end in PrvtId1 and PrvtId2, although the tags are equal, so the order of the list is checked
// too.
inline std::string invoicePartyXml(const std::string& tag, const std::string& p,
                                   SepaVariant variant)
{
    return el(tag, tx("Nm", p + "/Nm") + invoiceAddressXml(p + "/PstlAdr", variant) +
                       el("Id", el("OrgId", organisationXml(p + "/OrgId")) +
                                    el("PrvtId", privateXml(p + "/PrvtId1", variant)) +
                                    el("PrvtId", privateXml(p + "/PrvtId2", variant))) +
                       tx("CtryOfRes", p + "/CtryOfRes"));
}

template <class Party>
void checkInvoiceParty(Checks& check, const std::string& p, SepaVariant variant,
                       const PaymorphObjectPtr<Party>& party)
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
    // Stands outside the branch above so that it also covers the variants with a full address but
    // no departments and those with an empty address.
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

inline std::string structuredXml(SepaVariant variant)
{
    const std::string p = "Strd";
    std::string amounts;
    if (takesAmounts(variant)) {
        for (const char* tag : {"DuePyblAmt", "DscntApldAmt", "RmtdAmt", "CdtNoteAmt", "TaxAmt"}) {
            // A std::string is needed here, since two character pointers cannot be joined with
            // "+". For DuePyblAmt the result has the currency "DuePyblAmt-Ccy" and the text
            // "Strd/DuePyblAmt".
            const std::string t = tag;
            amounts += "<" + t + " Ccy=\"" + t + "-Ccy\">" + p + "/" + t + "</" + t + ">";
        }
    }
    // Only the tags depend on the format. The texts keep the paths CdtrRefTp and CdtrRef in both,
    // so checkStructured compares the same strings for every variant.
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

template <class Structured>
void checkStructured(Checks& check, SepaVariant variant,
                     const PaymorphObjectPtr<Structured>& structured)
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
    // RfrdDocAmt is written in every variant, if need be without content, and the empty element
    // still has to count as one entry.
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
        // The tag serves three times: as the message when an amount is missing, as the base of the
        // expected currency and as the last step of the expected amount's path.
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

} // namespace PaymorphTest::FullFixture
