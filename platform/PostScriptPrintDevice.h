#pragma once

#include "platform/PrintDevice.h"

#include <map>
#include <string>
#include <vector>

// The printer of the desktop: a print job is rendered to PostScript (A4,
// 300 dots per inch as device resolution; texts in the standard Courier,
// Times and Helvetica fonts with the Latin-1 character set) and, when the
// document ends, handed to the CUPS command "lp" or written to a file.
namespace Platform {

struct PrintDestination {
    enum class Kind { Printer, File };
    Kind kind = Kind::File;
    std::string printer; // CUPS destination; empty for the default printer
    std::string file;    // the PostScript file to write
};

// The file named by the current user's setting "PrintFile" under
// "Software\Quenor\Zantrel-Sign", else print.ps in the program's data
// folder ($XDG_DATA_HOME/zantrel-sign, default ~/.local/share/zantrel-sign);
// empty when neither can be found.
std::string printFilePath();

// The default printer through "lp" when that command is there, else the
// print file.
PrintDestination defaultPrintDestination();

class PostScriptPrintDevice : public PrintDevice {
public:
    static constexpr int32_t Dpi = 300;
    static constexpr int32_t PaperWidth = 2480; // A4 at 300 dpi
    static constexpr int32_t PaperHeight = 3508;

    explicit PostScriptPrintDevice(PrintDestination destination);

    const PrintDestination& destination() const { return destination_; }

    int32_t getDeviceCaps(int32_t index) const override;
    int32_t setBackgroundMode(int32_t mode) override;
    int32_t setMapMode(int32_t mode) override;
    void setViewportOrigin(int32_t x, int32_t y) override;
    FontHandle createFont(const FontDescription& description) override;
    FontHandle selectFont(FontHandle font) override;
    bool deleteFont(FontHandle font) override;
    int32_t drawText(std::u16string_view text, const DeviceRect& rect, uint32_t format) override;

    int32_t setAbortProcedure(PrintAbortProcedure procedure) override;
    int32_t startDocument(std::u16string_view documentName) override;
    int32_t startPage() override;
    int32_t endPage() override;
    int32_t endDocument() override;
    int32_t abortDocument() override;

private:
    bool continuePrinting();
    std::string renderDocument() const;
    bool deliver(const std::string& postScript) const;

    PrintDestination destination_;
    PrintAbortProcedure abortProcedure_;
    std::map<FontHandle, FontDescription> fonts_;
    FontHandle nextFont_ = 1;
    FontHandle selectedFont_ = 0;
    int32_t mapMode_ = MapModeText;
    int32_t backgroundMode_ = BackgroundOpaque;
    int32_t originX_ = 0;
    int32_t originY_ = 0;

    bool inDocument_ = false;
    bool inPage_ = false;
    bool aborted_ = false;
    std::u16string documentName_;
    std::vector<std::string> pages_; // the drawing commands of each page
};

} // namespace Platform
