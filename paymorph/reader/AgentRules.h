#pragma once

#include "base/PaymorphObjectPtr.h"
#include "model/FinancialInstitutionIdentificationSepa003.h"
#include "reader/GrammarCatalogue.h"

#include <cstdint>

namespace Paymorph {

// An agent (`DbtrAgt`, `CdtrAgt`) at id G whose `FinInstnId` (G + 1) holds
// a BIC (G + 2) or, in `Othr` (G + 3), another identification (G + 4).
template <int32_t G> class AgentRules {
public:
    static constexpr auto kAgent = Catalogue::numbered<G + 1>(Catalogue::G27);
    static constexpr auto kInstitution = Catalogue::numbered<G + 2, G + 3>(Catalogue::G28);
    static constexpr auto kOther = Catalogue::numbered<G + 4>(Catalogue::G29);

    static constexpr bool covers(int32_t id) noexcept { return id >= G && id <= G + 4; }

    // Runs the rule of `id` (within covers()); `make` makes the institution
    // when its element starts.
    template <class Walk, class Make> void dispatch(Walk& walk, int32_t id, const Make& make)
    {
        switch (id - G) {
        case 0:
            walk.pushGrammar(kAgent.data());
            break;
        case 1:
            institution = make();
            walk.pushGrammar(kInstitution.data());
            break;
        case 2:
            institution->setBIC(walk.getText());
            break;
        case 3:
            walk.pushGrammar(kOther.data());
            break;
        default:
            institution->setOther(walk.getText());
            break;
        }
    }

    PaymorphObjectPtr<FinancialInstitutionIdentificationSepa003> institution;
};

} // namespace Paymorph
