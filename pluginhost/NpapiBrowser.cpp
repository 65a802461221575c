/*
 * Keeps the two function tables and wraps the browser calls the plug-in makes. The tables are
 * borrowed, neither copied nor freed, so they must stay valid until the setter replaces them. A
 * wrapper checks that an entry lies within the filled part of the table and is not null before it
 * calls it.
 */
#include "NpapiBrowser.h"

namespace ZeroradaRudazazUdozar::NpapiBrowser {

namespace {

// Process-wide as the interface makes them: one browser loads the library
// and hands over its table once.
NPNetscapeFuncs* gBrowserFuncs = nullptr;
NPPluginFuncs* gPluginFuncs = nullptr;

// The end is the offset just past the wanted entry: uagent lies at 64, so a table of size 64 fails
// and one of 72 passes.
bool holds(const NPNetscapeFuncs* funcs, size_t end)
{
    return funcs != nullptr && funcs->size >= end;
}

} // namespace

void setBrowserFuncs(NPNetscapeFuncs* browserFuncs)
{
    gBrowserFuncs = browserFuncs;
}

NPNetscapeFuncs* getBrowserFuncs()
{
    return gBrowserFuncs;
}

void setPluginFuncs(NPPluginFuncs* pluginFuncs)
{
    gPluginFuncs = pluginFuncs;
}

NPPluginFuncs* getPluginFuncs()
{
    return gPluginFuncs;
}

int minorVersion()
{
    // Keeps the low byte: 0x0013 gives 19.
    return gBrowserFuncs == nullptr ? 0 : gBrowserFuncs->version & 0xFF;
}

bool hasNotifications()
{
    // A browser of another major version was refused by NP_Initialize.
    return gBrowserFuncs != nullptr && (gBrowserFuncs->version >> 8) == 0 &&
           minorVersion() >= kNpVersionHasNotification;
}

NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData)
{
    // The order matters: the entry may be read only after the size shows that the browser filled
    // it.
    if (!hasNotifications() ||
        !holds(gBrowserFuncs, offsetof(NPNetscapeFuncs, geturlnotify) + sizeof(void*)) ||
        gBrowserFuncs->geturlnotify == nullptr) {
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    }
    return gBrowserFuncs->geturlnotify(instance, url, target, notifyData);
}

NPError postUrlNotify(NPP instance, const char* url, const char* target, uint32_t length,
                      const char* buffer, NPBool file, void* notifyData)
{
    if (!hasNotifications() ||
        !holds(gBrowserFuncs, offsetof(NPNetscapeFuncs, posturlnotify) + sizeof(void*)) ||
        gBrowserFuncs->posturlnotify == nullptr) {
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    }
    return gBrowserFuncs->posturlnotify(instance, url, target, length, buffer, file, notifyData);
}

std::string userAgent(NPP instance)
{
    if (!holds(gBrowserFuncs, offsetof(NPNetscapeFuncs, uagent) + sizeof(void*)) ||
        gBrowserFuncs->uagent == nullptr) {
        return {};
    }
    // The text is copied, so the result does not depend on how long the browser keeps its own.
    const char* agent = gBrowserFuncs->uagent(instance);
    return agent == nullptr ? std::string() : std::string(agent);
}

} // namespace ZeroradaRudazazUdozar::NpapiBrowser
