/*
 * Builds the fixed table of emulated reader kinds and looks entries up in it. The table is made
 * once, on the first call of readerProfiles, and is constant afterwards, so references and
 * pointers into it stay valid while the program runs. findProfile goes through that same table,
 * and lists answers whether a profile offers a given feature tag.
 */
#include "pcscdriver/ReaderProfile.h"

#include <algorithm>

namespace PcscDriver {

bool ReaderProfile::lists(uint8_t tag) const
{
    return std::find(features.begin(), features.end(), tag) != features.end();
}

const std::vector<ReaderProfile>& readerProfiles()
{
    // A function-local static is initialised once even when several threads call first. The lambda
    // lets the vector be const although it is filled step by step.
    static const std::vector<ReaderProfile> profiles = [] {
        std::vector<ReaderProfile> all;
        ReaderProfile direct;
        direct.name = "direct";
        direct.friendlyName = "REINER SCT cyberJack pinpad";
        direct.features = {kVerifyPinDirect, kModifyPinDirect, kMctReaderDirect, kIfdPinProperties};
        direct.lcdLayout = 0x0210;
        direct.manufacturerData = "DERSCPINPAD";
        all.push_back(direct);

        ReaderProfile kobil;
        kobil.name = "kobil";
        kobil.friendlyName = "KOBIL KAAN Advanced";
        kobil.features = {kVerifyPinDirect, kModifyPinDirect, kIfdPinProperties};
        // Zero is a value that is set, unlike the empty optional of profiles that leave lcdLayout
        // alone.
        kobil.lcdLayout = 0x0000;
        kobil.digitsAtInsertionOffset = true;
        all.push_back(kobil);

        ReaderProfile startFinish;
        startFinish.name = "startfinish";
        startFinish.friendlyName = "SCM SPR532";
        startFinish.features = {kVerifyPinStart,  kVerifyPinFinish, kModifyPinStart,
                                kModifyPinFinish, kGetKeyPressed,   kMctReaderDirect};
        startFinish.manufacturerData = "DESCMSPR532";
        all.push_back(startFinish);

        // Starting from a copy keeps the manufacturer data of startFinish; only the names and the
        // feature list are replaced.
        ReaderProfile noKey = startFinish;
        noKey.name = "nokey";
        noKey.friendlyName = "OMNIKEY Start Finish";
        noKey.features = {kVerifyPinStart, kVerifyPinFinish, kModifyPinStart, kModifyPinFinish};
        all.push_back(noKey);

        ReaderProfile tunnel;
        tunnel.name = "tunnel";
        tunnel.friendlyName = "Secoder Tunnel Reader";
        tunnel.tunnel = true;
        tunnel.secoder = SecoderSim::SecoderInfo::secoder();
        all.push_back(tunnel);

        ReaderProfile t0;
        t0.name = "t0";
        t0.friendlyName = "Generic T0 Pinpad";
        t0.features = {kVerifyPinDirect, kModifyPinDirect};
        t0.t0Only = true;
        all.push_back(t0);

        ReaderProfile chipTan;
        chipTan.name = "chiptan";
        chipTan.friendlyName = "Secoder chipTAN Tunnel Reader";
        chipTan.tunnel = true;
        chipTan.secoder = SecoderSim::SecoderInfo::tanGenerator();
        all.push_back(chipTan);

        ReaderProfile chipTanDirect;
        chipTanDirect.name = "chiptandirect";
        chipTanDirect.friendlyName = "Secoder chipTAN Direct Reader";
        // The tunnel flag keeps its default of false here, which together with this feature
        // separates the profile from chipTan.
        chipTanDirect.features = {kMctReaderDirect};
        chipTanDirect.secoder = SecoderSim::SecoderInfo::tanGenerator();
        all.push_back(chipTanDirect);
        return all;
    }();
    return profiles;
}

// Compares names exactly, including case. The pointer refers to the shared table, so the caller
// must not free it.
const ReaderProfile* findProfile(const std::string& name)
{
    for (const ReaderProfile& profile : readerProfiles()) {
        if (profile.name == name) {
            return &profile;
        }
    }
    return nullptr;
}

} // namespace PcscDriver
