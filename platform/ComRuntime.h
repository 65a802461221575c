#pragma once

#include "platform/ComBase.h"

#include <cstddef>
#include <string>

// The COM stand-in's runtime: apartments, the task allocator, movable global
// blocks and the creation of objects by class id from in-process servers
// registered in the settings store.
//
// Classes are registered as on Windows, under
// "Software\Classes\CLSID\{clsid}\InprocServer32" (default value: the
// library's absolute path); the current user's registration is looked up
// first, then the machine's. The library is loaded once and stays loaded
// until coFreeUnusedLibraries finds that it can be unloaded.
namespace Com {

// The calling thread's apartment: S_OK for the first call, S_FALSE for each
// further one; every successful call needs its coUninitialize.
HRESULT coInitialize();
void coUninitialize();
bool isApartmentThread();

HRESULT coGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT coCreateInstance(REFCLSID clsid, IUnknown* outer, REFIID riid, void** object);
// Unloads loaded servers whose DllCanUnloadNow answers S_OK.
void coFreeUnusedLibraries();
// The library registered for the class; empty when there is none.
std::string inprocServerPath(REFCLSID clsid);

// The process's task allocator (CoGetMalloc with MEMCTX_TASK, 1).
HRESULT coGetMalloc(uint32_t context, IMalloc** malloc);
void* coTaskMemAlloc(size_t size);
void* coTaskMemRealloc(void* block, size_t size);
void coTaskMemFree(void* block);
// A task-allocated, NUL-terminated copy of the text (null without memory).
LPOLESTR coTaskMemString(std::u16string_view text);

// Global memory blocks (HGLOBAL).
using HGLOBAL = void*;
inline constexpr uint32_t GMEM_FIXED = 0x0000;
inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
HGLOBAL globalAlloc(uint32_t flags, size_t size);
void* globalLock(HGLOBAL block);
// False once the block is no longer locked.
bool globalUnlock(HGLOBAL block);
size_t globalSize(HGLOBAL block);
// Null on success, the block when it was not one.
HGLOBAL globalFree(HGLOBAL block);

} // namespace Com
