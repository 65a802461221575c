/*
 * Writes parties and what they consist of: names, postal addresses, and organisation or person
 * identifications. The exported party writers all lead into one template that asks at compile time
 * which members a party class has, then dispatches to the address and choice writers by the
 * member's class. Each exported writer takes over an open start tag and supplies its ">", so a
 * null object becomes an empty element. Element names and order depend on the variant in the
 * person and address writers, which call requireAccepted before they use it; the other writers go
 * by the presence flags alone.
 */
#include "writer/PartyWriters.h"

#include "model/DateAndPlaceOfBirth.h"
#include "model/IdentificationSchemeName.h"
#include "model/OrganisationIdentification001.h"
#include "model/OtherIdentification.h"
#include "model/PartyChoice001.h"
#include "model/PartyChoice002.h"
#include "model/PartyChoice003.h"
#include "model/PartyIdentification001.h"
#include "model/PartyIdentification002.h"
#include "model/PartyIdentification003.h"
#include "model/PartyIdentification005.h"
#include "model/PartyIdentification006.h"
#include "model/PartyIdentification008.h"
#include "model/PartyIdentification009.h"
#include "model/PersonIdentification001.h"
#include "model/PostalAddress001.h"
#include "model/PostalAddress002.h"
#include "model/ProprietaryIdentification.h"
#include "xml/SepaVariant.h"

namespace Paymorph {

namespace {

// Address lines and person identifications: the count is read once, so
// only indices the list holds are asked for.
template <class Address> void writeAddressLines(const Address& address, XmlWriter& writer)
{
    const int count = address.getAddressLineCount();
    for (int index = 0; index < count; ++index) {
        writeTextChild(writer, "AdrLine", address.getAddressLine(index));
    }
}

// For choices that hold a list of persons. The organisation comes first, then one "PrvtId" per
// list entry, so three persons give three sibling elements and an empty list gives none. Nothing
// stops both kinds from appearing together.
template <class Choice>
void writeChoiceWithPersonList(const WriterSet& set, const Choice* choice, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (choice == nullptr) {
        return;
    }
    if (choice->hasOrganisationIdentification()) {
        writeChild(writer, "OrgId", [&] {
            writeOrganisationIdentification001(choice->getOrganisationIdentification().get(),
                                               writer);
        });
    }
    const int count = choice->getPrivateIdentificationCount();
    for (int index = 0; index < count; ++index) {
        // A null entry in the list still gets its "PrvtId" element, left empty by
        // writePersonIdentification001, so the number of elements matches the count.
        writeChild(writer, "PrvtId", [&] {
            writePersonIdentification001(set, choice->getPrivateIdentification(index).get(),
                                         writer);
        });
    }
}

// The address and identification writers by the class of the member, so
// that one walk serves every party class.
void writeAddress(const WriterSet& set, const PostalAddress002* address, XmlWriter& writer)
{
    // These overloads must stay above writeParty. Its calls depend on a template parameter, and
    // argument-dependent lookup does not search the unnamed namespace, so an overload declared
    // further down would not be found.
    writePostalAddress002(set, address, writer);
}

void writeAddress(const WriterSet& set, const PostalAddress001* address, XmlWriter& writer)
{
    writePostalAddress001(set, address, writer);
}

void writeChoice(const WriterSet& set, const PartyChoice002* choice, XmlWriter& writer)
{
    writePartyChoice002(set, choice, writer);
}

void writeChoice(const WriterSet& set, const PartyChoice003* choice, XmlWriter& writer)
{
    writePartyChoice003(set, choice, writer);
}

void writeChoice(const WriterSet& set, const PartyChoice001* choice, XmlWriter& writer)
{
    writePartyChoice001(set, choice, writer);
}

// Name, postal address, identification and country of residence, as far as
// the party class has them; the name is written always where the class has
// no presence flag for it.
template <class Party> void writeParty(const WriterSet& set, const Party* party, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (party == nullptr) {
        return;
    }
    // The requires test is settled at compile time for each class, and the branch not taken is
    // never instantiated, so getters a class lacks cause no error. It also means that renaming a
    // has-method silently changes the output: without hasName, the name is written
    // unconditionally.
    if constexpr (requires { party->hasName(); }) {
        writeOptionalText(writer, "Nm", party->hasName(), party->getName());
    } else {
        writeTextChild(writer, "Nm", party->getName());
    }
    if constexpr (requires { party->hasPostalAddress(); }) {
        // Two tests with different roles: the outer one asks whether the class has addresses at
        // all, the inner one whether this object has one.
        if (party->hasPostalAddress()) {
            writeChild(writer, "PstlAdr",
                       [&] { writeAddress(set, party->getPostalAddress().get(), writer); });
        }
    }
    if constexpr (requires { party->hasIdentification(); }) {
        if (party->hasIdentification()) {
            // The static class of the identification selects the overload: PartyChoice002 writes
            // at most one person, PartyChoice001 and PartyChoice003 a list.
            writeChild(writer, "Id",
                       [&] { writeChoice(set, party->getIdentification().get(), writer); });
        }
    }
    if constexpr (requires { party->hasCountryOfResidence(); }) {
        writeOptionalText(writer, "CtryOfRes", party->hasCountryOfResidence(),
                          party->getCountryOfResidence());
    }
}

} // namespace

void writePartyIdentification006(const WriterSet& set, const PartyIdentification006* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

// A second overload under the same name for PartyIdentification003, so callers that hold either
// class write the same call. What comes out still follows the members of the class passed in.
void writePartyIdentification006(const WriterSet& set, const PartyIdentification003* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

void writePartyIdentification002(const WriterSet& set, const PartyIdentification002* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

void writePartyIdentification005(const WriterSet& set, const PartyIdentification005* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

void writePartyIdentification008(const WriterSet& set, const PartyIdentification008* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

void writePartyIdentification009(const WriterSet& set, const PartyIdentification009* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

void writePartyIdentification001(const WriterSet& set, const PartyIdentification001* party,
                                 XmlWriter& writer)
{
    writeParty(set, party, writer);
}

// The single-person choice, written out separately because it has a presence flag where the list
// classes have a count.
void writePartyChoice002(const WriterSet& set, const PartyChoice002* choice, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (choice == nullptr) {
        return;
    }
    // The model does not enforce the choice: whatever it holds is written.
    if (choice->hasOrganisationIdentification()) {
        writeChild(writer, "OrgId", [&] {
            writeOrganisationIdentification001(choice->getOrganisationIdentification().get(),
                                               writer);
        });
    }
    if (choice->hasPrivateIdentification()) {
        writeChild(writer, "PrvtId", [&] {
            writePersonIdentification001(set, choice->getPrivateIdentification().get(), writer);
        });
    }
}

void writePartyChoice003(const WriterSet& set, const PartyChoice003* choice, XmlWriter& writer)
{
    writeChoiceWithPersonList(set, choice, writer);
}

void writePartyChoice001(const WriterSet& set, const PartyChoice001* choice, XmlWriter& writer)
{
    writeChoiceWithPersonList(set, choice, writer);
}

// Takes no WriterSet, so the flags alone decide what appears. Older members such as "BIC" and
// "PrtryId" and the later "BICOrBEI" and "Othr" are written side by side if set; whoever fills the
// object must set those that fit the target variant.
void writeOrganisationIdentification001(const OrganisationIdentification001* organisation,
                                        XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (organisation == nullptr) {
        return;
    }
    const OrganisationIdentification001& o = *organisation;
    writeOptionalText(writer, "BIC", o.hasBIC(), o.getBIC());
    writeOptionalText(writer, "IBEI", o.hasIBEI(), o.getIBEI());
    writeOptionalText(writer, "BEI", o.hasBEI(), o.getBEI());
    writeOptionalText(writer, "EANGLN", o.hasEANGLN(), o.getEANGLN());
    writeOptionalText(writer, "USCHU", o.hasUSCHU(), o.getUSCHU());
    writeOptionalText(writer, "DUNS", o.hasDUNS(), o.getDUNS());
    writeOptionalText(writer, "BkPtyId", o.hasBankPartyIdentification(),
                      o.getBankPartyIdentification());
    writeOptionalText(writer, "TaxIdNb", o.hasTaxIdentificationNumber(),
                      o.getTaxIdentificationNumber());
    // Nested objects are fetched inside the if, unlike the text members above, whose getters run
    // whether or not the flag is set.
    if (o.hasProprietaryIdentification()) {
        writeChild(writer, "PrtryId", [&] {
            writeProprietaryIdentification(o.getProprietaryIdentification().get(), writer);
        });
    }
    writeOptionalText(writer, "BICOrBEI", o.hasBICOrBEI(), o.getBICOrBEI());
    if (o.hasOther()) {
        writeChild(writer, "Othr", [&] { writeOtherIdentification(o.getOther().get(), writer); });
    }
}

// The identification is written without a presence check, the issuer only if set.
void writeProprietaryIdentification(const ProprietaryIdentification* identification,
                                    XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (identification == nullptr) {
        return;
    }
    writeTextChild(writer, "Id", identification->getIdentification());
    writeOptionalText(writer, "Issr", identification->hasIssuer(), identification->getIssuer());
}

// Used for organisations and persons alike; the caller chooses the enclosing tag. The type "IdTp"
// and the scheme name "SchmeNm" are independent flags here, so an object holding both writes both.
void writeOtherIdentification(const OtherIdentification* other, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (other == nullptr) {
        return;
    }
    writeTextChild(writer, "Id", other->getIdentification());
    writeOptionalText(writer, "IdTp", other->hasIdentificationType(),
                      other->getIdentificationType());
    if (other->hasSchemeName()) {
        writeChild(writer, "SchmeNm",
                   [&] { writeIdentificationSchemeName(other->getSchemeName().get(), writer); });
    }
    writeOptionalText(writer, "Issr", other->hasIssuer(), other->getIssuer());
}

// Code and proprietary name are tested one by one rather than as alternatives; with neither set
// the element is empty.
void writeIdentificationSchemeName(const IdentificationSchemeName* name, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (name == nullptr) {
        return;
    }
    writeOptionalText(writer, "Cd", name->hasCode(), name->getCode());
    writeOptionalText(writer, "Prtry", name->hasProprietary(), name->getProprietary());
}

// Date, city and country have no presence check and are written for any non-null object; the
// province alone is optional and keeps its place between date and city.
void writeDateAndPlaceOfBirth(const DateAndPlaceOfBirth* birth, XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (birth == nullptr) {
        return;
    }
    writeTextChild(writer, "BirthDt", birth->getBirthDate());
    writeOptionalText(writer, "PrvcOfBirth", birth->hasProvinceOfBirth(),
                      birth->getProvinceOfBirth());
    writeTextChild(writer, "CityOfBirth", birth->getCityOfBirth());
    writeTextChild(writer, "CtryOfBirth", birth->getCountryOfBirth());
}

// Eight optional numbers and the birth data have the same names in each variant and are written
// first. The variant matters only for the name of the other identification, which is why it is
// checked this late.
void writePersonIdentification001(const WriterSet& set, const PersonIdentification001* person,
                                  XmlWriter& writer)
{
    writer.appendMarkup('>');
    if (person == nullptr) {
        return;
    }
    const PersonIdentification001& p = *person;
    writeOptionalText(writer, "DrvrsLicNb", p.hasDriversLicenseNumber(),
                      p.getDriversLicenseNumber());
    writeOptionalText(writer, "CstmrNb", p.hasCustomerNumber(), p.getCustomerNumber());
    writeOptionalText(writer, "SclSctyNb", p.hasSocialSecurityNumber(),
                      p.getSocialSecurityNumber());
    writeOptionalText(writer, "AlnRegnNb", p.hasAlienRegistrationNumber(),
                      p.getAlienRegistrationNumber());
    writeOptionalText(writer, "PsptNb", p.hasPassportNumber(), p.getPassportNumber());
    writeOptionalText(writer, "TaxIdNb", p.hasTaxIdentificationNumber(),
                      p.getTaxIdentificationNumber());
    writeOptionalText(writer, "IdntyCardNb", p.hasIdentityCardNumber(), p.getIdentityCardNumber());
    writeOptionalText(writer, "MplyrIdNb", p.hasEmployerIdentificationNumber(),
                      p.getEmployerIdentificationNumber());
    if (p.hasDateAndPlaceOfBirth()) {
        writeChild(writer, "DtAndPlcOfBirth",
                   [&] { writeDateAndPlaceOfBirth(p.getDateAndPlaceOfBirth().get(), writer); });
    }
    // Stands outside the if on purpose of order: a refused variant stops here even when the person
    // has no other identification, with the numbers above already written.
    set.requireAccepted();
    if (p.hasOther()) {
        // The tag alone differs between the forms; the content comes from the same writer, whose
        // flags have to suit the form.
        const char* tag = set.isNewForm() ? "Othr" : "OthrId";
        writeChild(writer, tag, [&] { writeOtherIdentification(p.getOther().get(), writer); });
    }
    writeOptionalText(writer, "Issr", p.hasIssuer(), p.getIssuer());
}

// Country and address lines in an order set by the form. A null address returns before the variant
// check, so it gives an empty element even in a variant that would be refused.
void writePostalAddress002(const WriterSet& set, const PostalAddress002* address, XmlWriter& writer)
{
    if (address == nullptr) {
        writer.appendMarkup('>');
        return;
    }
    // Runs before the ">", so a refused variant leaves the start tag unfinished; the person
    // writer, in contrast, closes its tag first.
    set.requireAccepted();
    writer.appendMarkup('>');
    // The newer form puts the country ahead of the lines, the older one behind them. For country
    // DE and two lines that means "Ctry", "AdrLine", "AdrLine" against "AdrLine", "AdrLine",
    // "Ctry".
    if (set.isNewForm()) {
        writeOptionalText(writer, "Ctry", address->hasCountry(), address->getCountry());
        writeAddressLines(*address, writer);
    } else {
        writeAddressLines(*address, writer);
        writeOptionalText(writer, "Ctry", address->hasCountry(), address->getCountry());
    }
}

// The structured address, whose order and set of members depend on the exact variant rather than
// on new or old form. An accepted variant that matches no case still gets a closed, empty element.
void writePostalAddress001(const WriterSet& set, const PostalAddress001* address, XmlWriter& writer)
{
    if (address == nullptr) {
        writer.appendMarkup('>');
        return;
    }
    set.requireAccepted();
    writer.appendMarkup('>');
    const PostalAddress001& a = *address;
    // Switches on single variants, so a variant added to the enum falls into the default branch
    // until it is listed here. VARIANT_ZKA002, for example, is not among the old-format cases.
    switch (set.variant()) {
    case VARIANT_ZKA003:
    case VARIANT_UNIFI002:
        // In this layout department and sub-department follow the address type, and the free
        // address lines close the element after the country.
        writeOptionalText(writer, "AdrTp", a.hasAddressType(), a.getAddressType());
        writeOptionalText(writer, "Dept", a.hasDepartment(), a.getDepartment());
        writeOptionalText(writer, "SubDept", a.hasSubDepartment(), a.getSubDepartment());
        writeOptionalText(writer, "StrtNm", a.hasStreetName(), a.getStreetName());
        writeOptionalText(writer, "BldgNb", a.hasBuildingNumber(), a.getBuildingNumber());
        writeOptionalText(writer, "PstCd", a.hasPostCode(), a.getPostCode());
        writeOptionalText(writer, "TwnNm", a.hasTownName(), a.getTownName());
        writeOptionalText(writer, "CtrySubDvsn", a.hasCountrySubDivision(),
                          a.getCountrySubDivision());
        writeOptionalText(writer, "Ctry", a.hasCountry(), a.getCountry());
        writeAddressLines(a, writer);
        break;
    case VARIANT_DSGV:
    case VARIANT_ZKA:
    case VARIANT_UNIFI:
        // Here the address lines come directly after the address type, ahead of the street.
        // Department and sub-department have no element in this layout, so values held for them do
        // not reach the output.
        writeOptionalText(writer, "AdrTp", a.hasAddressType(), a.getAddressType());
        writeAddressLines(a, writer);
        writeOptionalText(writer, "StrtNm", a.hasStreetName(), a.getStreetName());
        writeOptionalText(writer, "BldgNb", a.hasBuildingNumber(), a.getBuildingNumber());
        writeOptionalText(writer, "PstCd", a.hasPostCode(), a.getPostCode());
        writeOptionalText(writer, "TwnNm", a.hasTownName(), a.getTownName());
        writeOptionalText(writer, "CtrySubDvsn", a.hasCountrySubDivision(),
                          a.getCountrySubDivision());
        writeOptionalText(writer, "Ctry", a.hasCountry(), a.getCountry());
        break;
    default:
        // The variants whose schemas take no structured address here: the
        // element stays empty whatever the object holds.
        break;
    }
}

} // namespace Paymorph
