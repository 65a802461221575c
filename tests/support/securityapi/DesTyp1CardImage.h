#pragma once

#include "cardsim/SimulatedCard.h"
#include "desapplet/DesTyp1Applet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// A DES type-1 bank card for the card simulator: the HBCI application
// (D2 76 00 00 25 48 42 02 00) with EF_ID (SFI 19, record 1 the 24-byte
// medium id), the bank file (SFI 1A, five 88-byte records), the hash input
// file (SFI 1B, one 12-byte record), the counter file (SFI 1C, one 2-byte
// record) and EF_KEYD (SFI 1E, 22-byte records: 1 the bank's key, 2 the
// signing key, 3 the cipher key, number in byte 2 and version in byte 3);
// the PIN 81 in format 2; the applet's MAC and cipher-key commands with
// the keys of the options.
namespace DesTyp1Image {
inline constexpr uint16_t kApplication = 0xA000;
inline constexpr uint16_t kMediumIdFile = 0xA019;
inline constexpr uint16_t kBankFile = 0xA01A;
inline constexpr uint16_t kHashInputFile = 0xA01B;
inline constexpr uint16_t kCounterFile = 0xA01C;
inline constexpr uint16_t kKeyDescriptionFile = 0xA01E;
inline constexpr uint8_t kPinReference = 0x81;

struct Options {
    std::string pin = "24680";
    uint8_t tries = 3;
    CardSim::Bytes signingKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    CardSim::Bytes cipherKey = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE,
                                0x31, 0x75, 0xB9, 0xFD, 0x20, 0x64, 0xA8, 0xEC};
    // The 24-byte medium id (cut or filled with blanks).
    std::string mediumId = "DES1-CARD-0000004711-280";
    // The records of the bank file by number from 1 (the others 88 zeros).
    std::vector<std::pair<size_t, CardSim::Bytes>> bankRecords;
    uint16_t counter = 0x0011;
    uint8_t signingKeyNumber = 2;
    uint8_t signingKeyVersion = 5;
    uint8_t cipherKeyNumber = 3;
    uint8_t cipherKeyVersion = 7;
    uint32_t seed = 1;
    // Another application identifier: a card of another kind.
    std::string applicationId = "D27600002548420200";
};

struct Card {
    std::shared_ptr<CardSim::SimulatedCard> card;
    std::shared_ptr<CardSim::DesTyp1Applet> applet;
};

Card make(const Options& options = {});
CardSim::Bytes mediumId(const Options& options = {});
// A bank record: name, 8 BCD digits, service, address, add-on, country
// code and user id, blank-filled.
CardSim::Bytes bankRecord(const std::string& name, const std::string& bankCode, uint8_t service,
                          const std::string& address, const std::string& addOn,
                          const std::string& country, const std::string& userId);
// The signature counter the card holds now.
uint16_t counterOf(const CardSim::SimulatedCard& card);
} // namespace DesTyp1Image

} // namespace ZsTest
