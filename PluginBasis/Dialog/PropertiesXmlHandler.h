#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/Properties.h"
#include "Dialog/XmlParserContentHandler.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// Element rules of properties documents: the "key" attribute of an entry
// names the text, the entry's character data is the text.
class PropertiesXmlHandler : public XmlElementHandler {
public:
    PropertiesXmlHandler();

    const Paymorph::GrammarRow* getRootGrammar() const override;
    void handleElement(int32_t callbackId, XmlStructuredHandler& walk,
                       Paymorph::SaxElement& element) override;

    SecurityApi::HeapObjectPtr<Properties> getProperties() const { return properties_; }

private:
    std::string pendingKey_;
    SecurityApi::HeapObjectPtr<Properties> properties_;
};

} // namespace ZeroradaRudazazUdozar
