#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>

namespace CardSim {

// The commands of a BDB banking card on the card simulator, around the
// files and the two PINs of DF_BANKING that the simulator keeps:
// - the class-I PIN 90: VERIFY without data answers 69 85 while it is
//   initial and 67 00 once it is set;
// - the EG-PIN 91 (terminal code): VERIFY answers 69 85 while it is initial;
// - a successful CHANGE REFERENCE DATA of either leaves it verified;
// - UPDATE BINARY and UPDATE RECORD need the EG-PIN, MANAGE SECURITY
//   ENVIRONMENT, PERFORM SECURITY OPERATION, GENERATE ASYMMETRIC KEY PAIR and
//   the key activation F0 47 the class-I PIN (69 82); the key commands
//   answer 90 00 without data unless a test scripts their answers;
// - READ BINARY with Le 00 answers the rest of the file with 90 00;
// - 80 F6 00 01 answers the card data C2 01 and the variant byte (21, 22,
//   23); on variant 3, 80 F0 9C 00 01 k 00 answers the IPF record of key k;
// - SELECT of EF_KD_ID (00 A4 00 00 02 A6 04) answers an FCI with the file
//   length in bytes 4 and 5.
class BdbApplet {
public:
    static constexpr uint16_t kDfBanking = 0xA600;
    static constexpr uint16_t kIpf = 0xB300;
    static constexpr uint16_t kKdId = 0xA604;
    static constexpr uint8_t kPin = 0x90;
    static constexpr uint8_t kEgPin = 0x91;

    explicit BdbApplet(int variant) : variant_(variant) {}

    static void install(SimulatedCard& card, const std::shared_ptr<BdbApplet>& applet);

    Response answer(SimulatedCard& card, const CommandApdu& apdu);

private:
    Response verify(SimulatedCard& card, const CommandApdu& apdu);
    Response change(SimulatedCard& card, const CommandApdu& apdu);
    Response select(SimulatedCard& card, const CommandApdu& apdu);
    Response ipfRecord(SimulatedCard& card, const CommandApdu& apdu) const;

    int variant_;
};

} // namespace CardSim
