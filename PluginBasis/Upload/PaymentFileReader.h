#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// Reads the file the user chose for an upload. Only a regular file is
// accepted: a pipe would block the program until its writer ends, and a
// device would read as empty or without end. The file is opened once, so
// what was examined is what is read.
class PaymentFileReader {
public:
    // The largest file accepted (2 GiB); larger ones are refused before
    // anything is read.
    static constexpr uint64_t MaximumSize = uint64_t{1} << 31;

    // Opens and examines the file; isReadable tells the outcome.
    explicit PaymentFileReader(const std::string& path);
    ~PaymentFileReader();
    PaymentFileReader(const PaymentFileReader&) = delete;
    PaymentFileReader& operator=(const PaymentFileReader&) = delete;

    // A regular file that could be opened for reading and is no larger than
    // MaximumSize.
    bool isReadable() const noexcept { return descriptor_ >= 0; }
    // The whole file; false when reading fails. The bytes are allocated
    // once, at the size the file had when it was opened.
    bool read(SecurityApi::ByteArray& result);

private:
    int descriptor_ = -1;
    uint64_t size_ = 0;
};

} // namespace ZeroradaRudazazUdozar
