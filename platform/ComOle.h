#pragma once

#include "platform/ComAutomation.h"
#include "platform/ComBase.h"
#include "platform/WindowSystem.h"

// OLE interfaces of the COM stand-in that controls and their containers use.
namespace Com {

extern const IID IID_IObjectSafety;
extern const IID IID_IDispatch;
extern const IID IID_IPersistPropertyBag;
extern const IID IID_IPropertyBag;
extern const IID IID_IOleObject;
extern const IID IID_IOleClientSite;
extern const IID IID_IOleInPlaceActiveObject;
extern const IID IID_IServiceProvider;
extern const IID IID_IWebBrowser2;
extern const IID IID_IWebBrowserApp;
extern const GUID SID_SWebBrowserApp;

inline constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x00000001;
inline constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x00000002;

class IObjectSafety : public IUnknown {
public:
    virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, uint32_t* supported,
                                              uint32_t* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, uint32_t mask, uint32_t enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

class IBindCtx;

// E_NOTIMPL with the output cleared, as COM asks of a refused call: the
// answer of the interface slots the stand-in does not serve.
template <class T> HRESULT notImplemented(T* output)
{
    if (output != nullptr) {
        *output = T{};
    }
    return E_NOTIMPL;
}

// A moniker in the slot order of the real interface: IPersist and
// IPersistStream first, then the moniker's own operations. The controls
// call only BindToStorage (slot 9) and GetDisplayName (slot 20, the page's
// URL for a container's moniker); the others answer E_NOTIMPL unless an
// implementation serves them.
class IMoniker : public IUnknown {
public:
    // IPersist.
    virtual HRESULT GetClassID(CLSID* clsid) { return notImplemented(clsid); }
    // IPersistStream.
    virtual HRESULT IsDirty() { return E_NOTIMPL; }
    virtual HRESULT Load(IUnknown* /*stream*/) { return E_NOTIMPL; }
    virtual HRESULT Save(IUnknown* /*stream*/, int32_t /*clearDirty*/) { return E_NOTIMPL; }
    virtual HRESULT GetSizeMax(uint64_t* size) { return notImplemented(size); }
    // IMoniker.
    virtual HRESULT BindToObject(IBindCtx* /*bindContext*/, IMoniker* /*left*/, REFIID /*riid*/,
                                 void** object)
    {
        return notImplemented(object);
    }
    virtual HRESULT BindToStorage(IBindCtx* bindContext, IMoniker* left, REFIID riid,
                                  void** object) = 0;
    virtual HRESULT Reduce(IBindCtx* /*bindContext*/, uint32_t /*howFar*/, IMoniker** /*toLeft*/,
                           IMoniker** reduced)
    {
        return notImplemented(reduced);
    }
    virtual HRESULT ComposeWith(IMoniker* /*right*/, int32_t /*onlyIfNotGeneric*/,
                                IMoniker** composite)
    {
        return notImplemented(composite);
    }
    virtual HRESULT Enum(int32_t /*forward*/, void** enumerator)
    {
        return notImplemented(enumerator);
    }
    virtual HRESULT IsEqual(IMoniker* /*other*/) { return E_NOTIMPL; }
    virtual HRESULT Hash(uint32_t* hash) { return notImplemented(hash); }
    virtual HRESULT IsRunning(IBindCtx* /*bindContext*/, IMoniker* /*left*/,
                              IMoniker* /*newlyRunning*/)
    {
        return E_NOTIMPL;
    }
    virtual HRESULT GetTimeOfLastChange(IBindCtx* /*bindContext*/, IMoniker* /*left*/,
                                        void* /*fileTime*/)
    {
        return E_NOTIMPL;
    }
    virtual HRESULT Inverse(IMoniker** inverse) { return notImplemented(inverse); }
    virtual HRESULT CommonPrefixWith(IMoniker* /*other*/, IMoniker** prefix)
    {
        return notImplemented(prefix);
    }
    virtual HRESULT RelativePathTo(IMoniker* /*other*/, IMoniker** relativePath)
    {
        return notImplemented(relativePath);
    }
    virtual HRESULT GetDisplayName(IBindCtx* bindContext, IMoniker* left,
                                   LPOLESTR* displayName) = 0;
    virtual HRESULT ParseDisplayName(IBindCtx* /*bindContext*/, IMoniker* /*left*/,
                                     LPOLESTR /*displayName*/, uint32_t* /*eaten*/,
                                     IMoniker** result)
    {
        return notImplemented(result);
    }
    virtual HRESULT IsSystemMoniker(uint32_t* kind) { return notImplemented(kind); }

protected:
    ~IMoniker() = default;
};

// The error log of a property bag: its only use is to be handed on.
class IErrorLog : public IUnknown {
public:
    virtual HRESULT AddError(LPCOLESTR propertyName, void* exceptionInfo) = 0;

protected:
    ~IErrorLog() = default;
};

// The container's PARAM values: Read gives the named value, VT_BSTR when
// asked for it, E_INVALIDARG when there is none.
class IPropertyBag : public IUnknown {
public:
    virtual HRESULT Read(LPCOLESTR propertyName, VARIANT* value, IErrorLog* errorLog) = 0;
    virtual HRESULT Write(LPCOLESTR propertyName, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

class IPersistPropertyBag : public IUnknown {
public:
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog) = 0;
    virtual HRESULT Save(IPropertyBag* bag, int32_t clearDirty, int32_t saveAll) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

inline constexpr uint32_t OLEGETMONIKER_TEMPFORUSER = 4;
inline constexpr uint32_t OLEWHICHMK_CONTAINER = 1;

class IOleClientSite : public IUnknown {
public:
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(uint32_t assign, uint32_t whichMoniker, IMoniker** moniker) = 0;
    virtual HRESULT GetContainer(IUnknown** container) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(int32_t show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

inline constexpr int32_t OLEIVERB_SHOW = -1;
inline constexpr int32_t OLEIVERB_INPLACEACTIVATE = -5;
inline constexpr int32_t OLEIVERB_UIACTIVATE = -4;

// An embedded object. The stand-in passes window handles of the window
// system and its rectangles; operations the hosts never call take untyped
// pointers.
class IOleObject : public IUnknown {
public:
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
    virtual HRESULT Close(uint32_t saveOption) = 0;
    virtual HRESULT SetMoniker(uint32_t whichMoniker, IMoniker* moniker) = 0;
    virtual HRESULT GetMoniker(uint32_t assign, uint32_t whichMoniker, IMoniker** moniker) = 0;
    virtual HRESULT InitFromData(void* dataObject, int32_t creation, uint32_t reserved) = 0;
    virtual HRESULT GetClipboardData(uint32_t reserved, void** dataObject) = 0;
    virtual HRESULT DoVerb(int32_t verb, const Platform::WindowMessage* message,
                           IOleClientSite* site, int32_t index, Platform::WindowHandle parent,
                           const Platform::DeviceRect* position) = 0;
    virtual HRESULT EnumVerbs(void** verbs) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    virtual HRESULT GetUserType(uint32_t form, LPOLESTR* userType) = 0;
    virtual HRESULT SetExtent(uint32_t aspect, void* size) = 0;
    virtual HRESULT GetExtent(uint32_t aspect, void* size) = 0;
    virtual HRESULT Advise(void* sink, uint32_t* connection) = 0;
    virtual HRESULT Unadvise(uint32_t connection) = 0;
    virtual HRESULT EnumAdvise(void** advise) = 0;
    virtual HRESULT GetMiscStatus(uint32_t aspect, uint32_t* status) = 0;
    virtual HRESULT SetColorScheme(void* palette) = 0;

protected:
    ~IOleObject() = default;
};

// The active control's part in the container's message loop: a key message
// goes to TranslateAccelerator before it is dispatched (S_OK: handled).
class IOleInPlaceActiveObject : public IUnknown {
public:
    virtual HRESULT GetWindow(Platform::WindowHandle* window) = 0;
    virtual HRESULT ContextSensitiveHelp(int32_t enterMode) = 0;
    virtual HRESULT TranslateAccelerator(const Platform::WindowMessage* message) = 0;
    virtual HRESULT OnFrameWindowActivate(int32_t activate) = 0;
    virtual HRESULT OnDocWindowActivate(int32_t activate) = 0;
    virtual HRESULT ResizeBorder(const Platform::DeviceRect* border, void* uiWindow,
                                 int32_t frameWindow) = 0;
    virtual HRESULT EnableModeless(int32_t enable) = 0;

protected:
    ~IOleInPlaceActiveObject() = default;
};

class IServiceProvider : public IUnknown {
public:
    virtual HRESULT QueryService(const GUID& service, REFIID riid, void** object) = 0;

protected:
    ~IServiceProvider() = default;
};

// The hosting browser in the slot order of the real interface: IDispatch,
// IWebBrowser, IWebBrowserApp, then IWebBrowser2's Navigate2 (slot 52),
// the only operation the controls call. The slots before it answer
// E_NOTIMPL unless an implementation serves them; the properties and
// methods after Navigate2 are not part of the stand-in.
class IWebBrowser2 : public IUnknown {
public:
    // IDispatch.
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, uint32_t locale, void** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, uint32_t count, uint32_t locale,
                                  int32_t* ids) = 0;
    virtual HRESULT Invoke(int32_t id, REFIID riid, uint32_t locale, uint16_t flags,
                           void* parameters, VARIANT* result, void* exceptionInfo,
                           uint32_t* argumentError) = 0;
    // IWebBrowser.
    virtual HRESULT GoBack() { return E_NOTIMPL; }
    virtual HRESULT GoForward() { return E_NOTIMPL; }
    virtual HRESULT GoHome() { return E_NOTIMPL; }
    virtual HRESULT GoSearch() { return E_NOTIMPL; }
    virtual HRESULT Navigate(BSTR /*url*/, VARIANT* /*flags*/, VARIANT* /*targetFrameName*/,
                             VARIANT* /*postData*/, VARIANT* /*headers*/)
    {
        return E_NOTIMPL;
    }
    virtual HRESULT Refresh() { return E_NOTIMPL; }
    virtual HRESULT Refresh2(VARIANT* /*level*/) { return E_NOTIMPL; }
    virtual HRESULT Stop() { return E_NOTIMPL; }
    virtual HRESULT get_Application(void** value) { return notImplemented(value); }
    virtual HRESULT get_Parent(void** value) { return notImplemented(value); }
    virtual HRESULT get_Container(void** value) { return notImplemented(value); }
    virtual HRESULT get_Document(void** value) { return notImplemented(value); }
    virtual HRESULT get_TopLevelContainer(int16_t* value) { return notImplemented(value); }
    virtual HRESULT get_Type(BSTR* value) { return notImplemented(value); }
    virtual HRESULT get_Left(int32_t* value) { return notImplemented(value); }
    virtual HRESULT put_Left(int32_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_Top(int32_t* value) { return notImplemented(value); }
    virtual HRESULT put_Top(int32_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_Width(int32_t* value) { return notImplemented(value); }
    virtual HRESULT put_Width(int32_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_Height(int32_t* value) { return notImplemented(value); }
    virtual HRESULT put_Height(int32_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_LocationName(BSTR* value) { return notImplemented(value); }
    virtual HRESULT get_LocationURL(BSTR* value) { return notImplemented(value); }
    virtual HRESULT get_Busy(int16_t* value) { return notImplemented(value); }
    // IWebBrowserApp.
    virtual HRESULT Quit() { return E_NOTIMPL; }
    virtual HRESULT ClientToWindow(int32_t* /*x*/, int32_t* /*y*/) { return E_NOTIMPL; }
    virtual HRESULT PutProperty(BSTR /*name*/, VARIANT /*value*/) { return E_NOTIMPL; }
    virtual HRESULT GetProperty(BSTR /*name*/, VARIANT* /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_Name(BSTR* value) { return notImplemented(value); }
    virtual HRESULT get_HWND(intptr_t* value) { return notImplemented(value); }
    virtual HRESULT get_FullName(BSTR* value) { return notImplemented(value); }
    virtual HRESULT get_Path(BSTR* value) { return notImplemented(value); }
    virtual HRESULT get_Visible(int16_t* value) { return notImplemented(value); }
    virtual HRESULT put_Visible(int16_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_StatusBar(int16_t* value) { return notImplemented(value); }
    virtual HRESULT put_StatusBar(int16_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_StatusText(BSTR* value) { return notImplemented(value); }
    virtual HRESULT put_StatusText(BSTR /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_ToolBar(int32_t* value) { return notImplemented(value); }
    virtual HRESULT put_ToolBar(int32_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_MenuBar(int16_t* value) { return notImplemented(value); }
    virtual HRESULT put_MenuBar(int16_t /*value*/) { return E_NOTIMPL; }
    virtual HRESULT get_FullScreen(int16_t* value) { return notImplemented(value); }
    virtual HRESULT put_FullScreen(int16_t /*value*/) { return E_NOTIMPL; }
    // IWebBrowser2.
    virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                              VARIANT* postData, VARIANT* headers) = 0;

protected:
    ~IWebBrowser2() = default;
};

inline constexpr int32_t navNoReadFromCache = 0x4;
inline constexpr int32_t navNoWriteToCache = 0x8;

} // namespace Com
