#pragma once

namespace Paymorph {

// Xerces-C initialised once for the process. Every user of Xerces in the
// program calls ensureInitialized() before it creates a reader: the first
// call initialises Xerces with the locale "en_US", concurrent first calls
// wait for it, later calls return at once. Xerces is never terminated, so
// readers may be created at any time until the process ends.
class XercesInitializer {
public:
    static void ensureInitialized();

    XercesInitializer() = delete;
};

} // namespace Paymorph
