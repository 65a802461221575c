#include "xml/XercesXmlEngine.h"

// What the program finds in the module by name.
extern "C" Paymorph::XmlEngine* zsXmlEngineModuleEntry()
{
    return &Paymorph::XercesXmlEngine::instance();
}
