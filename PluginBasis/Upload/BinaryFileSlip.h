#pragma once

#include "Common/Values/ByteArray.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// What the slip and the confirmation page of an uploaded file that is no
// payment file show of it: its first and last 256 bytes, as text when the
// file looks like text, else in hexadecimal.
class BinaryFileSlip {
public:
    static constexpr uint32_t ShownLength = 256;

    static SecurityApi::ByteArray getFileStart(const SecurityApi::ByteArray& file);
    static SecurityApi::ByteArray getFileEnd(const SecurityApi::ByteArray& file);
    // 33 to 125 as a signed byte: no blank, no "~", nothing above 127.
    static bool isPrintable(unsigned char byte);
    // Start and end with every byte that is not printable shown as a blank.
    static std::string getFileStartText(const SecurityApi::ByteArray& file);
    static std::string getFileEndText(const SecurityApi::ByteArray& file);
    // At least three quarters of the bytes of start and end are printable;
    // an empty file is no text.
    static bool isText(const SecurityApi::ByteArray& file);
};

} // namespace ZeroradaRudazazUdozar
