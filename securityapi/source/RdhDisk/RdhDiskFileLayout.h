#pragma once

#include "Common/Values/ByteArray.h"
#include "RdhDisk/RdhDiskFileHeader.h"
#include "RdhDisk/RdhKeyDerivation.h"
#include "RdhDisk/RdhTlvCodec.h"

#include <vector>

namespace SecurityApi {

// The top level of an RDH key file: "VN", every "KV", every D6 53 bank key,
// "RD" and, last, the "DM" MAC over everything in front of it.
class RdhDiskFileLayout {
public:
    struct Parts {
        std::vector<RdhTlvCodec::Element> bankConnections;
        std::vector<RdhTlvCodec::Element> bankKeys;
        RdhTlvCodec::Element date;
        RdhTlvCodec::Element mac;
    };

    RdhDiskFileLayout() = delete;

    // Splits a whole file and parses its header into `header`. Exactly one
    // "VN", "RD" and "DM" each, else SecurityFileException 448 naming
    // "tlvHead", "tlvDate" or "tlvMac"; the header's own checks come before
    // the date's. Elements of other tags are left out.
    static Parts split(const ByteArray& file, RdhDiskFileHeader& header);

    // Whether the MAC over the file without its last element (as long as a
    // DM element) equals `storedMac`; so a file whose DM is not last fails.
    static bool macMatches(const ByteArray& file, const ByteArray& storedMac,
                           const ByteArray& macKey, const RdhKeyDerivation& derivation);

    // The file of these record values in the written order, with its MAC.
    static ByteArray write(const ByteArray& headerValue,
                           const std::vector<ByteArray>& bankConnectionValues,
                           const std::vector<ByteArray>& bankKeyValues, const ByteArray& dateValue,
                           const ByteArray& macKey, const RdhKeyDerivation& derivation);
};

} // namespace SecurityApi
