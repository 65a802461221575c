#include "xml/XmlSchemaResolver.h"

#include "base/ParameterException.h"
#include "xml/EmbeddedSchemas.h"
#include "xml/StringMemoryInputSource.h"
#include "xml/XmlConversions.h"

#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <memory>

namespace Paymorph {

void XmlSchemaResolver::setSupportedNamespaces(const PaymorphArray<PaymorphString>& namespaces,
                                               const PaymorphArray<PaymorphString>& fileNames)
{
    namespaces_.clear();
    fileNames_.clear();
    if (namespaces.getCount() != fileNames.getCount()) {
        throw ParameterException("Unexpected error in: XmlSchemaResolver::setSupportedNamespaces");
    }
    for (int32_t i = 0; i < namespaces.getCount(); ++i) {
        namespaces_.add(namespaces[i]);
        fileNames_.add(fileNames[i]);
    }
}

xercesc::InputSource* XmlSchemaResolver::resolveEntity(xercesc::XMLResourceIdentifier* identifier)
{
    if (identifier == nullptr) {
        return nullptr;
    }
    const PaymorphString nameSpace = toLatin1(identifier->getNameSpace());
    for (int32_t i = 0; i < namespaces_.getCount(); ++i) {
        if (!namespaces_[i].equals(nameSpace)) {
            continue;
        }
        if (fileNames_[i].isEmpty()) {
            return nullptr;
        }
        const PaymorphString text = EmbeddedSchemas::find(fileNames_[i].view());
        if (text.isEmpty()) {
            return nullptr;
        }
        // The reader takes ownership of the source.
        return std::make_unique<StringMemoryInputSource>(text, identifier->getSystemId()).release();
    }
    return nullptr;
}

} // namespace Paymorph
