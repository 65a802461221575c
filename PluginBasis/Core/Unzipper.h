#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/ZipContainer.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// Reads whole entries of a zip archive held in memory (the dialog parameters
// a page sends). The archive comes from outside, so no entry may unpack to
// more than MaxEntrySize bytes, and buffers grow with the data that actually
// arrives rather than with the size the archive declares.
class Unzipper : public SecurityApi::HeapObject {
public:
    static constexpr uint32_t MaxEntrySize = 16 * 1024 * 1024;

    // Opens the archive; ZipException when the bytes are not one.
    explicit Unzipper(const SecurityApi::ByteArray& archive);

    // Letter case of the name is ignored.
    bool hasEntry(const std::string& name);
    // The entry's content; the empty array when there is no such entry (use
    // hasEntry to tell an empty entry from a missing one). ZipException
    // "ZIP entry exceeds 2G" or "ZIP entry exceeds 16M" for an entry too
    // large, and the archive's own errors (a checksum mismatch among them).
    SecurityApi::ByteArray readEntry(const std::string& name);

private:
    ZipContainer container_;
};

} // namespace ZeroradaRudazazUdozar
