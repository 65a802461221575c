/*
 * Implements the lifetime of a property page: it starts with one reference, deletes itself when
 * the last is released, and holds a module lock from constructor to destructor, so that the
 * library stays loaded meanwhile.
 */
#include "COlePropertyPage.h"

#include "COleControlModule.h"

namespace ZeroradaRudazazUdozar {

using namespace Com;

COlePropertyPage::COlePropertyPage(uint32_t dialogId, uint32_t captionId)
    : dialogId_(dialogId), captionId_(captionId)
{
    COleControlModule::lock();
}

COlePropertyPage::~COlePropertyPage()
{
    COleControlModule::unlock();
}

HRESULT COlePropertyPage::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG COlePropertyPage::AddRef()
{
    return ++references_;
}

ULONG COlePropertyPage::Release()
{
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

} // namespace ZeroradaRudazazUdozar
