#include "xml/XercesXmlEngine.h"

// Linked into a program or library, the engine serves it directly.
extern "C" Paymorph::XmlEngine* zsLinkedXmlEngine()
{
    return &Paymorph::XercesXmlEngine::instance();
}
