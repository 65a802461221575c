#pragma once

#include "platform/ComBase.h"

namespace ZeroradaRudazazUdozar {

// A property page of a control. The libraries carry no dialog resource, so
// a page is registered and named by its control but never shown: the class
// gives no interface beyond IUnknown.
class COlePropertyPage : public Com::IUnknown {
public:
    COlePropertyPage(uint32_t dialogId, uint32_t captionId);
    COlePropertyPage(const COlePropertyPage&) = delete;
    COlePropertyPage& operator=(const COlePropertyPage&) = delete;

    Com::HRESULT QueryInterface(Com::REFIID riid, void** object) override;
    Com::ULONG AddRef() override;
    Com::ULONG Release() override;

    uint32_t dialogId() const noexcept { return dialogId_; }
    uint32_t captionId() const noexcept { return captionId_; }

protected:
    virtual ~COlePropertyPage();

private:
    uint32_t dialogId_;
    uint32_t captionId_;
    Com::ULONG references_ = 1;
};

} // namespace ZeroradaRudazazUdozar
