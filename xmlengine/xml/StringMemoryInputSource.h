#pragma once

#include "xml/MemoryInputSource.h"

namespace Paymorph {

// A schema text as the entity resolver hands it to the reader: read as
// ISO-8859-1 whatever its XML declaration says.
class StringMemoryInputSource : public MemoryInputSource {
public:
    StringMemoryInputSource(std::string_view text, const XMLCh* systemId);
};

} // namespace Paymorph
