#pragma once

#include "base/HeapObject.h"

namespace Paymorph {

// Records that Xerces-C was initialised for this process. Every user of
// Xerces in the program (the SEPA library and the plug-in code's readers)
// calls ensureInitialized() before it creates a reader: the first call
// initialises Xerces with the locale "en_US", concurrent first calls wait for
// it, later calls return at once. Xerces is never terminated, so readers may
// be created at any time until the process ends.
class XercesInitializer : public HeapObject {
public:
    static void ensureInitialized();

private:
    XercesInitializer() = default;
};

} // namespace Paymorph
