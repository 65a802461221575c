#pragma once

#include "Npapi.h"

// The functions a browser's NPAPI host calls by name in a plug-in library,
// and the only symbols the library exports. They answer with an NPAPI error
// code; the browser's and the plug-in's function tables are handed over
// through them. NP_GetMIMEDescription and NP_GetValue are how a Unix
// browser learns the MIME types, the name and the description, which a
// Windows browser reads from the version resource.
//
// Order of the calls: Windows NP_GetEntryPoints, then NP_Initialize; macOS
// NP_Initialize, then NP_GetEntryPoints; Linux only NP_Initialize, which
// fills the plug-in table handed to it as well. A null plug-in table leaves
// that to NP_GetEntryPoints.

#define ZS_NPAPI_EXPORT extern "C" __attribute__((visibility("default")))

ZS_NPAPI_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
ZS_NPAPI_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs);
ZS_NPAPI_EXPORT NPError NP_Shutdown();
ZS_NPAPI_EXPORT const char* NP_GetMIMEDescription();
// The plug-in's name or description as a text that lives as long as the
// library; 9 for another variable or a null value.
ZS_NPAPI_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);
