#pragma once

#include "secodersim/SecoderInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PcscDriver {

// PC/SC Part 10 feature tags a reader may list.
enum FeatureTag : uint8_t {
    kVerifyPinStart = 0x01,
    kVerifyPinFinish = 0x02,
    kModifyPinStart = 0x03,
    kModifyPinFinish = 0x04,
    kGetKeyPressed = 0x05,
    kVerifyPinDirect = 0x06,
    kModifyPinDirect = 0x07,
    kMctReaderDirect = 0x08,
    kIfdPinProperties = 0x0A,
};

// The control code the emulated readers give a feature, in the range a
// CCID driver on Linux uses (SCARD_CTL_CODE(0x330000 + tag)).
inline constexpr uint32_t controlCodeOf(uint8_t tag)
{
    return 0x42000000u + 0x330000u + tag;
}

// One kind of reader the driver emulates. `name` is what DEVICENAME names,
// `friendlyName` what pcscd shows (and the manufacturer is read from).
struct ReaderProfile {
    std::string name;
    std::string friendlyName;
    std::vector<uint8_t> features;
    // wLcdLayout of the PIN properties, when the reader lists them.
    std::optional<uint16_t> lcdLayout;
    // Secoder readers: PIN structures and terminal commands in FF 91
    // commands of SCardTransmit.
    bool tunnel = false;
    // Secoder readers: what the Secoder model answers to the info command;
    // its commands come tunnelled (FF 91) or by MCT_READERDIRECT.
    std::optional<SecoderSim::SecoderInfo> secoder;
    // KOBIL readers put the PIN digits at the insertion offset of a change
    // itself, where others add the PIN position of bmFormatString.
    bool digitsAtInsertionOffset = false;
    // The card is offered with T=0 only (vpcd always offers T=1).
    bool t0Only = false;
    // What GET STATUS of the manufacturer answers (CT-BCS data object 46).
    std::string manufacturerData;

    bool lists(uint8_t tag) const;
};

// Every profile: "direct" (direct PIN features with display and
// MCT_READERDIRECT), "kobil" (direct, no display, no MCT_READERDIRECT),
// "startfinish" (start/finish with GET_KEY_PRESSED), "nokey" (start/finish
// without it), "tunnel" (Secoder FF 91 tunnel), "t0" (direct, T=0 only),
// "chiptan" (a TAN generator, Secoder commands in the FF 91 tunnel),
// "chiptandirect" (a TAN generator, Secoder commands by MCT_READERDIRECT).
const std::vector<ReaderProfile>& readerProfiles();
// Null for a name no profile has.
const ReaderProfile* findProfile(const std::string& name);

} // namespace PcscDriver
