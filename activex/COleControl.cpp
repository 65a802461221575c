/*
 * Implements the COM side of a control on behalf of its derived class. The nested interface
 * objects live inside the control and forward their reference counting to it, so a container
 * holding any of them keeps the whole control alive. Usually Load passes the PARAM values to
 * DoPropExchange, and DoVerb then creates the child window and calls OnCreate. Close destroys the
 * window but leaves the object to its references. Entry points that run derived code or window
 * work go through comEntryBarrier.
 */
#include "COleControl.h"

#include "COleControlModule.h"
#include "ComEntryBarrier.h"

namespace ZeroradaRudazazUdozar {

using namespace Com;

namespace {

// Key under which a window stores its control; createWindow, fromWindow and destroyWindow must use
// the same one.
constexpr const char16_t* kControlProperty = u"ZantrelSign_control";

intptr_t controlWindowProcedure(Platform::WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam)
{
    // The dialog's child window paints everything; the control draws
    // nothing of its own.
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

void registerWindowClassOnce()
{
    // The initialiser of a local static runs once, so later controls reuse the class that the
    // first one registered.
    static const bool registered = [] {
        Platform::WindowClass windowClass;
        windowClass.name = COleControl::kWindowClass;
        windowClass.procedure = &controlWindowProcedure;
        return Platform::registerWindowClass(windowClass);
    }();
    (void)registered;
}

} // namespace

COleControl::COleControl()
{
    COleControlModule::lock();
}

COleControl::~COleControl()
{
    // The window goes while the site is still held, and the module lock is given up last, because
    // it keeps the library loaded while this code runs.
    destroyWindow();
    setClientSite(nullptr);
    COleControlModule::unlock();
}

HRESULT COleControl::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    void* found = nullptr;
    if (riid == IID_IUnknown) {
        found = static_cast<IUnknown*>(this);
    } else if (riid == IID_IOleObject) {
        found = static_cast<IOleObject*>(&oleObject_);
    } else if (riid == IID_IOleInPlaceActiveObject) {
        found = static_cast<IOleInPlaceActiveObject*>(&inPlaceActiveObject_);
    } else if (riid == IID_IPersistPropertyBag) {
        found = static_cast<IPersistPropertyBag*>(&persistPropertyBag_);
    } else {
        // Identifiers the base does not know go to the derived class, which returns a plain
        // pointer without a reference.
        found = findInterface(riid);
    }
    *object = found;
    if (found == nullptr) {
        return E_NOINTERFACE;
    }
    // One count serves the control and its nested interfaces, so the reference is taken here
    // whichever pointer was found.
    AddRef();
    return S_OK;
}

ULONG COleControl::AddRef()
{
    return ++references_;
}

ULONG COleControl::Release()
{
    // After the delete the member can no longer be read, hence the local copy.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

void COleControl::DoPropExchange(CPropExchange&) {}

int COleControl::OnCreate()
{
    return 0;
}

bool COleControl::PreTranslateMessage(const Platform::WindowMessage&)
{
    return false;
}

COleControl* COleControl::fromWindow(Platform::WindowHandle window)
{
    return static_cast<COleControl*>(Platform::getWindowProperty(window, kControlProperty));
}

void COleControl::setClientSite(IOleClientSite* site)
{
    // The new site is counted before the old one is released. If the same site is set again while
    // its count is 1, it goes to 2 and back to 1 instead of dropping to 0 and being destroyed.
    if (site != nullptr) {
        site->AddRef();
    }
    if (site_ != nullptr) {
        site_->Release();
    }
    site_ = site;
}

HRESULT COleControl::createWindow(Platform::WindowHandle parent,
                                  const Platform::DeviceRect* position)
{
    // A repeated activation keeps the existing window and ignores the new parent and position.
    if (window_ != nullptr) {
        return S_OK;
    }
    if (parent == nullptr) {
        return E_INVALIDARG;
    }
    registerWindowClassOnce();
    Platform::DeviceRect area{};
    if (position != nullptr) {
        area = *position;
    } else {
        // Without a position the control fills the container window's client area.
        Platform::getClientRect(parent, area);
    }
    // The rectangle holds edges while the call wants a size: left 10 and right 110 give a width of
    // 100.
    window_ = Platform::createWindow(
        kWindowClass, u"", Platform::WindowStyleChild | Platform::WindowStyleVisible, area.left,
        area.top, area.right - area.left, area.bottom - area.top, parent);
    if (window_ == nullptr) {
        return E_FAIL;
    }
    // Stored as a COleControl pointer, the type that fromWindow casts back to, and set before
    // OnCreate so that the control can be found from its window there.
    Platform::setWindowProperty(window_, kControlProperty, this);
    const HRESULT created = comEntryBarrier([this] { return OnCreate() == -1 ? E_FAIL : S_OK; });
    if (failed(created)) {
        // A control that could not start has no window.
        destroyWindow();
    }
    return created;
}

void COleControl::destroyWindow()
{
    if (window_ == nullptr) {
        return;
    }
    Platform::WindowHandle window = window_;
    // Cleared before the window is destroyed, so a call that comes back here meanwhile returns at
    // once and GetSafeHwnd no longer hands out the dying window.
    window_ = nullptr;
    Platform::removeWindowProperty(window, kControlProperty);
    Platform::destroyWindow(window);
}

// IOleObject.

HRESULT COleControl::XOleObject::QueryInterface(REFIID riid, void** object)
{
    // Identity stays with the control: asking any nested interface for IUnknown gives the same
    // pointer.
    return control_.QueryInterface(riid, object);
}
ULONG COleControl::XOleObject::AddRef()
{
    return control_.AddRef();
}
ULONG COleControl::XOleObject::Release()
{
    return control_.Release();
}

HRESULT COleControl::XOleObject::SetClientSite(IOleClientSite* site)
{
    control_.setClientSite(site);
    return S_OK;
}

HRESULT COleControl::XOleObject::GetClientSite(IOleClientSite** site)
{
    if (site == nullptr) {
        return E_POINTER;
    }
    *site = control_.site_;
    // The caller gets a reference of its own. A control without a site returns null with S_OK.
    if (*site != nullptr) {
        (*site)->AddRef();
    }
    return S_OK;
}

HRESULT COleControl::XOleObject::SetHostNames(LPCOLESTR, LPCOLESTR)
{
    return S_OK;
}

HRESULT COleControl::XOleObject::Close(uint32_t)
{
    return comEntryBarrier([this] {
        // The save option is ignored. Site and references remain, so a later DoVerb can create a
        // window again.
        control_.destroyWindow();
        return S_OK;
    });
}

HRESULT COleControl::XOleObject::SetMoniker(uint32_t, IMoniker*)
{
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::GetMoniker(uint32_t, uint32_t, IMoniker** moniker)
{
    // The output is cleared even though the call is refused, so that the caller is not left with
    // an undefined pointer; the other unsupported methods with an output do the same.
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::InitFromData(void*, int32_t, uint32_t)
{
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::GetClipboardData(uint32_t, void** dataObject)
{
    if (dataObject != nullptr) {
        *dataObject = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::DoVerb(int32_t verb, const Platform::WindowMessage*,
                                        IOleClientSite* site, int32_t,
                                        Platform::WindowHandle parent,
                                        const Platform::DeviceRect* position)
{
    // These three verbs all lead to the same window creation; any other, such as OLEIVERB_HIDE, is
    // refused.
    if (verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE) {
        return E_NOTIMPL;
    }
    // The site passed with the verb only fills a gap and does not replace one set through
    // SetClientSite.
    if (site != nullptr && control_.site_ == nullptr) {
        control_.setClientSite(site);
    }
    return comEntryBarrier([&] { return control_.createWindow(parent, position); });
}

HRESULT COleControl::XOleObject::EnumVerbs(void** verbs)
{
    if (verbs != nullptr) {
        *verbs = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::Update()
{
    return S_OK;
}

HRESULT COleControl::XOleObject::IsUpToDate()
{
    return S_OK;
}

HRESULT COleControl::XOleObject::GetUserClassID(CLSID* clsid)
{
    if (clsid == nullptr) {
        return E_POINTER;
    }
    *clsid = control_.GetClassID();
    return S_OK;
}

HRESULT COleControl::XOleObject::GetUserType(uint32_t, LPOLESTR* userType)
{
    if (userType != nullptr) {
        *userType = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::SetExtent(uint32_t, void*)
{
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::GetExtent(uint32_t, void*)
{
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::Advise(void*, uint32_t* connection)
{
    if (connection != nullptr) {
        *connection = 0;
    }
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::Unadvise(uint32_t)
{
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::EnumAdvise(void** advise)
{
    if (advise != nullptr) {
        *advise = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT COleControl::XOleObject::GetMiscStatus(uint32_t, uint32_t* status)
{
    // The first argument, the display aspect, is not looked at: every aspect gets the same status.
    if (status == nullptr) {
        return E_POINTER;
    }
    *status = control_.GetMiscStatus();
    return S_OK;
}

HRESULT COleControl::XOleObject::SetColorScheme(void*)
{
    return E_NOTIMPL;
}

// IPersistPropertyBag.

HRESULT COleControl::XPersistPropertyBag::QueryInterface(REFIID riid, void** object)
{
    return control_.QueryInterface(riid, object);
}
ULONG COleControl::XPersistPropertyBag::AddRef()
{
    return control_.AddRef();
}
ULONG COleControl::XPersistPropertyBag::Release()
{
    return control_.Release();
}

HRESULT COleControl::XPersistPropertyBag::GetClassID(CLSID* clsid)
{
    if (clsid == nullptr) {
        return E_POINTER;
    }
    *clsid = control_.GetClassID();
    return S_OK;
}

HRESULT COleControl::XPersistPropertyBag::InitNew()
{
    // A control without stored properties does not go through DoPropExchange and keeps the values
    // from its construction.
    return S_OK;
}

HRESULT COleControl::XPersistPropertyBag::Load(IPropertyBag* bag, IErrorLog* errorLog)
{
    if (bag == nullptr) {
        return E_POINTER;
    }
    return comEntryBarrier([&] {
        // The exchange object lives for this one load only, so a derived class must take what it
        // needs during DoPropExchange.
        CPropExchange exchange(bag, errorLog);
        control_.DoPropExchange(exchange);
        return S_OK;
    });
}

HRESULT COleControl::XPersistPropertyBag::Save(IPropertyBag*, int32_t, int32_t)
{
    return E_NOTIMPL;
}

// IOleInPlaceActiveObject.

HRESULT COleControl::XInPlaceActiveObject::QueryInterface(REFIID riid, void** object)
{
    return control_.QueryInterface(riid, object);
}
ULONG COleControl::XInPlaceActiveObject::AddRef()
{
    return control_.AddRef();
}
ULONG COleControl::XInPlaceActiveObject::Release()
{
    return control_.Release();
}

HRESULT COleControl::XInPlaceActiveObject::GetWindow(Platform::WindowHandle* window)
{
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = control_.window_;
    // Before activation and after Close there is no window: the output is null and the result
    // E_FAIL.
    return control_.window_ != nullptr ? S_OK : E_FAIL;
}

HRESULT COleControl::XInPlaceActiveObject::ContextSensitiveHelp(int32_t)
{
    return E_NOTIMPL;
}

HRESULT
COleControl::XInPlaceActiveObject::TranslateAccelerator(const Platform::WindowMessage* message)
{
    if (message == nullptr) {
        return E_INVALIDARG;
    }
    // S_OK tells the container that the message is used up, S_FALSE that it should go on
    // processing it.
    return comEntryBarrier([&] { return control_.PreTranslateMessage(*message) ? S_OK : S_FALSE; });
}

HRESULT COleControl::XInPlaceActiveObject::OnFrameWindowActivate(int32_t)
{
    // Activation, border and modeless notices are accepted without effect, as the base keeps no
    // state that depends on them.
    return S_OK;
}

HRESULT COleControl::XInPlaceActiveObject::OnDocWindowActivate(int32_t)
{
    return S_OK;
}

HRESULT COleControl::XInPlaceActiveObject::ResizeBorder(const Platform::DeviceRect*, void*, int32_t)
{
    return S_OK;
}

HRESULT COleControl::XInPlaceActiveObject::EnableModeless(int32_t)
{
    return S_OK;
}

} // namespace ZeroradaRudazazUdozar
