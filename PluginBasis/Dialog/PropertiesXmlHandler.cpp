#include "Dialog/PropertiesXmlHandler.h"

#include "Signing/XmlStringUtils.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

namespace ZeroradaRudazazUdozar {

using Paymorph::GrammarRow;

namespace {

enum : int32_t {
    kPropertiesRule = 2,
    kCommentRule = 3,
    kEntryRule = 4,
};

// The document element, exactly once.
constexpr GrammarRow kDocument[] = {
    {Paymorph::Complex, 1, 1, "properties", kPropertiesRule},
    {Paymorph::EndOfList, 0, 0, nullptr, 0},
};

// Inside it: at most one comment, then any number of entries.
constexpr GrammarRow kPropertiesChildren[] = {
    {Paymorph::TextWithAttributes, 0, 1, "comment", kCommentRule},
    {Paymorph::TextWithAttributes, 0, -1, "entry", kEntryRule},
    {Paymorph::EndOfList, 0, 0, nullptr, 0},
};

} // namespace

PropertiesXmlHandler::PropertiesXmlHandler()
    : properties_(SecurityApi::makeHeapObject<Properties>())
{
}

const GrammarRow* PropertiesXmlHandler::getRootGrammar() const
{
    return kDocument;
}

void PropertiesXmlHandler::handleElement(int32_t callbackId, XmlStructuredHandler& walk,
                                         Paymorph::SaxElement& element)
{
    switch (callbackId) {
    case kPropertiesRule:
        walk.pushGrammar(kPropertiesChildren);
        break;
    case kEntryRule:
        if (pendingKey_.empty()) {
            // The start of an entry: read its key. At the end there are no
            // attributes, so an entry without a key stores nothing.
            const xercesc::Attributes* attributes = element.getAttributes();
            if (attributes == nullptr) {
                break;
            }
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
                if (xercesc::XMLString::equals(attributes->getLocalName(i), u"key")) {
                    pendingKey_ = XmlStringUtils::toIso88591(attributes->getValue(i)).view();
                    break;
                }
            }
        } else {
            properties_->set(pendingKey_, std::string(walk.getText().view()));
            pendingKey_.clear();
        }
        break;
    default: // the comment and its text are not kept
        break;
    }
}

} // namespace ZeroradaRudazazUdozar
