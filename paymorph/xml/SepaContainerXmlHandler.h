#pragma once

#include "base/PaymorphObjectPtr.h"
#include "base/PaymorphString.h"
#include "xml/GrammarRow.h"
#include "xml/SaxElement.h"
#include "xml/SepaContainerHeader.h"

#include <cstdint>

namespace Paymorph {

template <class X> class StructuredSaxHandler;
class XercesContentHandlerBase;

// The element rules of the container reader: the frame of a conxml
// container (header, message elements with hash value and algorithm) and the
// hand-over of each message's Document to a nested handler. In pre-parse
// mode the header is skipped whatever it holds and the walk stops at the
// first message element.
class SepaContainerXmlHandler {
public:
    const GrammarRow* getRootGrammar() const noexcept;
    void dispatchElement(StructuredSaxHandler<SepaContainerXmlHandler>& walk, SaxElement& element);

    bool documentReached = false;
    XercesContentHandlerBase* nestedHandler = nullptr; // not owned
    PaymorphString messageElementName;
    // 0 credit transfers, 1 direct debits, 2 status reports, 9 none seen.
    int32_t containerType = 9;
    PaymorphString nameSpace;
    PaymorphObjectPtr<SepaContainerHeader> header;
    PaymorphString hashValue;
    PaymorphString hashAlgorithm;
    bool preParseMode = false;

private:
    void startMessage(StructuredSaxHandler<SepaContainerXmlHandler>& walk, SaxElement& element,
                      int32_t elementId);
};

} // namespace Paymorph
