/*
 * Answers the reader's requests for a schema by namespace from two parallel lists, one of
 * namespaces and one of embedded file names, which start empty and so must be set before a lookup
 * can succeed.
 */
#include "xml/XmlSchemaResolver.h"

#include "base/ParameterException.h"
#include "xml/EmbeddedSchemas.h"
#include "xml/XmlConversions.h"

#include <optional>
#include <string>

namespace Paymorph {

void XmlSchemaResolver::setSupportedNamespaces(const PaymorphArray<PaymorphString>& namespaces,
                                               const PaymorphArray<PaymorphString>& fileNames)
{
    namespaces_.clear();
    fileNames_.clear();
    // The old entries are already gone at this point, so after the throw findSchema returns false
    // until matching lists are set.
    if (namespaces.getCount() != fileNames.getCount()) {
        throw ParameterException("Unexpected error in: XmlSchemaResolver::setSupportedNamespaces");
    }
    for (int32_t i = 0; i < namespaces.getCount(); ++i) {
        namespaces_.add(namespaces[i]);
        fileNames_.add(fileNames[i]);
    }
}

bool XmlSchemaResolver::findSchema(std::u16string_view nameSpace, std::string_view& text)
{
    const std::u16string terminated(nameSpace);
    const PaymorphString name = toLatin1(terminated.c_str());
    for (int32_t i = 0; i < namespaces_.getCount(); ++i) {
        if (!namespaces_[i].equals(name)) {
            continue;
        }
        // The first entry for a namespace decides; a later duplicate is not tried, even when this
        // one names no file.
        if (fileNames_[i].isEmpty()) {
            return false;
        }
        const std::optional<std::string_view> found =
            EmbeddedSchemas::findText(fileNames_[i].view());
        if (!found || found->empty()) {
            return false;
        }
        text = *found;
        return true;
    }
    return false;
}

} // namespace Paymorph
