/*
 * Joins the control base to the plug-in core: parameters, window creation and messages arrive
 * through COleControl's virtual methods and are handed to core_, which lives as long as the
 * control. The nested factory creates the control and writes its registry entries, with ids and
 * names taken from activeXDeliverable(). The nested XObjSafe answers the container's safety
 * questions and shares the control's reference count.
 */
#include "CExplorerChipcardPluginCtrl.h"

#include "ActiveXDeliverable.h"
#include "COleControlModule.h"
#include "OleRegistration.h"

#include <new>

namespace ZeroradaRudazazUdozar {

using namespace Com;

CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrl()
    : core_(SecurityApi::makeHeapObject<ExplorerChipcardPluginCore>(this))
{
}

// The core's end ends the run, while the control's window still stands.
CExplorerChipcardPluginCtrl::~CExplorerChipcardPluginCtrl()
{
    core_ = nullptr;
}

void CExplorerChipcardPluginCtrl::DoPropExchange(CPropExchange& exchange)
{
    // The version is exchanged first, then the base's properties, and the core reads its
    // parameters last from the same exchange.
    exchange.ExchangeVersion(0x10000, true);
    COleControl::DoPropExchange(exchange);
    core_->readParameters(exchange);
}

int CExplorerChipcardPluginCtrl::OnCreate()
{
    if (COleControl::OnCreate() == -1) {
        return -1;
    }
    // The core starts only after the base has accepted the window. A return of -1 would make
    // createWindow destroy that window again.
    core_->onCreate();
    return 0;
}

bool CExplorerChipcardPluginCtrl::PreTranslateMessage(const Platform::WindowMessage& message)
{
    // The core has the first say; the base sees a message only if the core did not handle it.
    return core_->preTranslateMessage(message) || COleControl::PreTranslateMessage(message);
}

CLSID CExplorerChipcardPluginCtrl::GetClassID() const
{
    return activeXDeliverable().controlClsid;
}

uint32_t CExplorerChipcardPluginCtrl::GetMiscStatus() const
{
    return OleRegistration::kControlMiscStatus;
}

CLSID CExplorerChipcardPluginCtrl::GetPropPageID() const
{
    return activeXDeliverable().propertyPageClsid;
}

void* CExplorerChipcardPluginCtrl::findInterface(REFIID riid)
{
    if (riid == IID_IObjectSafety) {
        // The pointer travels on as void*, so it must already be the exact interface type. No
        // reference is added here, as COleControl::QueryInterface does that for whatever is
        // returned.
        return static_cast<IObjectSafety*>(&objectSafety_);
    }
    return nullptr;
}

CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory::
    CExplorerChipcardPluginCtrlFactory()
    : COleObjectFactory(activeXDeliverable().controlClsid, activeXDeliverable().controlProgId)
{
}

bool CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory::UpdateRegistry(
    bool registering)
{
    if (registering) {
        return OleRegistration::registerControl(activeXDeliverable(),
                                                COleControlModule::modulePath());
    }
    return OleRegistration::unregisterControl(activeXDeliverable());
}

IUnknown* CExplorerChipcardPluginCtrl::CExplorerChipcardPluginCtrlFactory::createObject()
{
    // The new control starts with a count of one, which belongs to the caller. A failed allocation
    // gives null instead of an exception.
    return new (std::nothrow) CExplorerChipcardPluginCtrl;
}

HRESULT CExplorerChipcardPluginCtrl::XObjSafe::QueryInterface(REFIID riid, void** object)
{
    return control_.QueryInterface(riid, object);
}

ULONG CExplorerChipcardPluginCtrl::XObjSafe::AddRef()
{
    return control_.AddRef();
}

ULONG CExplorerChipcardPluginCtrl::XObjSafe::Release()
{
    return control_.Release();
}

HRESULT CExplorerChipcardPluginCtrl::XObjSafe::GetInterfaceSafetyOptions(REFIID riid,
                                                                         uint32_t* supported,
                                                                         uint32_t* enabled)
{
    if (supported == nullptr || enabled == nullptr) {
        return E_POINTER;
    }
    void* found = nullptr;
    // The query only finds out whether the control has the interface; the reference it brings is
    // given back at once.
    const HRESULT result = control_.QueryInterface(riid, &found);
    if (found != nullptr) {
        static_cast<IUnknown*>(found)->Release();
    }
    *supported = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    *enabled = INTERFACESAFE_FOR_UNTRUSTED_DATA;
    return result;
}

HRESULT CExplorerChipcardPluginCtrl::XObjSafe::SetInterfaceSafetyOptions(REFIID riid, uint32_t mask,
                                                                         uint32_t enabled)
{
    void* found = nullptr;
    if (failed(control_.QueryInterface(riid, &found))) {
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(found)->Release();
    // A mask naming any option other than untrusted data is refused, whatever the enabled bits
    // say.
    if ((mask & ~INTERFACESAFE_FOR_UNTRUSTED_DATA) != 0) {
        return E_FAIL;
    }
    // Each option in the mask must be switched on: mask and enabled both set to untrusted data
    // give S_OK, the same mask with enabled 0 gives E_FAIL, and an empty mask passes.
    return (mask & enabled) == mask ? S_OK : E_FAIL;
}

} // namespace ZeroradaRudazazUdozar
