#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// A BDB banking card for the card simulator with the BDB applet:
// - MF: EF_GDO (2F02) = 5A 0A and the ten digits of the card number;
// - DF_BANKING (A600, AID D2 76 00 00 74 48 42 01 10) with EF_SEQ (A601, SFI
//   10: n + 1 records of 4 bytes), EF_KEY_LOG (A602, SFI 11: header n and a
//   descriptor per key), EF_BNK (A603, SFI 12: n records of 0xFF), EF_KD_ID
//   (A604), IPF (B300: byte 0 the record count, then the 121-byte records
//   of the user keys and both bank-key areas);
// - the class-I PIN 90 and the EG-PIN 91, initial (their value the standard
//   terminal code: card-number digits 5 to 9 and three blanks) or set.
// n is the bank-slot count; variants 1 to 3 lay the files out as the card
// variants do.
namespace BdbImage {
inline constexpr uint16_t kDfBanking = 0xA600;
inline constexpr uint16_t kEfGdo = 0x2F02;
inline constexpr uint16_t kEfSeq = 0xA601;
inline constexpr uint16_t kKeyLog = 0xA602;
inline constexpr uint16_t kEfBnk = 0xA603;
inline constexpr uint16_t kKdId = 0xA604;
inline constexpr uint16_t kIpf = 0xB300;
inline constexpr uint8_t kPin = 0x90;
inline constexpr uint8_t kEgPin = 0x91;

struct Options {
    int variant = 2;
    int slots = 5;
    std::string cardNumber = "4711086420";
    // Initial codes carry the standard terminal code; set ones these values
    // (the EG-PIN's empty: the standard code).
    bool initialPin = true;
    bool initialEgPin = true;
    std::string pin = "24680";
    std::string egPin;
    uint8_t tries = 3;
    // The first SELECT of DF_BANKING by its AID answers 6D 00.
    bool selectRefusedOnce = false;
    // EF_KD_ID: header (entries, capacity), entry bytes and ids; empty: n
    // empty entries and a capacity of min(15, 2n).
    std::optional<CardSim::Bytes> kdIdContent;
    // Its length (at least the content's; filled with FF).
    size_t kdIdLength = 0;
    // The key-log header's buffer-lock bits (0x08 cipher, 0x80 signing).
    uint8_t keyLogLocks = 0;
    uint32_t seed = 7;
    // The card answers a signature as n - s instead of s.
    bool answersComplement = false;
};

std::shared_ptr<CardSim::SimulatedCard> make(const Options& options = {});
// EF_GDO's bytes and the medium id (bytes 2..11) of a card of the options.
CardSim::Bytes efGdo(const Options& options = {});
CardSim::Bytes mediumId(const Options& options = {});
// The standard terminal code, 8 bytes.
std::string standardCode(const Options& options = {});
// The user-key numbers of the IPF file in the card's order, then the bank
// signing keys, then the bank cipher keys.
std::vector<uint8_t> ipfKeyNumbers(const Options& options = {});
// One IPF record: key number, algorithm 09, usage, modulus least
// significant byte first.
CardSim::Bytes ipfRecord(uint8_t keyNumber, uint8_t usage, const CardSim::Bytes& modulus);
// The modulus (most significant byte first) the image gives a key.
CardSim::Bytes modulusOf(uint8_t keyNumber, uint32_t seed = 7);
// Where a key's descriptor lies in the key log of a card of the options
// (the card's own layout tables, as the applet keeps them).
size_t keyLogOffset(uint8_t keyNumber, const Options& options = {});
// What the card's DF_BANKING files hold: the key log, IPF, EF_KD_ID, then
// every record of EF_BNK and of EF_SEQ.
std::vector<CardSim::Bytes> contents(const CardSim::SimulatedCard& card,
                                     const Options& options = {});
} // namespace BdbImage

} // namespace ZsTest
