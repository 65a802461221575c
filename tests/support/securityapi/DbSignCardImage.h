#pragma once

#include "cardsim/SimulatedCard.h"
#include "dbsignapplet/DbSignApplet.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZsTest {

// A DbSign signature card for the card simulator: the SafeSign (PKCS #15)
// application and the card manager as DFs, EF(TokenInfo) 5032 under the MF
// (117 bytes holding the card-name text at an offset of the options), the
// PIN 3 and the PUK 1 as 15-byte fields, and the applet's key commands with
// keys 0 and 1 of the sizes the options name (0: no such key). The keys
// come from a pool made once per process, as does every key the card
// generates, so that a test does not wait for RSA generation.
namespace DbSignImage {
inline constexpr uint16_t kSafeSign = 0x5015;
inline constexpr uint16_t kCardManager = 0x4000;
inline constexpr uint16_t kTokenInfo = 0x5032;
inline constexpr uint8_t kPinReference = 3;
inline constexpr uint8_t kPukReference = 1;

struct Options {
    // Characters no hexadecimal trace can hold by chance.
    std::string pin = "Zs#1234";
    std::string puk = "Puk#87654321";
    uint8_t pinTries = 3;
    uint8_t pukTries = 3;
    // The PIN in transport state: the PIN then holds the transport PIN.
    bool transport = false;
    unsigned key0Bits = 2048;
    unsigned key1Bits = 0;
    // The bits of a key the card generates.
    unsigned generatedBits = 2048;
    // The text in EF(TokenInfo) and where it starts.
    std::string tokenText = "Deutsche Bank Signature Card";
    size_t tokenOffset = 40;
    // The CPLC answer (45 bytes: 9F 7F 2A and 42 bytes of data unless set).
    CardSim::Bytes cplc;
    CardSim::Bytes serial = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::string identity = "DBSIGN-0001";
    uint32_t seed = 1;
};

struct Card {
    std::shared_ptr<CardSim::SimulatedCard> card;
    std::shared_ptr<CardSim::DbSignApplet> applet;
};

Card make(const Options& options = {});
// The 45-byte CPLC answer of a card whose options leave it unset.
CardSim::Bytes defaultCplc();
// The medium id the card reports: CPLC bytes 3 to 18 (or all of a shorter
// CPLC), then the serial.
CardSim::Bytes mediumId(const Options& options = {});
// The n-th pooled key of the size (made at its first use).
CardSim::DbSignApplet::Key pooledKey(unsigned bits, size_t n);
// A PIN's 15-byte field.
CardSim::Bytes pinField(const std::string& pin);
// The PUK's tries left on the card.
uint8_t pukTriesLeft(const CardSim::SimulatedCard& card);
} // namespace DbSignImage

} // namespace ZsTest
