/*
 * Turns the browser's C calls into calls on NetscapePlugin objects. The NP_ functions exchange the
 * two tables, and through the plug-in's table the browser then reaches the NPP_ handlers. NPP_New
 * creates the object, registers it and stores it in the handle's pdata; the handlers that need it
 * fetch it from there, and NPP_Destroy takes it out of both places. Exceptions become error codes
 * or are swallowed on the way back.
 */
#include "NpapiEntryPoints.h"

#include "NetscapePlugin.h"
#include "NetscapePluginRegistry.h"
#include "NpapiBrowser.h"
#include "NpapiMimeDescription.h"

#include <new>

using ZeroradaRudazazUdozar::NetscapePlugin;
using ZeroradaRudazazUdozar::NetscapePluginRegistry;
namespace NpapiBrowser = ZeroradaRudazazUdozar::NpapiBrowser;

// No exception leaves a handler: the browser above is C.

namespace {

// The version of the handler table the plug-in fills.
constexpr uint16_t kPluginFuncsVersion = 19;
// The writer accepts any amount.
constexpr int32_t kWriteReadyAll = 0x0FFFFFFF;

// Null for a null handle as well as for one without an object, as after a failed NPP_New or after
// NPP_Destroy, so callers have to test the result.
NetscapePlugin* pluginOf(NPP instance)
{
    return instance == nullptr ? nullptr : static_cast<NetscapePlugin*>(instance->pdata);
}

// The request is recognised by notifyData alone; the URL is not passed on. Having no return value,
// the handler cannot report a failure.
void NPP_URLNotify(NPP instance, const char* /*url*/, NPReason reason, void* notifyData)
{
    try {
        if (NetscapePlugin* plugin = pluginOf(instance)) {
            plugin->urlNotify(reason, notifyData);
        }
    } catch (...) {
    }
}

// Once both tables are there, a browser that notifies gets the handler,
// whichever of the two entry points came first.
void enterUrlNotify()
{
    // When NP_GetEntryPoints came first, NP_Initialize writes through this stored pointer later
    // on, so the browser's memory for the table must still be there.
    NPPluginFuncs* pluginFuncs = NpapiBrowser::getPluginFuncs();
    if (pluginFuncs != nullptr && NpapiBrowser::hasNotifications()) {
        pluginFuncs->urlnotify = &NPP_URLNotify;
        pluginFuncs->javaClass = nullptr;
    }
}

NPError NPP_New(NPMIMEType /*pluginType*/, NPP instance, uint16_t /*mode*/, int16_t argc,
                char* argn[], char* argv[], NPSavedData* /*saved*/)
{
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    NetscapePlugin* plugin = nullptr;
    try {
        // If the constructor throws, new gives the memory back itself, and nothing is registered
        // yet that would have to be undone.
        plugin = new NetscapePlugin(instance);
    } catch (...) {
        return NPERR_OUT_OF_MEMORY_ERROR;
    }
    try {
        NetscapePluginRegistry::instance().add(plugin);
    } catch (...) {
        // A failed add leaves the registry without the instance, so the reference it would have
        // taken over is dropped here.
        plugin->dropReference();
        return NPERR_OUT_OF_MEMORY_ERROR;
    }
    instance->pdata = plugin;
    NPError result = NPERR_NO_ERROR;
    try {
        plugin->copyAttributes(argc, argn, argv);
    } catch (const std::bad_alloc&) {
        result = NPERR_OUT_OF_MEMORY_ERROR;
    } catch (...) {
        result = NPERR_GENERIC_ERROR;
    }
    if (result != NPERR_NO_ERROR) {
        // The browser forgets an instance whose creation failed and never
        // destroys it: neither does it stay registered.
        instance->pdata = nullptr;
        try {
            // The registry owns the instance by now. Dropping the reference directly would leave
            // its pointer in the list; remove takes it out, runs performExit and drops the
            // reference.
            NetscapePluginRegistry::instance().remove(plugin);
        } catch (...) {
        }
    }
    return result;
}

NPError NPP_Destroy(NPP instance, NPSavedData** /*save*/)
{
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    // A handle without an object still succeeds, so a second call on the same handle changes
    // nothing.
    if (NetscapePlugin* plugin = pluginOf(instance)) {
        try {
            NetscapePluginRegistry::instance().remove(plugin);
        } catch (...) {
        }
        // Cleared even if the teardown threw, so that later calls on the handle find no object.
        instance->pdata = nullptr;
    }
    return NPERR_NO_ERROR;
}

// Unlike the stream handlers, this one also refuses a valid handle that has no object. The window
// is handed on as it came, null included.
NPError NPP_SetWindow(NPP instance, NPWindow* window)
{
    NetscapePlugin* plugin = pluginOf(instance);
    if (plugin == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    try {
        return plugin->setWindow(window);
    } catch (const std::bad_alloc&) {
        return NPERR_OUT_OF_MEMORY_ERROR;
    } catch (...) {
        return NPERR_GENERIC_ERROR;
    }
}

// A handle without an object accepts the stream and ignores it. The stype value stays as the
// browser set it, so no other way of delivery is asked for.
NPError NPP_NewStream(NPP instance, NPMIMEType /*type*/, NPStream* stream, NPBool /*seekable*/,
                      uint16_t* /*stype*/)
{
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    try {
        if (NetscapePlugin* plugin = pluginOf(instance)) {
            plugin->newStream(stream);
        }
    } catch (...) {
        return NPERR_GENERIC_ERROR;
    }
    return NPERR_NO_ERROR;
}

// The answer does not depend on the stream: up to 268435455 bytes may come with one NPP_Write.
int32_t NPP_WriteReady(NPP /*instance*/, NPStream* /*stream*/)
{
    return kWriteReadyAll;
}

int32_t NPP_Write(NPP instance, NPStream* stream, int32_t /*offset*/, int32_t len, void* buffer)
{
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    try {
        if (NetscapePlugin* plugin = pluginOf(instance)) {
            plugin->write(stream, static_cast<const char*>(buffer), len);
        }
    } catch (...) {
        // Less than offered: the browser ends the stream.
        return -1;
    }
    // The full length counts as consumed even when there is no object and the data was dropped, so
    // the browser goes on with the stream.
    return len;
}

// Nothing is kept per stream here, so there is nothing to release; the plug-in hears of the end of
// a request through NPP_URLNotify.
NPError NPP_DestroyStream(NPP instance, NPStream* /*stream*/, NPReason /*reason*/)
{
    if (instance == nullptr) {
        return NPERR_INVALID_INSTANCE_ERROR;
    }
    return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP /*instance*/, NPStream* /*stream*/, const char* /*fname*/) {}

void NPP_Print(NPP instance, NPPrint* platformPrint)
{
    if (instance == nullptr || platformPrint == nullptr) {
        return;
    }
    // Only in this mode is fullPrint the valid union member; for an embedded print nothing is
    // written.
    if (platformPrint->mode == NP_FULL) {
        // The browser prints the page itself.
        platformPrint->print.fullPrint.pluginPrinted = 0;
    }
}

// Leaves urlnotify to enterUrlNotify, because that entry depends on the browser's version, which
// may not be known yet.
void fillPluginFuncs(NPPluginFuncs* pluginFuncs)
{
    pluginFuncs->version = kPluginFuncsVersion;
    pluginFuncs->newp = &NPP_New;
    pluginFuncs->destroy = &NPP_Destroy;
    pluginFuncs->setwindow = &NPP_SetWindow;
    pluginFuncs->newstream = &NPP_NewStream;
    pluginFuncs->destroystream = &NPP_DestroyStream;
    pluginFuncs->asfile = &NPP_StreamAsFile;
    pluginFuncs->writeready = &NPP_WriteReady;
    pluginFuncs->write = &NPP_Write;
    pluginFuncs->print = &NPP_Print;
    // Null tells the browser that the plug-in takes no events.
    pluginFuncs->event = nullptr;
    NpapiBrowser::setPluginFuncs(pluginFuncs);
}

} // namespace

NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs)
{
    if (pluginFuncs == nullptr) {
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    fillPluginFuncs(pluginFuncs);
    enterUrlNotify();
    return NPERR_NO_ERROR;
}

NPError NP_Initialize(NPNetscapeFuncs* browserFuncs, NPPluginFuncs* pluginFuncs)
{
    if (browserFuncs == nullptr) {
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    if (pluginFuncs != nullptr) {
        fillPluginFuncs(pluginFuncs);
    }
    NpapiBrowser::setBrowserFuncs(browserFuncs);
    // The high byte is the major version: 0x001B passes, while 0x0100 is refused before the
    // notification handler is entered.
    if ((browserFuncs->version >> 8) != 0) {
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    }
    enterUrlNotify();
    return NPERR_NO_ERROR;
}

NPError NP_Shutdown()
{
    // From here on the request wrappers answer NPERR_INCOMPATIBLE_VERSION_ERROR and userAgent an
    // empty text. The plug-in's own table stays set.
    NpapiBrowser::setBrowserFuncs(nullptr);
    return NPERR_NO_ERROR;
}

const char* NP_GetMIMEDescription()
{
    return ZeroradaRudazazUdozar::npapiMimeDescription();
}

// The value must point to a const char*, which is written only on success. The browser receives a
// pointer, not a copy, and must not free it.
NPError NP_GetValue(void* /*future*/, NPPVariable variable, void* value)
{
    if (value == nullptr) {
        return NPERR_INVALID_PARAM;
    }
    const char* text = nullptr;
    if (variable == NPPVpluginNameString) {
        text = ZeroradaRudazazUdozar::npapiPluginName();
    } else if (variable == NPPVpluginDescriptionString) {
        text = ZeroradaRudazazUdozar::npapiPluginDescription();
    } else {
        return NPERR_INVALID_PARAM;
    }
    *static_cast<const char**>(value) = text;
    return NPERR_NO_ERROR;
}
