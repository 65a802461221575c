#pragma once

#include "CPropExchange.h"

#include "platform/ComOle.h"
#include "platform/WindowSystem.h"

namespace ZeroradaRudazazUdozar {

// The base of a control: the counted object that the container holds, its
// client site, the property-bag loading of its PARAM values and its window,
// made in the container's window on in-place activation. The reference
// count is kept on the apartment thread, as the control's interfaces are
// only called there. A live control keeps its library loaded.
class COleControl : public Com::IUnknown {
public:
    COleControl();
    COleControl(const COleControl&) = delete;
    COleControl& operator=(const COleControl&) = delete;

    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override;
    Com::ULONG Release() override;

    virtual Com::CLSID GetClassID() const = 0;
    virtual uint32_t GetMiscStatus() const = 0;
    // The property exchange with the container's bag.
    virtual void DoPropExchange(CPropExchange& exchange);
    // After the control's window was made: -1 refuses it (the window goes).
    virtual int OnCreate();
    // A message of the container's loop before it is dispatched; true when
    // the control handled it.
    virtual bool PreTranslateMessage(const Platform::WindowMessage& message);

    Platform::WindowHandle GetSafeHwnd() const noexcept { return window_; }
    Com::IOleClientSite* GetClientSite() const noexcept { return site_; }

    // The window class of the controls' windows.
    static constexpr const char16_t* kWindowClass = u"ZantrelSignActiveXControl";
    // The control whose window it is; null for any other window.
    static COleControl* fromWindow(Platform::WindowHandle window);

protected:
    virtual ~COleControl();
    // The interfaces of the control's interface map beyond the base's; null
    // when it has none for the id.
    virtual void* findInterface(Com::REFIID riid) = 0;

private:
    class XOleObject final : public Com::IOleObject {
    public:
        explicit XOleObject(COleControl& control) : control_(control) {}
        Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
        Com::ULONG AddRef() override;
        Com::ULONG Release() override;
        Com::HRESULT SetClientSite(Com::IOleClientSite* site) override;
        Com::HRESULT GetClientSite(Com::IOleClientSite** site) override;
        Com::HRESULT SetHostNames(Com::LPCOLESTR, Com::LPCOLESTR) override;
        Com::HRESULT Close(uint32_t saveOption) override;
        Com::HRESULT SetMoniker(uint32_t, Com::IMoniker*) override;
        Com::HRESULT GetMoniker(uint32_t, uint32_t, Com::IMoniker** moniker) override;
        Com::HRESULT InitFromData(void*, int32_t, uint32_t) override;
        Com::HRESULT GetClipboardData(uint32_t, void** dataObject) override;
        Com::HRESULT DoVerb(int32_t verb, const Platform::WindowMessage* message,
                            Com::IOleClientSite* site, int32_t index, Platform::WindowHandle parent,
                            const Platform::DeviceRect* position) override;
        Com::HRESULT EnumVerbs(void** verbs) override;
        Com::HRESULT Update() override;
        Com::HRESULT IsUpToDate() override;
        Com::HRESULT GetUserClassID(Com::CLSID* clsid) override;
        Com::HRESULT GetUserType(uint32_t, Com::LPOLESTR* userType) override;
        Com::HRESULT SetExtent(uint32_t, void*) override;
        Com::HRESULT GetExtent(uint32_t, void*) override;
        Com::HRESULT Advise(void*, uint32_t* connection) override;
        Com::HRESULT Unadvise(uint32_t) override;
        Com::HRESULT EnumAdvise(void** advise) override;
        Com::HRESULT GetMiscStatus(uint32_t, uint32_t* status) override;
        Com::HRESULT SetColorScheme(void*) override;

    private:
        COleControl& control_;
    };

    class XPersistPropertyBag final : public Com::IPersistPropertyBag {
    public:
        explicit XPersistPropertyBag(COleControl& control) : control_(control) {}
        Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
        Com::ULONG AddRef() override;
        Com::ULONG Release() override;
        Com::HRESULT GetClassID(Com::CLSID* clsid) override;
        Com::HRESULT InitNew() override;
        Com::HRESULT Load(Com::IPropertyBag* bag, Com::IErrorLog* errorLog) override;
        Com::HRESULT Save(Com::IPropertyBag*, int32_t, int32_t) override;

    private:
        COleControl& control_;
    };

    class XInPlaceActiveObject final : public Com::IOleInPlaceActiveObject {
    public:
        explicit XInPlaceActiveObject(COleControl& control) : control_(control) {}
        Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
        Com::ULONG AddRef() override;
        Com::ULONG Release() override;
        Com::HRESULT GetWindow(Platform::WindowHandle* window) override;
        Com::HRESULT ContextSensitiveHelp(int32_t) override;
        Com::HRESULT TranslateAccelerator(const Platform::WindowMessage* message) override;
        Com::HRESULT OnFrameWindowActivate(int32_t) override;
        Com::HRESULT OnDocWindowActivate(int32_t) override;
        Com::HRESULT ResizeBorder(const Platform::DeviceRect*, void*, int32_t) override;
        Com::HRESULT EnableModeless(int32_t) override;

    private:
        COleControl& control_;
    };

    Com::HRESULT createWindow(Platform::WindowHandle parent, const Platform::DeviceRect* position);
    void destroyWindow();
    void setClientSite(Com::IOleClientSite* site);

    Com::ULONG references_ = 1;
    Com::IOleClientSite* site_ = nullptr;
    Platform::WindowHandle window_ = nullptr;
    XOleObject oleObject_{*this};
    XPersistPropertyBag persistPropertyBag_{*this};
    XInPlaceActiveObject inPlaceActiveObject_{*this};
};

} // namespace ZeroradaRudazazUdozar
