/*
 * Sets the encoding on the source itself, which Xerces ranks above the text's XML declaration.
 */
#include "xml/StringMemoryInputSource.h"

namespace Paymorph {

StringMemoryInputSource::StringMemoryInputSource(std::string_view text, const XMLCh* systemId)
    : MemoryInputSource(text, systemId)
{
    static const XMLCh kEncoding[] = u"ISO-8859-1";
    setEncoding(kEncoding);
}

} // namespace Paymorph
