#pragma once

#include "base/PaymorphObjectPtr.h"
#include "reader/DocumentRule.h"
#include "reader/GrammarCatalogue.h"
#include "reader/GroupHeaderRules.h"
#include "reader/ReaderGrammars.h"
#include "xml/GrammarRow.h"
#include "xml/SaxElement.h"

#include <cstdint>
#include <vector>

namespace Paymorph {

class XercesContentHandlerBase;

// The frame of a message, laid out alike in both readers: `Document` at id 2,
// the message root at 3, which makes the document, and the group header from
// 4 to 58; the payment information blocks (59) belong to the reader. A
// reader's handler derives from it, so that the document and the follow-on
// handler keep their names beside the reader's own state.
template <class Document> class MessageRules {
public:
    static constexpr GrammarRow kRootGrammar[] = {{ComplexWithEnd, 1, 1, "Document", 2},
                                                  {EndOfList, 0, 0, nullptr, 0}};
    static constexpr auto kMessage =
        Catalogue::numbered<GroupHeaderRules::kGroupHeader, 59>(Catalogue::G3);

    const GrammarRow* getRootGrammar() const noexcept { return kRootGrammar; }

    static constexpr bool covers(int32_t id) noexcept
    {
        return id >= 2 && id <= GroupHeaderRules::InitiatingParty::Grammars::kLast;
    }

    // Runs the rule of `id` (within covers()); `roots` are the message roots
    // of the reader.
    template <class Walk>
    void dispatchMessage(Walk& walk, int32_t id, SaxElement& element, const MessageRoots& roots)
    {
        switch (id) {
        case 2:
            dispatchDocumentRule(walk, element, roots, kRootGrammar, followOnHandler);
            return;
        case 3:
            document = Document::create();
            document->setVariant(walk.variant);
            walk.pushGrammar(kMessage.data());
            return;
        default:
            groupHeader.dispatch(walk, id, document);
            return;
        }
    }

    // Appends every grammar of the frame; `newRoot` and `oldRoot` are the
    // reader's message roots.
    static void addMessageGrammars(std::vector<ReaderGrammar>& out, const GrammarRow* newRoot,
                                   const GrammarRow* oldRoot)
    {
        out.push_back({"Document", kRootGrammar});
        out.push_back({"Document", newRoot});
        out.push_back({"Document", oldRoot});
        out.push_back({"root", kMessage.data()});
        out.push_back({"GrpHdr", GroupHeaderRules::kGrammar.data()});
        addPartyGrammars<GroupHeaderRules::InitiatingParty>(out, "GrpHdr/InitgPty");
    }

    PaymorphObjectPtr<Document> document;
    GroupHeaderRules groupHeader;
    XercesContentHandlerBase* followOnHandler = nullptr; // not owned
};

} // namespace Paymorph
