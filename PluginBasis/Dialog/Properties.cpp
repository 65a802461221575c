/*
 * Stores named texts in a map for lookup, with a separate list for their order, and fills them
 * from XML. In parseProperties() the parser drives the content handler, which works with the
 * element handler that collects the entries.
 */
#include "Dialog/Properties.h"

#include "Dialog/PropertiesXmlHandler.h"
#include "Dialog/XmlParserContentHandler.h"
#include "Signing/XmlParser.h"

namespace ZeroradaRudazazUdozar {

void Properties::set(const std::string& name, const std::string& text)
{
    auto [it, inserted] = texts_.insert_or_assign(name, text);
    if (inserted) {
        // Only a new name is appended, so the list and the map hold the same names.
        names_.push_back(name);
    }
}

Optional<std::string> Properties::get(const std::string& name) const
{
    const auto it = texts_.find(name);
    if (it == texts_.end()) {
        return std::nullopt;
    }
    return it->second;
}

SecurityApi::HeapObjectPtr<Properties> parseProperties(const Paymorph::PaymorphString& document)
{
    auto elementHandler = SecurityApi::makeHeapObject<PropertiesXmlHandler>();
    auto contentHandler = SecurityApi::makeHeapObject<XmlParserContentHandler>(elementHandler);
    auto parser = XmlParser::create();
    parser->setDocument(document);
    parser->parse(*contentHandler);
    return elementHandler->getProperties();
}

} // namespace ZeroradaRudazazUdozar
