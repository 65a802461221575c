#pragma once

#include "Common/Values/ByteArray.h"
#include "support/RsaKeyMaker.h"

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZsTest {

// A SECCOS signature card for the card simulator, built to the options:
// - MF: EF_ID (0003, record 1 the medium id), EF_PWDD (0015), EF_FBZ (0016,
//   record 1 the live retry counter of the card PIN), EF_RCD (0035),
//   EF_PWDSTATE (0037) and the card PIN 03 (ASCII, with its PUK);
// - the standard application: EF_ID by SFI 19, the same bytes as the MF's,
//   and the notepad EF_NP (A611, SFI 1A) guarded by the card PIN;
// - DF_SIG: EF_KEYD (0013: DS, AUT and KE descriptors), EF_FBZ and EF_RCD,
//   the public keys EF_PK_CH_AUT/KE/DS (0E02-0E04), the certificates
//   EF_C_X509_CH_AUT/KE/DS (C500, C200, C000) and the signature PIN 81
//   (format 2, with its PUK);
// - the key commands of the SECCOS applet with the private keys AUT 02 FF,
//   DS 04 FF and KE 03 FF (when there is a KE key); EF_KEYD shows the DS
//   counter the digital signatures count down;
// - DF_TAN (EF_FBZ record 1 the automatic TAN PIN 81, record 2 the user TAN
//   PIN 80) and DF_BANKING_20 when asked for.
// The medium id holds the card number as BCD digits in bytes 3 to 8 and the
// generation in byte 23.
namespace SeccosImage {
inline constexpr uint16_t kStdApplication = 0xA000;
inline constexpr uint16_t kDfSig = 0xA100;
inline constexpr uint16_t kDfTan = 0xA200;
inline constexpr uint16_t kDfBanking20 = 0xA300;
inline constexpr uint8_t kCardPinReference = 0x03;
inline constexpr uint8_t kSignaturePinReference = 0x81;
inline constexpr uint8_t kTanPinReference = 0x80;
inline constexpr uint8_t kAutoTanPinReference = 0x81;
inline constexpr uint8_t kMediumIdSfi = 0x19;
inline constexpr uint8_t kNotepadSfi = 0x1A;
inline constexpr uint16_t kNotepad = 0xA611;
// The private keys of the key commands, each of version FF.
inline constexpr uint8_t kAutKeyNumber = 0x02;
inline constexpr uint8_t kKeKeyNumber = 0x03;
inline constexpr uint8_t kDsKeyNumber = 0x04;
inline constexpr uint8_t kKeyVersion = 0xFF;

struct Options {
    // Byte 23 of EF_ID: 5, 6 or 7 (any other value is taken as it is).
    uint8_t generation = 7;
    // Readable authentication certificate (else the certificate files are
    // zeros).
    bool certificates = true;
    // DS public key present (else EF_PK_CH_DS begins 81 82 00 00).
    bool dsKey = true;
    // Bits of the digital signature key (the DS key of keys()).
    int dsKeyBits = 1024;
    bool keyExchangeKey = true;
    bool dfTan = true;
    bool dfBanking20 = false;
    bool pwdState = true;
    // Record 1 of the EF_RCD files (more than one byte: a PUK exists).
    CardSim::Bytes cardPukRecord{0x01, 0x08};
    CardSim::Bytes signaturePukRecord{0x01, 0x08};
    bool transportCardPin = false;
    bool transportSignaturePin = false;
    // The records of the MF's EF_PWDD; empty: the one record of password 03.
    std::vector<CardSim::Bytes> pwddRecords;
    // Twelve digits, bytes 3 to 8 of the medium id (hexadecimal digits
    // above 9 make a card whose automatic TAN PIN cannot be built).
    std::string cardNumber = "672049183517";
    // Length of EF_ID record 1 (24 and more; shorter cuts byte 23 off).
    size_t mediumIdLength = 24;
    // DS and AUT signature counters as stored (counting down).
    uint16_t dsCounterStored = 0xFFF0;
    uint16_t autCounterStored = 0xFF00;
    std::string cardPin = "card1234";
    std::string cardPuk = "11223344";
    std::string signaturePin = "246810";
    std::string signaturePuk = "13579024";
    std::string tanPin = "5678";
    uint8_t tries = 3;
    // The count record 2 of DF_TAN's EF_FBZ shows, when not the tries left
    // of the user TAN PIN.
    std::optional<uint8_t> tanCounterShown;
    std::optional<CardSim::Bytes> atr;
    uint32_t seed = 1;
    // The notepad EF_NP of the standard application (A611, SFI 1A), read
    // and written after the card PIN: its records (free: 00) and the
    // content of some of them by record number from 1.
    size_t notepadRecords = 10;
    std::vector<std::pair<size_t, CardSim::Bytes>> notepadContent;
    // UPDATE RECORD with more data is refused (67 00).
    std::optional<size_t> maxRecordLength;
    // GENERATE AC of the TAN application answers in format 2 (else 1).
    bool acFormat2 = false;
};

// The keys whose public halves and certificates the card holds.
struct Keys {
    const TestRsaKey* aut;
    const TestRsaKey* ke;
    const TestRsaKey* ds;
};
Keys keys();
// The keys of a card made with the options.
Keys keys(const Options& options);

std::shared_ptr<CardSim::SimulatedCard> make(const Options& options = {});
// Record 1 of EF_ID, the medium id of a card made with the options.
CardSim::Bytes mediumId(const Options& options = {});
// The automatic TAN PIN: the digits of bytes 3 to 8 of the medium id.
std::string autoTanPin(const Options& options = {});
// The content of a public-key file: 81 82 n modulus 82 82 e exponent.
CardSim::Bytes publicKeyFile(const TestRsaKey& key);
// The DER certificate of a key file of the card, the same for every card
// and call.
SecurityApi::ByteArray certificateOf(const TestRsaKey& key);
} // namespace SeccosImage

} // namespace ZsTest
