#include "NpapiEntryPoints.h"

// No plug-in instance can be created yet: every entry point refuses, so a
// browser that loads the library does not go on to use it.

NPError NP_GetEntryPoints(NPPluginFuncs* /*pluginFuncs*/)
{
    return kNpErrGenericError;
}

NPError NP_Initialize(NPNetscapeFuncs* /*browserFuncs*/)
{
    return kNpErrGenericError;
}

NPError NP_Shutdown()
{
    return kNpErrGenericError;
}
