#include "xml/XercesInitializer.h"

#include "base/PaymorphObjectPtr.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <mutex>

namespace Paymorph {

void XercesInitializer::ensureInitialized()
{
    // The holder lives until the process exits; Xerces itself is never
    // terminated, because readers of other threads may still be alive then.
    static PaymorphObjectPtr<XercesInitializer> holder;
    static std::once_flag once;
    std::call_once(once, [] {
        xercesc::XMLPlatformUtils::Initialize("en_US");
        holder = PaymorphObjectPtr<XercesInitializer>(new XercesInitializer());
    });
}

} // namespace Paymorph
