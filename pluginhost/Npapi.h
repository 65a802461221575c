/*
 * Sets out a binary contract between two separately built programs: number codes first, then the
 * shared records, then the function types and the two tables made of them. The browser calls the
 * plug-in through NPPluginFuncs, the plug-in calls back through NPNetscapeFuncs, and most calls in
 * both directions carry the NPP handle that names the instance. The order and width of the members
 * are the contract, so a field that is inserted, moved or retyped shifts what follows it.
 */
#pragma once

// The NPAPI plug-in interface as the Netscape-family browsers publish it,
// declared once for the plug-in libraries and for the test browser: the
// records the browser and the plug-in hand each other and the two function
// tables. The layouts are those of the published interface on a 64-bit
// Unix; the assertions below keep them so.

#include <cstddef>
#include <cstdint>

extern "C" {

using NPError = int16_t;
using NPReason = int16_t;
using NPBool = unsigned char;
using NPMIMEType = char*;

// Result codes.
inline constexpr NPError NPERR_NO_ERROR = 0;
// The codes cross the boundary as bare 16-bit numbers, so a value must not be renumbered or
// reused.
inline constexpr NPError NPERR_GENERIC_ERROR = 1;
inline constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
inline constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
inline constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
inline constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
inline constexpr NPError NPERR_INVALID_PLUGIN_ERROR = 6;
inline constexpr NPError NPERR_INVALID_PLUGIN_DIR_ERROR = 7;
inline constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;
inline constexpr NPError NPERR_INVALID_PARAM = 9;

// What NP_GetValue and NPP_GetValue are asked for.
using NPPVariable = int;
// The number decides what the value pointer has to point to: for these two, NP_GetValue writes a
// const char* through it.
inline constexpr NPPVariable NPPVpluginNameString = 1;
inline constexpr NPPVariable NPPVpluginDescriptionString = 2;

// Why a request ended, as NPP_URLNotify and NPP_DestroyStream hear it.
inline constexpr NPReason NPRES_DONE = 0;
// NPReason and NPError are the same integer type, so the compiler does not notice a mix-up: this
// value and NPERR_GENERIC_ERROR are both 1.
inline constexpr NPReason NPRES_NETWORK_ERR = 1;
inline constexpr NPReason NPRES_USER_BREAK = 2;

// Instance modes of NPP_New and print modes of NPPrint.
inline constexpr uint16_t NP_EMBED = 1;
// NPP_Print compares the mode of an NPPrint with this to know which member of its union counts.
inline constexpr uint16_t NP_FULL = 2;

// Stream types of NPP_NewStream.
inline constexpr uint16_t NP_NORMAL = 1;

// The browser's handle of one plug-in instance: pdata is the plug-in's,
// ndata the browser's.
struct NPP_t {
    // NPP_New stores the NetscapePlugin here and NPP_Destroy sets it back to null; in between, the
    // handlers find their object through it.
    void* pdata;
    void* ndata;
};
using NPP = NPP_t*;

// The pointer needs an address divisible by 8, so four bytes of padding follow len: buf sits at 8
// and the record takes 16 bytes.
struct NPSavedData {
    int32_t len;
    void* buf;
};

// Holds edges, not a position and a size, and the vertical edge comes first; an initializer
// written left before top would swap the axes. A width is right minus left.
struct NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
};

// The second enumerator follows the first and is therefore 2; 0 is no window type.
enum NPWindowType { NPWindowTypeWindow = 1, NPWindowTypeDrawable };

// The window the browser gives an instance; `window` is a handle of the
// process's window system.
struct NPWindow {
    void* window;
    // The position is signed and the size unsigned, so a sum or comparison of the two needs a cast
    // to stay correct for negative positions.
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    // Fills bytes 24 to 31 exactly, so that ws_info follows at 32 without padding.
    NPRect clipRect;
    void* ws_info;
    NPWindowType type;
};

struct NPStream {
    // As in NPP_t, pdata belongs to the plug-in and ndata to the browser, here for one stream.
    void* pdata;
    void* ndata;
    const char* url;
    // The two 32-bit fields share bytes 24 to 31; widening either one would push notifyData away
    // from 32.
    uint32_t end;
    uint32_t lastmodified;
    // Carries the value given with the request that opened the stream, which lets the plug-in
    // match the two.
    void* notifyData;
    const char* headers;
};

// The two flags take bytes 0 and 1, then six bytes of padding bring the pointer to 8.
struct NPFullPrint {
    // An answer from the plug-in to the browser: NPP_Print writes 0 here to leave the printing to
    // the browser.
    NPBool pluginPrinted;
    NPBool printOne;
    void* platformPrint;
};

struct NPEmbedPrint {
    // Held by value, not by pointer: 48 bytes of window and an 8-byte pointer make the 56 bytes
    // asserted below.
    NPWindow window;
    void* platformPrint;
};

struct NPPrint {
    // Selects the valid union member: fullPrint for NP_FULL, embedPrint for NP_EMBED. Check it
    // before touching the union.
    uint16_t mode;
    // As large as its larger member, 56 bytes, and aligned to 8; after the two-byte mode it
    // therefore starts at 8 and ends at 64.
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
};

// The plug-in's handlers.
using NPP_NewProcPtr = NPError (*)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                                   char* argn[], char* argv[], NPSavedData* saved);
using NPP_DestroyProcPtr = NPError (*)(NPP instance, NPSavedData** save);
using NPP_SetWindowProcPtr = NPError (*)(NPP instance, NPWindow* window);
using NPP_NewStreamProcPtr = NPError (*)(NPP instance, NPMIMEType type, NPStream* stream,
                                         NPBool seekable, uint16_t* stype);
using NPP_DestroyStreamProcPtr = NPError (*)(NPP instance, NPStream* stream, NPReason reason);
using NPP_StreamAsFileProcPtr = void (*)(NPP instance, NPStream* stream, const char* fname);
using NPP_WriteReadyProcPtr = int32_t (*)(NPP instance, NPStream* stream);
using NPP_WriteProcPtr = int32_t (*)(NPP instance, NPStream* stream, int32_t offset, int32_t len,
                                     void* buffer);
using NPP_PrintProcPtr = void (*)(NPP instance, NPPrint* platformPrint);
using NPP_HandleEventProcPtr = int16_t (*)(NPP instance, void* event);
using NPP_URLNotifyProcPtr = void (*)(NPP instance, const char* url, NPReason reason,
                                      void* notifyData);
using NPP_GetValueProcPtr = NPError (*)(NPP instance, int variable, void* value);
using NPP_SetValueProcPtr = NPError (*)(NPP instance, int variable, void* value);
using NPP_GotFocusPtr = NPBool (*)(NPP instance, int direction);
using NPP_LostFocusPtr = void (*)(NPP instance);
using NPP_URLRedirectNotifyPtr = void (*)(NPP instance, const char* url, int32_t status,
                                          void* notifyData);
using NPP_ClearSiteDataPtr = NPError (*)(const char* site, uint64_t flags, uint64_t maxAge);
using NPP_GetSitesWithDataPtr = char** (*)();
using NPP_DidCompositePtr = void (*)(NPP instance);

// The browser provides the memory and the plug-in writes its handlers into it. Two 16-bit fields
// and four bytes of padding come before 20 pointers, so the entry with index n, counted from 0,
// lies at 8 + 8n: write has index 7 and lies at 64. The whole takes 8 + 160 = 168 bytes.
struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    // A data pointer among function pointers. Its slot has to stay even when it is null, or
    // getvalue would move from 104 to 96.
    void* javaClass;
    NPP_GetValueProcPtr getvalue;
    NPP_SetValueProcPtr setvalue;
    NPP_GotFocusPtr gotfocus;
    NPP_LostFocusPtr lostfocus;
    NPP_URLRedirectNotifyPtr urlredirectnotify;
    NPP_ClearSiteDataPtr clearsitedata;
    NPP_GetSitesWithDataPtr getsiteswithdata;
    NPP_DidCompositePtr didComposite;
};

// The browser's services, up to the ones the plug-ins use and their
// neighbours; a browser fills the table as far as its size field says.
using NPN_GetURLProcPtr = NPError (*)(NPP instance, const char* url, const char* window);
using NPN_PostURLProcPtr = NPError (*)(NPP instance, const char* url, const char* window,
                                       uint32_t len, const char* buf, NPBool file);
using NPN_RequestReadProcPtr = NPError (*)(NPStream* stream, void* rangeList);
using NPN_NewStreamProcPtr = NPError (*)(NPP instance, NPMIMEType type, const char* window,
                                         NPStream** stream);
using NPN_WriteProcPtr = int32_t (*)(NPP instance, NPStream* stream, int32_t len, void* buffer);
using NPN_DestroyStreamProcPtr = NPError (*)(NPP instance, NPStream* stream, NPReason reason);
using NPN_StatusProcPtr = void (*)(NPP instance, const char* message);
using NPN_UserAgentProcPtr = const char* (*)(NPP instance);
using NPN_MemAllocProcPtr = void* (*)(uint32_t size);
using NPN_MemFreeProcPtr = void (*)(void* ptr);
using NPN_MemFlushProcPtr = uint32_t (*)(uint32_t size);
using NPN_ReloadPluginsProcPtr = void (*)(NPBool reloadPages);
using NPN_GetJavaEnvProcPtr = void* (*)();
using NPN_GetJavaPeerProcPtr = void* (*)(NPP instance);
using NPN_GetURLNotifyProcPtr = NPError (*)(NPP instance, const char* url, const char* target,
                                            void* notifyData);
using NPN_PostURLNotifyProcPtr = NPError (*)(NPP instance, const char* url, const char* target,
                                             uint32_t len, const char* buf, NPBool file,
                                             void* notifyData);
using NPN_GetValueProcPtr = NPError (*)(NPP instance, int variable, void* value);
using NPN_SetValueProcPtr = NPError (*)(NPP instance, int variable, void* value);
using NPN_InvalidateRectProcPtr = void (*)(NPP instance, NPRect* rect);
using NPN_InvalidateRegionProcPtr = void (*)(NPP instance, void* region);
using NPN_ForceRedrawProcPtr = void (*)(NPP instance);

// Built like NPPluginFuncs, with 21 pointers after the first 8 bytes, 176 in all.
struct NPNetscapeFuncs {
    // Counts the bytes the browser filled. An entry may be read only if it ends within them:
    // geturlnotify starts at 120 and needs a size of at least 128.
    uint16_t size;
    // Major version in the high byte, minor version in the low byte.
    uint16_t version;
    NPN_GetURLProcPtr geturl;
    NPN_PostURLProcPtr posturl;
    NPN_RequestReadProcPtr requestread;
    NPN_NewStreamProcPtr newstream;
    NPN_WriteProcPtr write;
    NPN_DestroyStreamProcPtr destroystream;
    NPN_StatusProcPtr status;
    NPN_UserAgentProcPtr uagent;
    NPN_MemAllocProcPtr memalloc;
    NPN_MemFreeProcPtr memfree;
    NPN_MemFlushProcPtr memflush;
    NPN_ReloadPluginsProcPtr reloadplugins;
    NPN_GetJavaEnvProcPtr getJavaEnv;
    NPN_GetJavaPeerProcPtr getJavaPeer;
    // This entry and the next differ from geturl and posturl by the notifyData argument, which the
    // browser hands back to the plug-in's urlnotify when the request ends.
    NPN_GetURLNotifyProcPtr geturlnotify;
    NPN_PostURLNotifyProcPtr posturlnotify;
    NPN_GetValueProcPtr getvalue;
    NPN_SetValueProcPtr setvalue;
    NPN_InvalidateRectProcPtr invalidaterect;
    NPN_InvalidateRegionProcPtr invalidateregion;
    NPN_ForceRedrawProcPtr forceredraw;
};

} // extern "C"

// The browser versions that bring URL notifications.
inline constexpr int kNpVersionHasNotification = 9;

// Comes first so that a 32-bit build stops with this message, besides the bare offset failures
// below.
static_assert(sizeof(void*) == 8, "the layouts below are those of a 64-bit process");
static_assert(sizeof(NPP_t) == 16);
static_assert(sizeof(NPSavedData) == 16 && offsetof(NPSavedData, buf) == 8);
static_assert(sizeof(NPRect) == 8);
static_assert(offsetof(NPWindow, x) == 8 && offsetof(NPWindow, width) == 16 &&
              offsetof(NPWindow, height) == 20 && offsetof(NPWindow, clipRect) == 24 &&
              offsetof(NPWindow, ws_info) == 32 && offsetof(NPWindow, type) == 40 &&
              sizeof(NPWindow) == 48);
static_assert(offsetof(NPStream, url) == 16 && offsetof(NPStream, end) == 24 &&
              offsetof(NPStream, lastmodified) == 28 && offsetof(NPStream, notifyData) == 32 &&
              offsetof(NPStream, headers) == 40 && sizeof(NPStream) == 48);
static_assert(offsetof(NPFullPrint, printOne) == 1 && offsetof(NPFullPrint, platformPrint) == 8 &&
              sizeof(NPFullPrint) == 16);
static_assert(sizeof(NPEmbedPrint) == 56);
static_assert(offsetof(NPPrint, print) == 8 && sizeof(NPPrint) == 64);
// Only chosen offsets are checked. Swapping two neighbouring pointers between them, such as
// gotfocus and lostfocus, changes no checked number, so their order has to be kept by hand.
static_assert(offsetof(NPPluginFuncs, version) == 2 && offsetof(NPPluginFuncs, newp) == 8 &&
              offsetof(NPPluginFuncs, write) == 64 && offsetof(NPPluginFuncs, print) == 72 &&
              offsetof(NPPluginFuncs, event) == 80 && offsetof(NPPluginFuncs, urlnotify) == 88 &&
              offsetof(NPPluginFuncs, javaClass) == 96 &&
              offsetof(NPPluginFuncs, getvalue) == 104 && sizeof(NPPluginFuncs) == 168);
// The entries called through NpapiBrowser are among the pinned ones: uagent, geturlnotify and
// posturlnotify.
static_assert(offsetof(NPNetscapeFuncs, geturl) == 8 && offsetof(NPNetscapeFuncs, uagent) == 64 &&
              offsetof(NPNetscapeFuncs, geturlnotify) == 120 &&
              offsetof(NPNetscapeFuncs, posturlnotify) == 128 &&
              offsetof(NPNetscapeFuncs, forceredraw) == 168 && sizeof(NPNetscapeFuncs) == 176);
