/*
 * Answers the reader's entity requests by looking up the namespace in the schema source and
 * wrapping the text found.
 */
#include "xml/XercesSchemaResolver.h"

#include "xml/StringMemoryInputSource.h"

#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <memory>

namespace Paymorph {

xercesc::InputSource*
XercesSchemaResolver::resolveEntity(xercesc::XMLResourceIdentifier* identifier)
{
    if (identifier == nullptr || source_ == nullptr) {
        return nullptr;
    }
    // A null namespace is looked up as the empty one, so a schema without a target namespace can
    // be found too.
    const XMLCh* nameSpace = identifier->getNameSpace();
    std::string_view text;
    if (!source_->findSchema(
            nameSpace != nullptr ? std::u16string_view(nameSpace) : std::u16string_view(), text)) {
        return nullptr;
    }
    // The reader takes ownership of the source.
    return std::make_unique<StringMemoryInputSource>(text, identifier->getSystemId()).release();
}

} // namespace Paymorph
