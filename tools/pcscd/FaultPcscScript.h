#pragma once

#include <cstdint>

// The script of the fault-injecting PC/SC library: every call goes to
// libpcsclite unless a fault below is set. The test loads the library by
// path itself (which keeps it and its script loaded), looks up
// "zsFaultPcscScript" and fills the record it returns.
struct ZsFaultPcscScript {
    // The second of the two reader-list calls fails as if a reader had been
    // attached in between.
    bool listChanged = false;
    // Non-zero: SCardBeginTransaction returns this code.
    uint32_t beginTransactionResult = 0;
    // Set: the feature request answers these bytes (and the PIN-properties
    // code of the list answers pinProperties).
    bool scriptFeatures = false;
    unsigned char features[64] = {};
    uint32_t featuresLength = 0;
    uint32_t pinPropertiesCode = 0;
    unsigned char pinProperties[8] = {};
    uint32_t pinPropertiesLength = 0;
};

extern "C" using ZsFaultPcscScriptFn = ZsFaultPcscScript * (*)();

// Arms the next SCardStatus (from any thread): it returns `result` without
// reaching pcscd, and with `hold` it first waits until released.
extern "C" using ZsFaultPcscFailNextStatusFn = void(*)(uint32_t result, bool hold);
// Waits up to `limitMs` until the armed SCardStatus is held; true when it
// is.
extern "C" using ZsFaultPcscAwaitHeldStatusFn = bool(*)(uint32_t limitMs);
// Lets the held SCardStatus return.
extern "C" using ZsFaultPcscReleaseStatusFn = void(*)();

// Every SCardDisconnect and SCardReleaseContext so far, and those of a
// handle or context that an earlier call had already closed.
struct ZsFaultPcscCloseCounts {
    uint32_t disconnects = 0;
    uint32_t releases = 0;
    uint32_t repeatedDisconnects = 0;
    uint32_t repeatedReleases = 0;
};
extern "C" using ZsFaultPcscCloseCountsFn = ZsFaultPcscCloseCounts(*)();
// Starts the counts afresh (the library may stay loaded between tests).
extern "C" using ZsFaultPcscResetCloseCountsFn = void(*)();

// Holds the next SCardDisconnect (from any thread) until released, and
// counts the SCardConnect calls that begin while a disconnect is held or
// still under way.
extern "C" using ZsFaultPcscHoldNextDisconnectFn = void(*)();
// Waits up to `limitMs` until the armed SCardDisconnect is held; true when
// it is.
extern "C" using ZsFaultPcscAwaitHeldDisconnectFn = bool(*)(uint32_t limitMs);
// Lets the held SCardDisconnect go on to pcscd.
extern "C" using ZsFaultPcscReleaseDisconnectFn = void(*)();
extern "C" using ZsFaultPcscConnectsBesideDisconnectFn = uint32_t(*)();
