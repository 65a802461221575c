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
