#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace PcscDriver {

using Bytes = std::vector<uint8_t>;

// A PIN_VERIFY_STRUCTURE or PIN_MODIFY_STRUCTURE of PC/SC Part 10 as a
// CCID reader reads it (little-endian fields), and the insertion of typed
// PINs into its command as such a reader makes it. Written from Part 10
// itself, so that a structure our reader builds wrongly puts the PIN where
// the card does not expect it.
struct PinStructure {
    bool modify = false;
    uint8_t timerOut = 0;
    uint8_t timerOut2 = 0;
    uint8_t formatString = 0;
    uint8_t pinBlockString = 0;
    uint8_t pinLengthFormat = 0;
    uint8_t insertionOffsetOld = 0;
    uint8_t insertionOffsetNew = 0;
    uint8_t maxDigits = 0;
    uint8_t minDigits = 0;
    uint8_t confirmPin = 0;
    uint8_t entryValidation = 0;
    uint8_t numberMessage = 0;
    uint16_t langId = 0;
    uint8_t msgIndex[3] = {};
    Bytes command;

    // bConfirmPIN bit 1: the current PIN is typed too.
    bool currentPinTyped() const { return modify && (confirmPin & 0x02) != 0; }
    // bConfirmPIN bit 0: the new PIN is typed twice.
    bool newPinConfirmed() const { return modify && (confirmPin & 0x01) != 0; }

    // Null when the bytes are not a structure of that kind (too short, or
    // ulDataLength disagrees with what follows).
    static std::optional<PinStructure> parseVerify(const Bytes& bytes);
    static std::optional<PinStructure> parseModify(const Bytes& bytes);
};

// The command with the typed PINs in it (Lc set to the grown data), or null
// when the structure cannot place them (RFU PIN type, a block too small,
// non-digits). `digitsAtInsertionOffset`: the KOBIL reading of a change's
// insertion offsets.
std::optional<Bytes> insertPins(const PinStructure& structure, const std::string& currentPin,
                                const std::string& newPin, bool digitsAtInsertionOffset);

} // namespace PcscDriver
