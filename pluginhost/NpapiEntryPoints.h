#pragma once

#include "Npapi.h"

// The functions a browser's NPAPI host calls by name in a plug-in library,
// and the only symbols the library exports. They answer with an NPAPI error
// code; the browser's and the plug-in's function tables are handed over
// through them. NP_GetMIMEDescription is how a Unix browser learns the
// MIME types, which a Windows browser reads from the version resource.

#define ZS_NPAPI_EXPORT extern "C" __attribute__((visibility("default")))

ZS_NPAPI_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
ZS_NPAPI_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs);
ZS_NPAPI_EXPORT NPError NP_Shutdown();
ZS_NPAPI_EXPORT const char* NP_GetMIMEDescription();
