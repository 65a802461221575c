/*
 * Holds one constant row of names and ids for each plug-in library and hands out the row of the
 * library being built. The build chooses it by defining ZS_PLUGIN_TYPE, so the choice is made at
 * compile time and each call returns the same object.
 */
#include "ActiveXDeliverable.h"

namespace ZeroradaRudazazUdozar {

namespace {

// Ids chosen once for each library: the last byte numbers the library, the
// one before it the id's role.
constexpr Com::GUID id(uint8_t role, uint8_t library)
{
    // The role also goes into the first field: id(1, 2) starts with 0x7C3D5E11 and ends in the
    // bytes 1, 2. Two rows with the same library number would share all their ids.
    return Com::GUID{
        0x7C3D5E10u + role, 0x51A2, 0x4B7F, {0x8E, 0x64, 0x21, 0x0A, 0x91, 0x3C, role, library}};
}

// These libraries share their ProgIDs and interface names and differ in file name, type name and
// ids. Registering a second one therefore takes over the ProgID of the first.
constexpr ActiveXDeliverable kChipcard(uint8_t library, const char16_t* fileName,
                                       const char16_t* typeName)
{
    return ActiveXDeliverable{fileName,
                              id(1, library),
                              id(2, library),
                              id(3, library),
                              id(4, library),
                              id(5, library),
                              u"EXPLORERPLUGIN.ExplorerChipcardPluginCtrl.1",
                              u"EXPLORERPLUGIN.ExplorerChipcardPluginPropPage.1",
                              u"EXPLORERPLUGINLib",
                              u"_DExplorerChipcardPlugin",
                              u"_DExplorerChipcardPluginEvents",
                              typeName};
}

constexpr ActiveXDeliverable kEbicsChipcard =
    kChipcard(1, u"SealkitEBICSChipcard-x64", u"Sealkit-EBICS-Chipcard");
constexpr ActiveXDeliverable kSecoder = kChipcard(2, u"SealkitSecoder-x64", u"Sealkit-Secoder");
constexpr ActiveXDeliverable kHbciChipcard =
    kChipcard(3, u"SealkitHBCIChipcard-x64", u"Sealkit-HBCI-Chipcard");
constexpr ActiveXDeliverable kEbicsSoftware{u"SealkitEBICSSoftware-x64",
                                            id(1, 4),
                                            id(2, 4),
                                            id(3, 4),
                                            id(4, 4),
                                            id(5, 4),
                                            u"KEYLOOMPLUGIN.KeyloomPluginCtrl.1",
                                            u"KEYLOOMPLUGIN.KeyloomPluginPropPage.1",
                                            u"KEYLOOMPLUGINLib",
                                            u"_DKeyloomPlugin",
                                            u"_DKeyloomPluginEvents",
                                            u"Sealkit-EBICS-Software"};

// Two steps are needed because ## pastes its argument unexpanded: with ZS_PLUGIN_TYPE defined as
// Secoder, the outer macro expands it first and the inner one forms kSecoder. A type without a row
// does not compile.
#define ZS_DELIVERABLE_ROW(type) k##type
#define ZS_DELIVERABLE(type) ZS_DELIVERABLE_ROW(type)

} // namespace

const ActiveXDeliverable& activeXDeliverable()
{
    static constexpr const ActiveXDeliverable& row = ZS_DELIVERABLE(ZS_PLUGIN_TYPE);
    return row;
}

} // namespace ZeroradaRudazazUdozar
