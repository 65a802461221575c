#pragma once

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar::Printing {

// Document units: a logical page is PageWidth by PageHeight; page n (from
// 0) covers the vertical range PageHeight * n to PageHeight * (n + 1).
inline constexpr int32_t PageWidth = 468;
inline constexpr int32_t PageHeight = 742;

inline constexpr int32_t KindText = 0;
inline constexpr int32_t KindPage = 1;

// Fonts of a text; any other value keeps the font selected before.
inline constexpr int32_t FontCourier = 0;
inline constexpr int32_t FontTimes = 1;
inline constexpr int32_t FontTimesBold = 2;

// Alignments; any other value is left.
inline constexpr int32_t AlignLeft = 0;
inline constexpr int32_t AlignCenter = 1;
inline constexpr int32_t AlignRight = 2;

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// One item of a document: a text, or the start of a new page.
struct Entry {
    int32_t kind = KindText;
    std::string text; // UTF-8; empty for a page
    // A text's cursor rectangle when it was added; a page's rectangle.
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float spacing = 0; // line spacing factor
    int32_t font = 0;
    int32_t size = 0; // points
    int32_t align = 0;
};

} // namespace ZeroradaRudazazUdozar::Printing
