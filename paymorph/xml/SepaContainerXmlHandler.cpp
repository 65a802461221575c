/*
 * Describes a conxml container as grammar tables and runs the rule of each numbered element.
 * StructuredSaxHandler checks order and counts against the table on top of its stack and then
 * calls dispatchElement(): starts create objects and push the child table, and ends of text
 * elements store the collected text. At a Document the walk is handed to the nested handler; in
 * pre-parse mode it stops earlier, at the first message element.
 */
#include "xml/SepaContainerXmlHandler.h"

#include "base/SepaParseException.h"
#include "xml/StructuredSaxHandler.h"

namespace Paymorph {

namespace {

// New rule numbers must avoid 0 and 1: the walk treats 0 as a row without a rule, and
// currentElementId() returns 1 when no row is current.
enum ElementId : int32_t {
    kConxml = 2,
    kContainerId = 3,
    kSenderId = 4,
    kIdType = 5,
    kTimeStamp = 6,
    kCreDtTm = 7,
    kMsgPain001 = 8,
    kMsgPain002 = 9,
    kMsgPain008 = 10,
    kHashValue = 11,
    kHashAlgorithm = 12,
    kDocument = 13,
};

constexpr GrammarRow kRootGrammar[] = {{Complex, 1, 1, "conxml", kConxml},
                                       {EndOfList, 0, 0, nullptr, 0}};

// Row order is enforced: a message before CreDtTm fails, because the walk may pass over
// ContainerId (minimum 0) but not CreDtTm (minimum 1). A maximum of -1 sets no limit.
constexpr GrammarRow kContainerGrammar[] = {
    {Complex, 0, 1, "ContainerId", kContainerId}, {Text, 1, 1, "CreDtTm", kCreDtTm},
    {Complex, 0, -1, "MsgPain001", kMsgPain001},  {Complex, 0, -1, "MsgPain002", kMsgPain002},
    {Complex, 0, -1, "MsgPain008", kMsgPain008},  {EndOfList, 0, 0, nullptr, 0}};

// Header elements are skipped with whatever they hold.
constexpr GrammarRow kPreParseContainerGrammar[] = {
    {Complex, 0, -1, "ContainerId", 0},          {Complex, 0, -1, "CreDtTm", 0},
    {Complex, 0, -1, "MsgPain001", kMsgPain001}, {Complex, 0, -1, "MsgPain002", kMsgPain002},
    {Complex, 0, -1, "MsgPain008", kMsgPain008}, {EndOfList, 0, 0, nullptr, 0}};

constexpr GrammarRow kContainerIdGrammar[] = {{Text, 1, 1, "SenderId", kSenderId},
                                              {Text, 1, 1, "IdType", kIdType},
                                              {Text, 1, 1, "TimeStamp", kTimeStamp},
                                              {EndOfList, 0, 0, nullptr, 0}};

// The hash texts stand before Document, so by then each is either read or known to be absent.
constexpr GrammarRow kMessageGrammar[] = {{Text, 0, 1, "HashValue", kHashValue},
                                          {Text, 0, 1, "HashAlgorithm", kHashAlgorithm},
                                          {Complex, 1, 1, "Document", kDocument},
                                          {EndOfList, 0, 0, nullptr, 0}};

} // namespace

const GrammarRow* SepaContainerXmlHandler::getRootGrammar() const noexcept
{
    return kRootGrammar;
}

void SepaContainerXmlHandler::dispatchElement(StructuredSaxHandler<SepaContainerXmlHandler>& walk,
                                              SaxElement& element)
{
    const int32_t id = walk.currentElementId();
    if (walk.startFlag) {
        switch (id) {
        case kConxml:
            header = PaymorphObjectPtr<SepaContainerHeader>(new SepaContainerHeader());
            nameSpace = element.getUri();
            // The table is chosen once, at the conxml start, so the mode has to be set before
            // parsing begins.
            walk.pushGrammar(preParseMode ? kPreParseContainerGrammar : kContainerGrammar);
            break;
        case kContainerId:
            header->setContainerId(PaymorphObjectPtr<SepaContainerId>(new SepaContainerId()));
            walk.pushGrammar(kContainerIdGrammar);
            break;
        case kMsgPain001:
        case kMsgPain002:
        case kMsgPain008:
            startMessage(walk, element, id);
            break;
        case kDocument:
            // The nested handler receives this start element right after the
            // rule; the container reader sees nothing more until the message
            // ends.
            documentReached = true;
            walk.delegate = nestedHandler;
            walk.continueFlag = false;
            break;
        default:
            break;
        }
        return;
    }
    // Only text elements have a rule here, since a Complex row gets no end call. The walk empties
    // its text right after the rule, so it must be taken now.
    switch (id) {
    case kSenderId:
        header->getContainerId()->setSenderId(walk.getText());
        break;
    case kIdType:
        header->getContainerId()->setIdType(walk.getText());
        break;
    case kTimeStamp:
        header->getContainerId()->setTimeStamp(walk.getText());
        break;
    case kCreDtTm:
        header->setCreationDateTime(walk.getText());
        break;
    case kHashValue:
        hashValue = walk.getText();
        break;
    case kHashAlgorithm:
        hashAlgorithm = walk.getText();
        break;
    default:
        break;
    }
}

void SepaContainerXmlHandler::startMessage(StructuredSaxHandler<SepaContainerXmlHandler>& walk,
                                           SaxElement& element, int32_t elementId)
{
    // Both texts are optional in the grammar, so those of the previous message must not linger.
    hashValue.release();
    hashAlgorithm.release();
    // The first message fixes the kind for the whole container. The grammar alone would accept
    // MsgPain001 followed by MsgPain008; this check throws there.
    if (!messageElementName.isEmpty()) {
        if (!element.getName().equals(messageElementName)) {
            PaymorphString message("Unexpected element '");
            message.append(element.getName())
                .append("' was found instead of '")
                .append(messageElementName)
                .appendChar('\'');
            throw SepaParseException(walk.variant, message);
        }
    } else {
        messageElementName = element.getName();
        // The ids do not follow the type order: 8 gives 0, 9 gives 2 and 10 gives 1.
        containerType = elementId == kMsgPain001 ? 0 : elementId == kMsgPain002 ? 2 : 1;
    }
    // The type is known now, so the pre-parse stops without pushing a child grammar.
    if (preParseMode) {
        walk.continueFlag = false;
        return;
    }
    walk.pushGrammar(kMessageGrammar);
}

} // namespace Paymorph
