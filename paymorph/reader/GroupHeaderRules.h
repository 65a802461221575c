#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/GroupHeaderSepa.h"
#include "model/PartyChoice002.h"
#include "model/PartyIdentification006.h"
#include "model/PostalAddress002.h"
#include "reader/GrammarCatalogue.h"
#include "reader/PartySubtree.h"

#include <cstdint>

namespace Paymorph {

// The group header and its initiating party, the same in both readers: the
// header at id 4, its texts at 5 to 10 and the initiating party from 11 to
// 58.
class GroupHeaderRules {
public:
    static constexpr int32_t kGroupHeader = 4;
    static constexpr int32_t kInitiatingParty = 11;

    using InitiatingParty = PartySubtree<PartyIdentification006, PostalAddress002, PartyChoice002,
                                         kInitiatingParty, PartyLayout::Standard>;

    static constexpr auto kGrammar =
        Catalogue::numbered<5, 6, 7, 8, 9, 10, kInitiatingParty>(Catalogue::G4);

    static constexpr bool covers(int32_t id) noexcept
    {
        return id >= kGroupHeader && id <= InitiatingParty::Grammars::kLast;
    }

    // Runs the rule of `id` (within covers()); `document` is the reader's
    // document, which makes the header.
    template <class Walk, class Document>
    void dispatch(Walk& walk, int32_t id, const PaymorphObjectPtr<Document>& document)
    {
        switch (id) {
        case kGroupHeader:
            groupHeader = document->createGroupHeader();
            walk.pushGrammar(kGrammar.data());
            return;
        case 5:
            groupHeader->setMessageIdentification(walk.getText());
            return;
        case 6:
            groupHeader->setCreationDateTime(walk.getText());
            return;
        case 7:
            groupHeader->setBatchBooking(walk.getText());
            return;
        case 8:
            groupHeader->setNumberOfTransactions(walk.getText());
            return;
        case 9:
            groupHeader->setControlSum(walk.getText());
            return;
        case 10:
            groupHeader->setGrouping(walk.getText());
            return;
        case kInitiatingParty:
            initiatingParty.begin(walk, groupHeader->createInitiatingParty());
            return;
        default:
            initiatingParty.dispatch(walk, id);
            return;
        }
    }

    PaymorphObjectPtr<GroupHeaderSepa> groupHeader;
    InitiatingParty initiatingParty;
};

// The texts of a payment information block that both readers store through
// the same setters under the same ids.
template <class Walk, class PaymentInformation>
bool dispatchPaymentInformationText(Walk& walk, int32_t id,
                                    const PaymorphObjectPtr<PaymentInformation>& block)
{
    switch (id) {
    case 60:
        block->setPaymentInformationIdentification(walk.getText());
        return true;
    case 62:
        block->setBatchBooking(walk.getText());
        return true;
    case 63:
        block->setNumberOfTransactions(walk.getText());
        return true;
    case 64:
        block->setControlSum(walk.getText());
        return true;
    default:
        return false;
    }
}

} // namespace Paymorph
