#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>

namespace CardSim {

// The key commands of a DES type-1 bank card on the card simulator, with
// two-key Triple-DES keys the test sets:
// - READ RECORD with secure messaging (08 B2 01 P2, P2 the hash input
//   file's short identifier × 8 + 4) whose data are BA 0C B4 0A 87 08, the
//   left part of a hash value, 96 01 00: it answers 81 L with record 1 of
//   the hash input file, then 8E 08 and the ISO/IEC 9797-1 algorithm-3 MAC
//   (zero padding) of the signing key over the left part and the record;
// - INTERNAL AUTHENTICATE 00 88 00 83 with 8 bytes: those bytes encrypted
//   with the cipher key (Triple-DES-ECB).
// Both need the PIN verified (69 82) and Le (67 00); other secure-messaging
// objects are refused with 69 88, another key with 6A 88, another length with
// 67 00.
class DesTyp1Applet {
public:
    struct Layout {
        uint8_t pinReference = 0x81;
        // The hash input file: its identifier and short identifier.
        uint16_t hashInputFile = 0;
        uint8_t hashInputSfi = 0x1B;
        uint8_t cipherKeyNumber = 3;
    };

    DesTyp1Applet(Layout layout, Bytes signingKey, Bytes cipherKey);

    // Answers instruction B2 of class 08 and 88 of class 00.
    static void install(SimulatedCard& card, const std::shared_ptr<DesTyp1Applet>& applet);

    // ISO/IEC 9797-1 MAC algorithm 3 with a 16-byte key, data filled with
    // zeros to whole blocks.
    static Bytes retailMac(const Bytes& key, const Bytes& data);
    // Two-key Triple-DES-ECB of whole blocks.
    static Bytes tripleDesEcb(const Bytes& key, const Bytes& data, bool encrypt);

    Response answer(SimulatedCard& card, const CommandApdu& apdu);
    // How many secure-messaging READ RECORDs were answered with a MAC.
    unsigned macCount() const noexcept { return macCount_; }

private:
    Response secureRead(SimulatedCard& card, const CommandApdu& apdu);
    Response internalAuthenticate(SimulatedCard& card, const CommandApdu& apdu);

    Layout layout_;
    Bytes signingKey_;
    Bytes cipherKey_;
    unsigned macCount_ = 0;
};

} // namespace CardSim
