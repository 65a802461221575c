/*
 * Declares the property page together with its nested class factory, which can reach the page's
 * private members.
 */
#pragma once

#include "COleObjectFactory.h"
#include "COlePropertyPage.h"

namespace ZeroradaRudazazUdozar {

class CExplorerChipcardPluginPropPage final : public COlePropertyPage {
public:
    CExplorerChipcardPluginPropPage();

    class CExplorerChipcardPluginPropPageFactory final : public COleObjectFactory {
    public:
        CExplorerChipcardPluginPropPageFactory();
        bool UpdateRegistry(bool registering) override;

    protected:
        Com::IUnknown* createObject() override;
    };

private:
    // Private, so code outside the class cannot declare a page as a local variable.
    ~CExplorerChipcardPluginPropPage() override = default;
};

} // namespace ZeroradaRudazazUdozar
