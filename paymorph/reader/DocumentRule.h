#pragma once

#include "base/PaymorphString.h"
#include "base/SepaParseException.h"
#include "reader/ElementRules.h"
#include "xml/GrammarRow.h"
#include "xml/SaxElement.h"

namespace Paymorph {

class XercesContentHandlerBase;

// The message roots a reader's `Document` rule chooses between.
struct MessageRoots {
    bool newFormat;            // the reader's variant takes the newer message root
    bool oldFormat;            // the reader's variant takes the older message root
    const GrammarRow* newRoot; // pushed for the newer root
    const GrammarRow* oldRoot; // pushed for the older root
};

// The rule of `Document`, the same in both readers. At the start it pushes
// the message root of the reader's variant, or refuses a variant the reader
// has no root for by naming the namespace. At the end the document is
// complete: a progressive parse stops there, and a follow-on handler takes
// the rest of the stream.
template <class Walk>
void dispatchDocumentRule(Walk& walk, SaxElement& element, const MessageRoots& roots,
                          const GrammarRow* rootGrammar, XercesContentHandlerBase* followOnHandler)
{
    if (!walk.startFlag) {
        walk.delegate = followOnHandler;
        walk.continueFlag = false;
        walk.pushGrammar(rootGrammar);
        return;
    }
    if (roots.newFormat) {
        walk.pushGrammar(roots.newRoot);
    } else if (roots.oldFormat) {
        walk.pushGrammar(roots.oldRoot);
    } else {
        PaymorphString message("Namespace '");
        message.append(ElementRules::quoteDocumentText(element.getUri()))
            .append("' cannot be mapped to any known SEPA variant.");
        throw SepaParseException(walk.variant, message);
    }
}

} // namespace Paymorph
