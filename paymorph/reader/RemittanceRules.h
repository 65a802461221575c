#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/CreditorReferenceInformation.h"
#include "model/CreditorReferenceType001.h"
#include "model/PostalAddress001.h"
#include "model/ReferredDocumentInformation001.h"
#include "model/ReferredDocumentType001.h"
#include "reader/ElementRules.h"
#include "reader/GrammarCatalogue.h"
#include "reader/PartySubtree.h"
#include "reader/ReaderGrammars.h"
#include "reader/ReferredDocumentAmounts.h"
#include "reader/VariantGroups.h"
#include "xml/SaxElement.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace Paymorph {

// The remittance information of a transaction (`RmtInf`, at element id R) and
// everything below it, laid out alike in both readers: the unstructured text
// at R + 1, the structured remittance at R + 2 with its referred document,
// referred amounts (R + 10), creditor reference, invoicer (R + 24), invoicee
// (R + 81) and additional text (R + 138). The readers differ only in the
// model classes and in which variants read the new creditor reference. A
// reader's handler derives from it, so that the current objects keep their
// names beside the reader's own.
template <class Remittance, class Structured, class InvoiceParty, class InvoiceChoice, int32_t R>
class RemittanceRules {
public:
    using Invoicer =
        PartySubtree<InvoiceParty, PostalAddress001, InvoiceChoice, R + 24, PartyLayout::Invoice>;
    using Invoicee =
        PartySubtree<InvoiceParty, PostalAddress001, InvoiceChoice, R + 81, PartyLayout::Invoice>;
    using Amounts = ReferredDocumentAmounts<R + 10>;

    // clang-format off
    static constexpr auto kRemittance = Catalogue::numbered<R + 1, R + 2>(Catalogue::G48);
    static constexpr auto kStructured =
        Catalogue::numbered<R + 3, R + 9, R + 10, R + 16, R + 24, R + 81, R + 138>(Catalogue::G49);
    static constexpr auto kReferredDocument = Catalogue::numbered<R + 4, R + 8>(Catalogue::G50);
    static constexpr auto kReferredDocumentType =
        Catalogue::numbered<R + 5, R + 6, R + 7>(Catalogue::G51);
    static constexpr auto kCreditorReferenceNew =
        Catalogue::numbered<R + 17, R + 23>(Catalogue::G54);
    static constexpr auto kCreditorReferenceOld =
        Catalogue::numbered<R + 17, R + 23>(Catalogue::G55);
    static constexpr auto kCreditorReferenceType =
        Catalogue::numbered<R + 18, R + 19, R + 20, R + 22>(Catalogue::G56);
    static constexpr auto kCodeOrProprietary = Catalogue::numbered<R + 21>(Catalogue::G22);
    // clang-format on

    // Runs the rule of `id` (from R to R + 138). `transaction` is the current
    // transaction, which makes the remittance; `newFormat` tells whether the
    // reader reads the walk's variant by the new-format rules.
    template <class Walk, class Transaction>
    bool dispatchRemittance(Walk& walk, int32_t id, SaxElement& element,
                            const PaymorphObjectPtr<Transaction>& transaction, bool newFormat)
    {
        if (referredAmounts.covers(id)) {
            referredAmounts.dispatch(walk, id, element, structured,
                                     takesReferredAmounts(walk.variant));
            return true;
        }
        if (invoicer.covers(id)) {
            if (id == R + 24) {
                invoicer.begin(walk, structured->createInvoicer());
            } else {
                invoicer.dispatch(walk, id);
            }
            return true;
        }
        if (invoicee.covers(id)) {
            if (id == R + 81) {
                invoicee.begin(walk, structured->createInvoicee());
            } else {
                invoicee.dispatch(walk, id);
            }
            return true;
        }
        switch (id - R) {
        case 0:
            remittance = transaction->createRemittanceInformation();
            walk.pushGrammar(kRemittance.data());
            break;
        case 1:
            remittance->setUnstructured(walk.getText());
            break;
        case 2:
            structured = remittance->createStructured();
            walk.pushGrammar(kStructured.data());
            break;
        case 3:
            referredDocument = structured->createReferredDocumentInformation();
            walk.pushGrammar(kReferredDocument.data());
            break;
        case 4:
            referredDocumentType = referredDocument->createReferredDocumentType();
            walk.pushGrammar(kReferredDocumentType.data());
            break;
        case 5:
            referredDocumentType->setCode(walk.getText());
            break;
        case 6:
            referredDocumentType->setProprietary(walk.getText());
            break;
        case 7:
            referredDocumentType->setIssuer(walk.getText());
            break;
        case 8:
            referredDocument->setReferredDocumentNumber(walk.getText());
            break;
        case 9:
            structured->setReferredDocumentRelatedDate(walk.getText());
            break;
        case 16:
            creditorReference = structured->createCreditorReferenceInformation();
            if (newFormat) {
                walk.pushGrammar(kCreditorReferenceNew.data());
            } else if (isOldFormat(walk.variant)) {
                walk.pushGrammar(kCreditorReferenceOld.data());
            } else {
                ElementRules::raiseUnknownVariant(walk.variant);
            }
            break;
        case 17:
            creditorReferenceType = creditorReference->createCreditorReferenceType();
            walk.pushGrammar(kCreditorReferenceType.data());
            break;
        case 18:
            creditorReferenceType->setCode(walk.getText());
            break;
        case 19:
            creditorReferenceType->setProprietary(walk.getText());
            break;
        case 20:
            walk.pushGrammar(kCodeOrProprietary.data());
            break;
        case 21:
            creditorReferenceType->setCodeOrProprietary(walk.getText());
            break;
        case 22:
            creditorReferenceType->setIssuer(walk.getText());
            break;
        case 23:
            creditorReference->setCreditorReference(walk.getText());
            break;
        case 138:
            structured->setAdditionalRemittanceInformation(walk.getText());
            break;
        default:
            return false;
        }
        return true;
    }

    // Appends every grammar the subtree may push.
    static void addRemittanceGrammars(std::vector<ReaderGrammar>& out)
    {
        // clang-format off
        const ReaderGrammar own[] = {
            {"RmtInf", kRemittance.data()},
            {"Strd", kStructured.data()}, {"RfrdDocInf", kReferredDocument.data()},
            {"RfrdDocTp", kReferredDocumentType.data()},
            {"RfrdDocAmt", Amounts::kAmounts.data()}, {"RfrdDocAmt", Amounts::kNoAmounts.data()},
            {"CdtrRefInf", kCreditorReferenceNew.data()}, {"CdtrRefInf", kCreditorReferenceOld.data()},
            {"CdtrRefInf/Tp", kCreditorReferenceType.data()}, {"CdtrRefInf/Tp/CdOrPrtry", kCodeOrProprietary.data()},
        };
        // clang-format on
        out.insert(out.end(), std::begin(own), std::end(own));
        addPartyGrammars<Invoicer>(out, "Strd/Invcr");
        addPartyGrammars<Invoicee>(out, "Strd/Invcee");
    }

    PaymorphObjectPtr<Remittance> remittance;
    PaymorphObjectPtr<Structured> structured;
    PaymorphObjectPtr<ReferredDocumentInformation001> referredDocument;
    PaymorphObjectPtr<ReferredDocumentType001> referredDocumentType;
    Amounts referredAmounts;
    PaymorphObjectPtr<CreditorReferenceInformation> creditorReference;
    PaymorphObjectPtr<CreditorReferenceType001> creditorReferenceType;
    Invoicer invoicer;
    Invoicee invoicee;

private:
    // DSGV, ZKA and UNIFI list the referred amounts in `RfrdDocAmt`; the
    // other variants accept no child there.
    static constexpr bool takesReferredAmounts(SepaVariant variant) noexcept
    {
        return variant == VARIANT_DSGV || variant == VARIANT_ZKA || variant == VARIANT_UNIFI;
    }
};

} // namespace Paymorph
