// What a SECCOS card's notepad holds of a bank access after a run, read
// behind the card's back, and the values a test writes there beforehand.
#pragma once

#include "EndToEndSupport.h"

#include "support/RsaKeyMaker.h"
#include "support/SeccosCardImage.h"

#include <openssl/evp.h>

#include <cstdint>
#include <optional>
#include <string>

namespace InitNotepad {

inline std::string tlv(const std::string& tag, const std::string& value)
{
    return std::string(1, static_cast<char>(std::stoi(tag, nullptr, 16))) +
           std::string(1, static_cast<char>(value.size())) + value;
}

// The value of the first element with this one-byte tag, searched through
// the constructed elements (tags with bit 0x20) of a BER-TLV text.
inline std::optional<std::string> find(const std::string& data, uint8_t tag)
{
    size_t i = 0;
    while (i + 2 <= data.size()) {
        const uint8_t t = static_cast<uint8_t>(data[i]);
        size_t length = static_cast<uint8_t>(data[i + 1]);
        size_t header = 2;
        if (length == 0x81 || length == 0x82) {
            const size_t bytes = length - 0x80;
            length = 0;
            for (size_t k = 0; k < bytes && i + 2 + k < data.size(); ++k) {
                length = length * 256 + static_cast<uint8_t>(data[i + 2 + k]);
            }
            header += bytes;
        }
        if (t == 0 || i + header + length > data.size()) {
            return std::nullopt;
        }
        const std::string value = data.substr(i + header, length);
        if (t == tag) {
            return value;
        }
        if ((t & 0x20) != 0) {
            if (const auto inner = find(value, tag)) {
                return inner;
            }
        }
        i += header + length;
    }
    return std::nullopt;
}

// Record `number` of the notepad as text.
inline std::string record(const CardSim::SimulatedCard& card, size_t number)
{
    const CardSim::Bytes bytes = card.recordContent(ZsTest::SeccosImage::kNotepad, number);
    return std::string(bytes.begin(), bytes.end());
}

// SHA-256 over the exponent padded to the modulus length, then the modulus:
// the hash value a SECCOS card keeps of a bank key.
inline std::string bankKeyHash(const ZsTest::TestRsaKey& key)
{
    const std::string modulus = key.publicKey.getModulus().toStdString();
    std::string exponent = key.publicKey.getExponent().toStdString();
    exponent.insert(0, modulus.size() - exponent.size(), '\0');
    return NativeServiceTest::digest(EVP_sha256(), exponent + modulus);
}

// The hash-value element a card box stores of a bank signing key it is
// given: kind 2, RIPEMD-160 over the same text, padded to 32 bytes.
inline std::string storedHashInfo(const std::string& number, const std::string& version,
                                  const ZsTest::TestRsaKey& key)
{
    const std::string modulus = key.publicKey.getModulus().toStdString();
    std::string exponent = key.publicKey.getExponent().toStdString();
    exponent.insert(0, modulus.size() - exponent.size(), '\0');
    return number + version + "\x02" + std::string(12, '\0') +
           NativeServiceTest::digest(EVP_ripemd160(), exponent + modulus);
}

// The key state byte's flags.
inline constexpr uint8_t kUserKeysNotActive = 0x01;
inline constexpr uint8_t kBankKeysValidated = 0x04;

inline uint8_t keyState(const std::string& record)
{
    const auto state = find(record, 0xC5);
    return state && !state->empty() ? static_cast<uint8_t>((*state)[0]) : 0;
}

// A notepad record of the bank 280:12345678 with the bank signing key's
// hash value (number, version), the user id and the user-key information
// ("NNNVVV" for the signing, cipher and digital-signing key).
inline CardSim::Bytes bankEntry(const ZsTest::TestRsaKey& bankKey, const std::string& number,
                                const std::string& version, const std::string& userId,
                                const std::string& userKeys, uint8_t state = kBankKeysValidated)
{
    const std::string bank =
        tlv("E1", tlv("C2", "280") + tlv("C3", "12345678") +
                      tlv("C4", number + version + "\x03" + bankKeyHash(bankKey)) +
                      tlv("C5", std::string(1, static_cast<char>(state))));
    const std::string communication = tlv("E2", tlv("C6", "\x02") + tlv("C7", "hbci.example"));
    const std::string user = tlv("E3", tlv("C8", userId) + tlv("CA", userKeys));
    const std::string raw = tlv("F0", tlv("C0", "002") + bank + communication + user);
    return CardSim::Bytes(raw.begin(), raw.end());
}

} // namespace InitNotepad
