#pragma once

#include <cstdint>
#include <string>

namespace SecurityApi {

// One line of text for the Secoder display as the data confirmation sends
// it: the element kind and attribute of the visualisation data, where the
// text stands in its field (R right: sent as it is, L left: filled with
// blanks to the end of the line) and how many positions come before it.
struct SecoderDisplayData {
    // In code page 1252.
    std::string displayText;
    unsigned char kind = 0xEF;
    unsigned char attribute = 0x00;
    char alignment = 'R';
    int32_t indent = 0;

    // The line as the plain data confirmation shows a text.
    static SecoderDisplayData ofText(std::string text);
};

} // namespace SecurityApi
