#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Device contexts and print devices, in place of the GDI calls that the
// printing of the plug-in code makes: device capabilities, mapping mode and
// viewport origin, fonts, text drawing, and the print job (document, pages,
// abort procedure). Coordinates are device pixels unless a mapping mode
// says otherwise; the y axis points down.
namespace Platform {

struct DeviceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// Indexes of getDeviceCaps.
inline constexpr int32_t CapsLogPixelsX = 88;
inline constexpr int32_t CapsLogPixelsY = 90;
inline constexpr int32_t CapsPhysicalWidth = 110;
inline constexpr int32_t CapsPhysicalHeight = 111;
inline constexpr int32_t CapsPhysicalOffsetX = 112;
inline constexpr int32_t CapsPhysicalOffsetY = 113;

// Mapping modes and background modes.
inline constexpr int32_t MapModeText = 1;
inline constexpr int32_t BackgroundTransparent = 1;
inline constexpr int32_t BackgroundOpaque = 2;

// Flags of drawText.
inline constexpr uint32_t DrawTextLeft = 0x0000;
inline constexpr uint32_t DrawTextCenter = 0x0001;
inline constexpr uint32_t DrawTextRight = 0x0002;
inline constexpr uint32_t DrawTextTop = 0x0000;
inline constexpr uint32_t DrawTextWordBreak = 0x0010;
inline constexpr uint32_t DrawTextNoClip = 0x0100;

// Font values.
inline constexpr int32_t FontWeightNormal = 400;
inline constexpr int32_t FontWeightBold = 700;
inline constexpr uint8_t FontCharSetAnsi = 0;
inline constexpr uint8_t FontOutPrecisionOutline = 8;
inline constexpr uint8_t FontClipPrecisionDefault = 0;
inline constexpr uint8_t FontQualityAntialiased = 4;
inline constexpr uint8_t FontPitchFixed = 1;
inline constexpr uint8_t FontPitchVariable = 2;

// What a font is made of. A negative height is the character height (the
// em size) in device pixels; a positive one the cell height.
struct FontDescription {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = FontWeightNormal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charSet = FontCharSetAnsi;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::u16string faceName;

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// A font made by a device context; 0 is no font.
using FontHandle = uint32_t;

// A surface to draw on.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    virtual int32_t getDeviceCaps(int32_t index) const = 0;
    // Each returns the previous value.
    virtual int32_t setBackgroundMode(int32_t mode) = 0;
    virtual int32_t setMapMode(int32_t mode) = 0;
    // Device point (0, 0) of later drawing lies at (x, y).
    virtual void setViewportOrigin(int32_t x, int32_t y) = 0;

    virtual FontHandle createFont(const FontDescription& description) = 0;
    // Returns the font selected before (0 for the device's own font).
    virtual FontHandle selectFont(FontHandle font) = 0;
    virtual bool deleteFont(FontHandle font) = 0;

    // Draws the text into the rectangle; returns the height of the drawn
    // text, 0 on failure.
    virtual int32_t drawText(std::u16string_view text, const DeviceRect& rect, uint32_t format) = 0;
};

// Return value of the print-job calls on failure.
inline constexpr int32_t PrintJobError = -1;

// Called by the device while it prints; returning false cancels the job.
using PrintAbortProcedure = std::function<bool(int32_t error)>;

// A printer's device context with its print job. Nothing reaches the
// printer before endDocument.
class PrintDevice : public DeviceContext {
public:
    // A positive value on success, PrintJobError on failure.
    virtual int32_t setAbortProcedure(PrintAbortProcedure procedure) = 0;
    // The job number (greater than 0), or 0 or less on failure.
    virtual int32_t startDocument(std::u16string_view documentName) = 0;
    virtual int32_t startPage() = 0;
    virtual int32_t endPage() = 0;
    virtual int32_t endDocument() = 0;
    virtual int32_t abortDocument() = 0;
};

} // namespace Platform
