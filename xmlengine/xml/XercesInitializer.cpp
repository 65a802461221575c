#include "xml/XercesInitializer.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <mutex>

namespace Paymorph {

void XercesInitializer::ensureInitialized()
{
    // Xerces itself is never terminated, because readers of other threads
    // may still be alive when the process ends.
    static std::once_flag once;
    std::call_once(once, [] { xercesc::XMLPlatformUtils::Initialize("en_US"); });
}

} // namespace Paymorph
