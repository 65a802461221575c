#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

#include <vector>

namespace SecurityApi {

// The envelope of an RDH-1 key file: one F1 element whose value holds F2,
// the F3 user key rings, the F4 bank connections, the F5 bank keys, F6 and,
// last, the F7 MAC over all bytes of the envelope in front of the MAC value.
class Rdh1DiskFileLayout {
public:
    struct Parts {
        // The first (F1 value length + 3) bytes of the file: what the MAC
        // check works on.
        ByteArray envelope;
        TlvElementList files;
        TlvElementList fileVersions;
        TlvElementList userKeyRings;
        TlvElementList bankConnections;
        TlvElementList bankKeys;
        TlvElementList timestamps;
        TlvElementList macs;
    };

    Rdh1DiskFileLayout() = delete;

    // Splits a whole file. Exactly one F1 at the top level and one F2, F6 and
    // F7 each inside it, else SecurityFileException 448 naming "tlvF1",
    // "tlvF2", "tlvF6" or "tlvF7"; each tag is found by its own scan, so the
    // order inside F1 does not matter. Bytes after F1 are left out.
    static Parts split(const ByteArray& file);

    // Whether the retail MAC under the MAC key over the envelope without its
    // last (length of the stored MAC) bytes equals the stored MAC; compared in
    // constant time. A file whose F7 is not last inside F1 fails.
    static bool macMatches(const ByteArray& envelope, const ByteArray& storedMac,
                           const ByteArray& macKey);

    // The whole file of these record values in the written order, with the
    // timestamp value as given and its MAC under the MAC key.
    // ParameterException 531 when the envelope's value would pass 65535
    // bytes; nothing is built then.
    static ByteArray write(const std::vector<ByteArray>& userKeyRingValues,
                           const std::vector<ByteArray>& bankConnectionValues,
                           const std::vector<ByteArray>& bankKeyValues,
                           const ByteArray& timestampValue, const ByteArray& macKey);
};

} // namespace SecurityApi
