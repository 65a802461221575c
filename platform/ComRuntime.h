#pragma once

#include "platform/ComApartment.h"
#include "platform/ComBase.h"
#include "platform/ComMemory.h"

#include <cstddef>
#include <string>

// The COM stand-in's runtime: apartments, the task allocator and movable
// global blocks (both in platform/ComMemory.h, below the URL bindings, which
// use them too) and the creation of objects by class id from in-process
// servers registered in the settings store.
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

HRESULT coGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT coCreateInstance(REFCLSID clsid, IUnknown* outer, REFIID riid, void** object);
// Unloads loaded servers whose DllCanUnloadNow answers S_OK.
void coFreeUnusedLibraries();
// The library registered for the class; empty when there is none.
std::string inprocServerPath(REFCLSID clsid);

} // namespace Com
