// The row of the ActiveX test library: a control of its own, with ids of
// its own, that the tests register beside the deliverables. Its main
// factory is the NPAPI test library's, with the test mode in every row.
// Built for the tests only; never shipped.
#include "ActiveXDeliverable.h"

namespace ZeroradaRudazazUdozar {

const ActiveXDeliverable& activeXDeliverable()
{
    static constexpr auto id = [](uint8_t role) {
        return Com::GUID{
            0x7C3D5E10u + role, 0x51A2, 0x4B7F, {0x8E, 0x64, 0x21, 0x0A, 0x91, 0x3C, role, 0x7E}};
    };
    static constexpr ActiveXDeliverable row{u"SealkitActiveXTest-x64",
                                            id(1),
                                            id(2),
                                            id(3),
                                            id(4),
                                            id(5),
                                            u"SEALKITTEST.ActiveXTestCtrl.1",
                                            u"SEALKITTEST.ActiveXTestPropPage.1",
                                            u"SEALKITTESTLib",
                                            u"_DActiveXTest",
                                            u"_DActiveXTestEvents",
                                            u"Sealkit-ActiveX-Test"};
    return row;
}

} // namespace ZeroradaRudazazUdozar
