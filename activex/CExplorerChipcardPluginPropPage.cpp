/*
 * Supplies the library's property page and the class factory that creates it and maintains its
 * registry entries. The page adds nothing to COlePropertyPage but its two resource ids, while the
 * factory takes class id and ProgID from activeXDeliverable().
 */
#include "CExplorerChipcardPluginPropPage.h"

#include "ActiveXDeliverable.h"
#include "COleControlModule.h"
#include "OleRegistration.h"

#include <new>

namespace ZeroradaRudazazUdozar {

namespace {
constexpr uint32_t kPageDialogId = 200;
constexpr uint32_t kPageCaptionId = 200;
} // namespace

CExplorerChipcardPluginPropPage::CExplorerChipcardPluginPropPage()
    : COlePropertyPage(kPageDialogId, kPageCaptionId)
{
}

CExplorerChipcardPluginPropPage::CExplorerChipcardPluginPropPageFactory::
    CExplorerChipcardPluginPropPageFactory()
    : COleObjectFactory(activeXDeliverable().propertyPageClsid,
                        activeXDeliverable().propertyPageProgId)
{
}

bool CExplorerChipcardPluginPropPage::CExplorerChipcardPluginPropPageFactory::UpdateRegistry(
    bool registering)
{
    // Only registration needs the module path; removal works from the deliverable's data alone.
    if (registering) {
        return OleRegistration::registerPropertyPage(activeXDeliverable(),
                                                     COleControlModule::modulePath());
    }
    return OleRegistration::unregisterPropertyPage(activeXDeliverable());
}

Com::IUnknown*
CExplorerChipcardPluginPropPage::CExplorerChipcardPluginPropPageFactory::createObject()
{
    // Gives null when memory runs out, so the caller has to check.
    return new (std::nothrow) CExplorerChipcardPluginPropPage;
}

} // namespace ZeroradaRudazazUdozar
