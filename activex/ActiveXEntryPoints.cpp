// The four exports of a control library.

#include "ActiveXDeliverable.h"
#include "CExplorerChipcardPluginApp.h"
#include "CExplorerChipcardPluginCtrl.h"
#include "CExplorerChipcardPluginPropPage.h"
#include "COleControlModule.h"
#include "ComEntryBarrier.h"
#include "OleRegistration.h"

using namespace Com;
using namespace ZeroradaRudazazUdozar;

namespace {

// The statics of the library, in this order: module, control factory, page
// factory.
CExplorerChipcardPluginApp theApp;
CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory controlFactory;
CExplorerChipcardPluginPropPage::CExplorerChipcardPluginPropPageFactory pageFactory;

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    return comEntryBarrier([] {
        // The type library comes first: if it cannot be registered, the call ends with
        // SELFREG_E_TYPELIB before the class entries are touched.
        if (!OleRegistration::registerTypeLibrary(activeXDeliverable(),
                                                  COleControlModule::modulePath())) {
            return SELFREG_E_TYPELIB;
        }
        // True asks for registration and false for removal, the same flag that the factories'
        // UpdateRegistry overrides take.
        if (!COleObjectFactory::UpdateRegistryAll(true)) {
            return SELFREG_E_CLASS;
        }
        return S_OK;
    });
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return comEntryBarrier([] {
        // The order is that of registration, not its reverse: when the type library cannot be
        // removed, the class entries stay as they are.
        if (!OleRegistration::unregisterTypeLibrary(activeXDeliverable())) {
            return SELFREG_E_TYPELIB;
        }
        if (!COleObjectFactory::UpdateRegistryAll(false)) {
            return SELFREG_E_CLASS;
        }
        return S_OK;
    });
}

extern "C" __attribute__((visibility("default"))) HRESULT
DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    return comEntryBarrier([&] { return COleObjectFactory::classObject(clsid, riid, object); });
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    // S_FALSE is a success code that tells COM to keep the library loaded. Each live COleControl
    // holds a module lock from its constructor to the end of its destructor.
    return COleControlModule::canUnloadNow() ? S_OK : S_FALSE;
}
