#pragma once

#include "Npapi.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The browser's services as the plug-in reaches them: through the table the
// browser handed to NP_Initialize, which NP_Shutdown takes away again. Every
// call checks that the table is there; browser thread only.
namespace NpapiBrowser {

// The table from NP_Initialize, or none.
void setBrowserFuncs(NPNetscapeFuncs* browserFuncs);
NPNetscapeFuncs* getBrowserFuncs();
// The plug-in's table from NP_GetEntryPoints, or none.
void setPluginFuncs(NPPluginFuncs* pluginFuncs);
NPPluginFuncs* getPluginFuncs();

// The minor version of the browser's table; 0 without one.
int minorVersion();
// Whether the browser notifies the end of requests: major version 0,
// minor version 9 on.
bool hasNotifications();

// 8 without calling the browser when it has no notifications (or no table).
NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);
NPError postUrlNotify(NPP instance, const char* url, const char* target, uint32_t length,
                      const char* buffer, NPBool file, void* notifyData);
// Empty without a table or an answer.
std::string userAgent(NPP instance);

} // namespace NpapiBrowser

} // namespace ZeroradaRudazazUdozar
