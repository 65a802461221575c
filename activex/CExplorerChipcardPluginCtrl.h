#pragma once

#include "COleControl.h"
#include "COleObjectFactory.h"
#include "ExplorerChipcardPluginCore.h"

#include "platform/ComOle.h"

namespace ZeroradaRudazazUdozar {

// The control of every ActiveX library; what tells them apart is the
// library's row (ActiveXDeliverable).
class CExplorerChipcardPluginCtrl final : public COleControl {
public:
    CExplorerChipcardPluginCtrl();

    Com::CLSID GetClassID() const override;
    void DoPropExchange(CPropExchange& exchange) override;
    int OnCreate() override;
    bool PreTranslateMessage(const Platform::WindowMessage& message) override;
    const SecurityApi::HeapObjectPtr<ExplorerChipcardPluginCore>& getCore() const noexcept
    {
        return core_;
    }
    uint32_t GetMiscStatus() const override;
    // The property pages: one, the library's page.
    Com::CLSID GetPropPageID() const;

    class CExplorerChipcardPluginCtrlFactory final : public COleObjectFactory {
    public:
        CExplorerChipcardPluginCtrlFactory();
        bool UpdateRegistry(bool registering) override;

    protected:
        Com::IUnknown* createObject() override;
    };

    // IObjectSafety of the interface map: safe for initialisation from
    // untrusted data (PARAM values), never for scripting.
    class XObjSafe final : public Com::IObjectSafety {
    public:
        explicit XObjSafe(CExplorerChipcardPluginCtrl& control) : control_(control) {}
        Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
        Com::ULONG AddRef() override;
        Com::ULONG Release() override;
        Com::HRESULT GetInterfaceSafetyOptions(Com::REFIID riid, uint32_t* supported,
                                               uint32_t* enabled) override;
        Com::HRESULT SetInterfaceSafetyOptions(Com::REFIID riid, uint32_t mask,
                                               uint32_t enabled) override;

    private:
        CExplorerChipcardPluginCtrl& control_;
    };

protected:
    void* findInterface(Com::REFIID riid) override;

private:
    ~CExplorerChipcardPluginCtrl() override;

    XObjSafe objectSafety_{*this};
    SecurityApi::HeapObjectPtr<ExplorerChipcardPluginCore> core_;
};

} // namespace ZeroradaRudazazUdozar
