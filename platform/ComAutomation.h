#pragma once

#include "platform/ComBase.h"

#include <cstddef>
#include <string>
#include <string_view>

// BSTR, VARIANT and SAFEARRAY of the COM stand-in, laid out as on 64-bit
// Windows so that either side of a call may allocate and the other free.
namespace Com {

// A BSTR points at the text; the 32-bit byte length lies before it and a NUL
// after it.
using BSTR = OLECHAR*;
BSTR sysAllocString(std::u16string_view text);
BSTR sysAllocStringLen(const OLECHAR* text, uint32_t length);
void sysFreeString(BSTR text);
uint32_t sysStringLen(BSTR text);
uint32_t sysStringByteLen(BSTR text);
std::u16string_view bstrView(BSTR text);

using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;

struct SAFEARRAYBOUND {
    uint32_t cElements = 0;
    int32_t lLbound = 0;
};

struct SAFEARRAY {
    uint16_t cDims = 0;
    uint16_t fFeatures = 0;
    uint32_t cbElements = 0;
    uint32_t cLocks = 0;
    void* pvData = nullptr;
    SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    uint16_t wReserved1 = 0;
    uint16_t wReserved2 = 0;
    uint16_t wReserved3 = 0;
    union {
        int64_t llVal;
        int32_t lVal;
        uint8_t bVal;
        int16_t boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        SAFEARRAY* parray;
        VARIANT* pvarVal;
        void* byref;
    };
    // A second pointer's room, as the Windows record has (BRECORD).
    void* recordInfo = nullptr;

    VARIANT() : llVal(0) {}
};

void variantInit(VARIANT* variant);
// Frees what the variant owns (BSTR, array, interface reference) and empties it.
HRESULT variantClear(VARIANT* variant);
HRESULT variantCopy(VARIANT* destination, const VARIANT* source);

// One-dimensional arrays of VT_UI1, VT_I4, VT_BSTR, VT_VARIANT or VT_UNKNOWN
// elements, zero-filled.
SAFEARRAY* safeArrayCreateVector(VARTYPE type, int32_t lowerBound, uint32_t count);
HRESULT safeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT safeArrayUnaccessData(SAFEARRAY* array);
HRESULT safeArrayGetLBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound);
HRESULT safeArrayGetUBound(SAFEARRAY* array, uint32_t dimension, int32_t* bound);
HRESULT safeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
// Frees the elements as their type needs; E_UNEXPECTED while locked.
HRESULT safeArrayDestroy(SAFEARRAY* array);

} // namespace Com
