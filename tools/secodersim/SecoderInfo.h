#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SecoderSim {

using Bytes = std::vector<uint8_t>;

// What a Secoder reader says of itself to the info command, as a table:
// languages (84), identifier (40), specification versions (80), the
// manufacturer (81), the reader properties (91), the reader id (92) and the
// applications (A0, name 40 and version 80). Elements in this order.
struct SecoderInfo {
    struct Application {
        std::string name;
        std::string version;
    };

    std::vector<std::string> languages = {"de"};
    std::vector<std::string> identifiers = {"SECODER"};
    std::vector<std::string> versions = {"1.2.0"};
    std::optional<std::string> manufacturer = std::string("Zantrel Test");
    // Flags, characters per line, lines, maximum data length (big-endian).
    std::vector<Bytes> properties = {{0x00, 0x14, 0x04, 0x01, 0x00}};
    std::vector<Bytes> readerIds = {{0x5A, 0x53, 0x30, 0x30, 0x30, 0x31}};
    std::vector<Application> applications = {
        {"tan", "1.1.2"}, {"aut", "1.1.2"}, {"sig", "1.1.2"}, {"ctn", "1.2.0"}};

    // A Secoder with every application, and a pure TAN generator.
    static SecoderInfo secoder();
    static SecoderInfo tanGenerator();

    // The answer data (without status word).
    Bytes encode() const;
};

// One BER-TLV element with a one-byte tag (lengths in the 81 and 82 forms
// from 128 bytes on).
Bytes tlv(uint8_t tag, const Bytes& value);
Bytes tlv(uint8_t tag, const std::string& value);

} // namespace SecoderSim
