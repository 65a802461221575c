/*
 * Cuts an uploaded file down to its two ends and prepares them for display. The text getters pass
 * the cut bytes through shownText, while isText judges both ends joined together.
 */
#include "Upload/BinaryFileSlip.h"

#include "Core/Tools.h"

#include <algorithm>

namespace ZeroradaRudazazUdozar {

using SecurityApi::ByteArray;

namespace {

std::string shownText(const ByteArray& bytes)
{
    // Begins as all blanks, one per byte, so each character keeps its byte's offset.
    std::string text(bytes.size(), ' ');
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        if (BinaryFileSlip::isPrintable(bytes.get()[i])) {
            text[i] = static_cast<char>(bytes.get()[i]);
        }
    }
    return text;
}

} // namespace

ByteArray BinaryFileSlip::getFileStart(const ByteArray& file)
{
    return file.subArray(0, std::min(file.size(), ShownLength));
}

ByteArray BinaryFileSlip::getFileEnd(const ByteArray& file)
{
    const uint32_t length = std::min(file.size(), ShownLength);
    // The length never exceeds the size, so the offset cannot wrap. With 300 bytes it is 44, and
    // start and end overlap.
    return file.subArray(file.size() - length, length);
}

bool BinaryFileSlip::isPrintable(unsigned char byte)
{
    // Bytes from 128 up turn negative here and fail the lower bound.
    const auto value = static_cast<signed char>(byte);
    return value > 32 && value < 126;
}

std::string BinaryFileSlip::getFileStartText(const ByteArray& file)
{
    return shownText(getFileStart(file));
}

std::string BinaryFileSlip::getFileEndText(const ByteArray& file)
{
    return shownText(getFileEnd(file));
}

bool BinaryFileSlip::isText(const ByteArray& file)
{
    ByteArray shown = getFileStart(file);
    // In a file under 512 bytes the overlapping bytes count twice.
    shown.append(getFileEnd(file));
    // An empty file gives no share, and the comparison is false.
    return Tools::printableRatio(shown) >= 0.75f;
}

} // namespace ZeroradaRudazazUdozar
