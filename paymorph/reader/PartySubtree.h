/*
 * Turns the elements of a party, with its name, postal address and identification, into model
 * objects through rules chosen by element id. A parent rule creates the party and hands it to
 * begin, which pushes the first grammar; later ids go to dispatch, which passes the identification
 * range on to IdentificationSubtree. Start rules create an object, keep it as the current one and
 * push the grammar of its children, whose rules then fill it. The pointers are therefore valid
 * only in document order, a parent before its children. Where the layout depends on the variant,
 * the start rule picks the grammar.
 */
#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/DateAndPlaceOfBirth.h"
#include "model/IdentificationSchemeName.h"
#include "model/OrganisationIdentification001.h"
#include "model/OtherIdentification.h"
#include "model/PersonIdentification001.h"
#include "model/ProprietaryIdentification.h"
#include "reader/ElementRules.h"
#include "reader/GrammarCatalogue.h"
#include "reader/VariantGroups.h"

#include <cstdint>

namespace Paymorph {

// Chooses the grammar in kIdentification by the same test by which kPrivateList chooses between
// add and create in startPrivate. The two must agree: with G60 and a create call, a repeated
// PrvtId would be admitted by a grammar that the model call is not meant for.
template <class Choice> inline constexpr bool kHasPrivateList = requires(Choice& choice)
{
    choice.addPrivateIdentification();
};

// The identification below a party (its `Id`, at element id I): organisation
// and private identification with their proprietary, other and scheme-name
// children. The ids of the subtree run from I to I + 42 in every party of
// both readers; the tags `Othr` and `OthrId` under `PrvtId` share one id.
template <class Choice, int32_t I> class IdentificationSubtree {
public:
    static constexpr int32_t kFirst = I;
    // The subtree takes 43 ids. For the initiating party, at position 11, it runs from 16 to 58.
    static constexpr int32_t kLast = I + 42;

    // A choice with a list of private identifications (the invoicer's and
    // invoicee's) takes up to four `PrvtId` elements.
    static constexpr bool kPrivateList = requires(Choice & choice)
    {
        choice.addPrivateIdentification();
    };

    // The ids jump from I + 1 to I + 21 because the whole content of OrgId lies in between.
    static constexpr auto kIdentification = Catalogue::numbered<I + 1, I + 21>(
        kHasPrivateList<Choice> ? Catalogue::G60 : Catalogue::G9);
    // PrtryId is I + 10 and its children take I + 11 and I + 12, so BICOrBEI goes on at I + 13. An
    // id follows the content of the element before it, not the row number.
    static constexpr auto kOrganisation =
        Catalogue::numbered<I + 2, I + 3, I + 4, I + 5, I + 6, I + 7, I + 8, I + 9, I + 10, I + 13,
                            I + 14>(Catalogue::G10);
    static constexpr auto kProprietary = Catalogue::numbered<I + 11, I + 12>(Catalogue::G11);
    // Issr is I + 20, because the children of SchmeNm take I + 18 and I + 19.
    static constexpr auto kOrganisationOther =
        Catalogue::numbered<I + 15, I + 16, I + 17, I + 20>(Catalogue::G12);
    static constexpr auto kOrganisationSchemeName =
        Catalogue::numbered<I + 18, I + 19>(Catalogue::G13);
    // Uses the same ids for birth and other identification as kPrivateOld, so the rules for I + 30
    // and I + 35 serve both forms. I + 35 stands for Othr here and for OthrId in the old list.
    static constexpr auto kPrivateNew = Catalogue::numbered<I + 30, I + 35>(Catalogue::G14);
    // The single numbers from I + 22 to I + 29 and the issuer at I + 42 occur in this form alone.
    static constexpr auto kPrivateOld =
        Catalogue::numbered<I + 22, I + 23, I + 24, I + 25, I + 26, I + 27, I + 28, I + 29, I + 30,
                            I + 35, I + 42>(Catalogue::G15);
    static constexpr auto kBirth =
        Catalogue::numbered<I + 31, I + 32, I + 33, I + 34>(Catalogue::G16);
    // The same shape as kOrganisationOther under ids of its own, so that the texts reach
    // privateOther and not organisationOther.
    static constexpr auto kPrivateOther =
        Catalogue::numbered<I + 36, I + 37, I + 38, I + 41>(Catalogue::G12);
    static constexpr auto kPrivateSchemeName = Catalogue::numbered<I + 39, I + 40>(Catalogue::G13);

    static constexpr bool covers(int32_t id) noexcept { return id >= kFirst && id <= kLast; }

    // Runs the rule of `id` (within covers()); `party` is the current object
    // of the party position that owns the subtree.
    template <class Walk, class Party>
    void dispatch(Walk& walk, int32_t id, const PaymorphObjectPtr<Party>& party)
    {
        // The labels are offsets from I, which lets one switch serve every party. With I = 16, the
        // id 37 gives 21, the start of a private identification.
        switch (id - I) {
        // Needs the party that begin has stored. The new object replaces the one of an earlier
        // party at this position, so the rules below always fill the latest.
        case 0:
            identification = party->createIdentification();
            walk.pushGrammar(kIdentification.data());
            break;
        case 1:
            organisation = identification->createOrganisationIdentification();
            walk.pushGrammar(kOrganisation.data());
            break;
        case 2:
            organisation->setBIC(walk.getText());
            break;
        case 3:
            organisation->setIBEI(walk.getText());
            break;
        case 4:
            organisation->setBEI(walk.getText());
            break;
        case 5:
            organisation->setEANGLN(walk.getText());
            break;
        case 6:
            organisation->setUSCHU(walk.getText());
            break;
        case 7:
            organisation->setDUNS(walk.getText());
            break;
        case 8:
            organisation->setBankPartyIdentification(walk.getText());
            break;
        case 9:
            organisation->setTaxIdentificationNumber(walk.getText());
            break;
        // From here the cases 11 and 12 write to the new proprietary object, while 13 returns to
        // the organisation.
        case 10:
            proprietary = organisation->createProprietaryIdentification();
            walk.pushGrammar(kProprietary.data());
            break;
        case 11:
            proprietary->setIdentification(walk.getText());
            break;
        case 12:
            proprietary->setIssuer(walk.getText());
            break;
        case 13:
            organisation->setBICOrBEI(walk.getText());
            break;
        case 14:
            organisationOther = organisation->createOther();
            walk.pushGrammar(kOrganisationOther.data());
            break;
        case 15:
            organisationOther->setIdentification(walk.getText());
            break;
        case 16:
            organisationOther->setIdentificationType(walk.getText());
            break;
        case 17:
            organisationSchemeName = organisationOther->createSchemeName();
            walk.pushGrammar(kOrganisationSchemeName.data());
            break;
        case 18:
            organisationSchemeName->setCode(walk.getText());
            break;
        case 19:
            organisationSchemeName->setProprietary(walk.getText());
            break;
        case 20:
            organisationOther->setIssuer(walk.getText());
            break;
        // Kept in a function of its own because both the model call and the grammar vary, by party
        // type and by variant.
        case 21:
            startPrivate(walk);
            break;
        case 22:
            privateIdentification->setDriversLicenseNumber(walk.getText());
            break;
        case 23:
            privateIdentification->setCustomerNumber(walk.getText());
            break;
        case 24:
            privateIdentification->setSocialSecurityNumber(walk.getText());
            break;
        case 25:
            privateIdentification->setAlienRegistrationNumber(walk.getText());
            break;
        case 26:
            privateIdentification->setPassportNumber(walk.getText());
            break;
        case 27:
            privateIdentification->setTaxIdentificationNumber(walk.getText());
            break;
        case 28:
            privateIdentification->setIdentityCardNumber(walk.getText());
            break;
        case 29:
            privateIdentification->setEmployerIdentificationNumber(walk.getText());
            break;
        // Creates the birth object for the cases 31 to 34. Its grammar demands date, city and
        // country, while the province is optional.
        case 30:
            birth = privateIdentification->createDateAndPlaceOfBirth();
            walk.pushGrammar(kBirth.data());
            break;
        case 31:
            birth->setBirthDate(walk.getText());
            break;
        case 32:
            birth->setProvinceOfBirth(walk.getText());
            break;
        case 33:
            birth->setCityOfBirth(walk.getText());
            break;
        case 34:
            birth->setCountryOfBirth(walk.getText());
            break;
        // Reached by Othr and by OthrId, which are stored through the same object.
        case 35:
            privateOther = privateIdentification->createOther();
            walk.pushGrammar(kPrivateOther.data());
            break;
        case 36:
            privateOther->setIdentification(walk.getText());
            break;
        case 37:
            privateOther->setIdentificationType(walk.getText());
            break;
        case 38:
            privateSchemeName = privateOther->createSchemeName();
            walk.pushGrammar(kPrivateSchemeName.data());
            break;
        case 39:
            privateSchemeName->setCode(walk.getText());
            break;
        case 40:
            privateSchemeName->setProprietary(walk.getText());
            break;
        case 41:
            privateOther->setIssuer(walk.getText());
            break;
        // The issuer of the private identification itself, not of its other identification, which
        // is case 41.
        case 42:
            privateIdentification->setIssuer(walk.getText());
            break;
        default:
            break;
        }
    }

    // The current object at each level. A pointer stays set after its element has ended and is
    // replaced only when the next element of that kind starts, so it is no sign that the element
    // occurred in the present party.
    PaymorphObjectPtr<Choice> identification;
    PaymorphObjectPtr<OrganisationIdentification001> organisation;
    PaymorphObjectPtr<ProprietaryIdentification> proprietary;
    PaymorphObjectPtr<OtherIdentification> organisationOther;
    PaymorphObjectPtr<IdentificationSchemeName> organisationSchemeName;
    // With a list of private identifications this is the entry added last, and the cases 22 to 42
    // fill that entry or its children.
    PaymorphObjectPtr<PersonIdentification001> privateIdentification;
    PaymorphObjectPtr<DateAndPlaceOfBirth> birth;
    PaymorphObjectPtr<OtherIdentification> privateOther;
    PaymorphObjectPtr<IdentificationSchemeName> privateSchemeName;

private:
    template <class Walk> void startPrivate(Walk& walk)
    {
        // Decided at compile time, because a Choice may offer only one of the two calls and the
        // other would not compile.
        if constexpr (kPrivateList) {
            privateIdentification = identification->addPrivateIdentification();
        } else {
            privateIdentification = identification->createPrivateIdentification();
        }
        // The grammar is chosen per variant, though the object is the same type for both. The new
        // form admits just birth and other identification, the old one the single numbers as well.
        if (isNewFormat(walk.variant)) {
            walk.pushGrammar(kPrivateNew.data());
        } else if (isOldFormat(walk.variant)) {
            walk.pushGrammar(kPrivateOld.data());
        } else {
            // Leaves by exception, so the object created above stays unfilled. parseDocumentWith
            // makes a fresh reader for the next candidate and carries nothing over.
            ElementRules::raiseUnknownVariant(walk.variant);
        }
    }
};

// How a party position lays out its children.
enum class PartyLayout {
    // G5: `Nm`, a short `PstlAdr` (country and lines), `Id` at P + 5.
    Standard,
    // G42: `Nm`, `PstlAdr` skipped, `Id` at P + 2.
    WithoutAddress,
    // G57: `Nm`, a structured `PstlAdr`, `Id` at P + 13, `CtryOfRes` at P + 56.
    Invoice,
};

// Declared without a body, so a PartyLayout that has no specialisation below fails to compile.
template <PartyLayout L, int32_t P> struct PartyGrammar;

// Ids and grammars of the Standard layout. The address takes P + 2 to P + 4, which puts Id at P +
// 5; for P = 11 the last id is 58.
template <int32_t P> struct PartyGrammar<PartyLayout::Standard, P> {
    static constexpr int32_t kIdentification = P + 5;
    static constexpr int32_t kLast = kIdentification + 42;
    static constexpr auto kParty = Catalogue::numbered<P + 1, P + 2, P + 5>(Catalogue::G5);
    // In all three lists P + 3 is the country and P + 4 an address line. The old and UNIFI lists
    // start with AdrLine and so pass P + 4 first; swapping the two ids would store lines as the
    // country.
    static constexpr auto kAddressNew = Catalogue::numbered<P + 3, P + 4>(Catalogue::G6);
    static constexpr auto kAddressOld = Catalogue::numbered<P + 4, P + 3>(Catalogue::G7);
    static constexpr auto kAddressUnifi = Catalogue::numbered<P + 4, P + 3>(Catalogue::G8);
};

// The skipped address needs no ids, so Id follows the name directly and the last id is P + 44.
template <int32_t P> struct PartyGrammar<PartyLayout::WithoutAddress, P> {
    static constexpr int32_t kIdentification = P + 2;
    static constexpr int32_t kLast = kIdentification + 42;
    static constexpr auto kParty = Catalogue::numbered<P + 1, P + 2>(Catalogue::G42);
};

// Ten address fields take P + 3 to P + 12, which moves Id to P + 13. The identification ends at P
// + 55, and CtryOfRes, which follows it in the document, takes P + 56.
template <int32_t P> struct PartyGrammar<PartyLayout::Invoice, P> {
    static constexpr int32_t kIdentification = P + 13;
    static constexpr int32_t kLast = P + 56;
    static constexpr auto kParty =
        Catalogue::numbered<P + 1, P + 2, P + 13, P + 56>(Catalogue::G57);
    // For variants in which PstlAdr is admitted without any children; the address object is
    // created all the same.
    static constexpr auto kAddressNone = Catalogue::fixed(Catalogue::G52);
    static constexpr auto kAddressFull =
        Catalogue::numbered<P + 3, P + 4, P + 5, P + 6, P + 7, P + 8, P + 9, P + 10, P + 11,
                            P + 12>(Catalogue::G58);
    // Leaves out P + 4 and P + 5, since G59 has no department rows. AdrLine stands second but
    // keeps P + 12, so that one rule stores it for both lists.
    static constexpr auto kAddressLines =
        Catalogue::numbered<P + 3, P + 12, P + 6, P + 7, P + 8, P + 9, P + 10, P + 11>(
            Catalogue::G59);
};

// One party position P of a reader and everything below it: the party
// object, its postal address and its identification subtree, each the
// current object of its position.
template <class Party, class Address, class Choice, int32_t P, PartyLayout L> class PartySubtree {
public:
    using Grammars = PartyGrammar<L, P>;
    using Identification = IdentificationSubtree<Choice, Grammars::kIdentification>;

    // Includes P itself, although dispatch has no rule for it: the owner has to handle P through
    // begin and pass on only the ids above it, as GroupHeaderRules does.
    static constexpr bool covers(int32_t id) noexcept { return id >= P && id <= Grammars::kLast; }

    // The start rule of P: `made` is the party its parent has just created.
    template <class Walk> void begin(Walk& walk, PaymorphObjectPtr<Party> made)
    {
        // Stored before the grammar is pushed, because the rules of the children write to this
        // object.
        party = std::move(made);
        walk.pushGrammar(Grammars::kParty.data());
    }

    // Runs the rule of an id below P (P + 1 up to the last of the subtree).
    template <class Walk> void dispatch(Walk& walk, int32_t id)
    {
        // Tested before the offsets, since the identification range starts at a different place in
        // each layout. In the Invoice layout P + 13 to P + 55 go this way, while P + 56 falls
        // through to the rules below.
        if (id > P + 1 && Identification::covers(id)) {
            identification.dispatch(walk, id, party);
            return;
        }
        const int32_t offset = id - P;
        if (offset == 1) {
            party->setName(walk.getText());
            return;
        }
        // The branches are resolved at compile time, so the WithoutAddress layout needs neither
        // address grammars nor an Address type with these setters.
        if constexpr (L == PartyLayout::Standard) {
            switch (offset) {
            case 2:
                address = party->createPostalAddress();
                // VARIANT_UNIFI is asked for by name before the old group, so it gets the list
                // with the skipped address fields whatever isOldFormat answers for it.
                if (isNewFormat(walk.variant)) {
                    walk.pushGrammar(Grammars::kAddressNew.data());
                } else if (walk.variant == VARIANT_UNIFI) {
                    walk.pushGrammar(Grammars::kAddressUnifi.data());
                } else if (isOldFormat(walk.variant)) {
                    walk.pushGrammar(Grammars::kAddressOld.data());
                } else {
                    ElementRules::raiseUnknownVariant(walk.variant);
                }
                break;
            case 3:
                address->setCountry(walk.getText());
                break;
            // Runs once per AdrLine, up to seven times by the grammar, and adds to the address
            // instead of replacing a line.
            case 4:
                address->addAddressLine(walk.getText());
                break;
            default:
                break;
            }
        } else if constexpr (L == PartyLayout::Invoice) {
            dispatchInvoiceAddress(walk, offset);
        }
    }

    // The current party and address of this position. Each is replaced when the next one starts,
    // so a caller that needs an earlier party has to reach it through the model.
    PaymorphObjectPtr<Party> party;
    PaymorphObjectPtr<Address> address;
    Identification identification;

private:
    // Covers all ids of the Invoice layout outside name and identification, and so also the
    // country of residence at P + 56, which is no part of the address.
    template <class Walk> void dispatchInvoiceAddress(Walk& walk, int32_t offset)
    {
        switch (offset) {
        case 2:
            address = party->createPostalAddress();
            // Single variants are compared before isNewFormat, so VARIANT_ZKA003 gets the full
            // address even if it belongs to the new group too. Moving the group test up could give
            // it the empty list.
            if (walk.variant == VARIANT_ZKA003) {
                walk.pushGrammar(Grammars::kAddressFull.data());
            } else if (walk.variant == VARIANT_DSGV || walk.variant == VARIANT_ZKA ||
                       walk.variant == VARIANT_UNIFI) {
                walk.pushGrammar(Grammars::kAddressLines.data());
            } else if (isNewFormat(walk.variant) || walk.variant == VARIANT_ZKA002) {
                walk.pushGrammar(Grammars::kAddressNone.data());
            } else {
                // Reached by a variant that is in none of the lists above. The exception ends this
                // reader's attempt.
                ElementRules::raiseUnknownVariant(walk.variant);
            }
            break;
        case 3:
            address->setAddressType(walk.getText());
            break;
        case 4:
            address->setDepartment(walk.getText());
            break;
        case 5:
            address->setSubDepartment(walk.getText());
            break;
        case 6:
            address->setStreetName(walk.getText());
            break;
        case 7:
            address->setBuildingNumber(walk.getText());
            break;
        case 8:
            address->setPostCode(walk.getText());
            break;
        case 9:
            address->setTownName(walk.getText());
            break;
        case 10:
            address->setCountrySubDivision(walk.getText());
            break;
        case 11:
            address->setCountry(walk.getText());
            break;
        // The highest address id in both lists, although AdrLine comes last only in the full one.
        case 12:
            address->addAddressLine(walk.getText());
            break;
        case 56:
            party->setCountryOfResidence(walk.getText());
            break;
        default:
            break;
        }
    }
};

} // namespace Paymorph
