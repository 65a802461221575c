#pragma once

#include "platform/PrintDevice.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A print device that prints nothing and records every call, for tests.
// The record lives apart from the device, so a test still reads it after
// the code under test has deleted the device.
namespace Platform {

struct PrintRecording {
    struct DrawnText {
        std::u16string text;
        DeviceRect rect;     // as given, before the viewport origin
        int32_t originX = 0; // the viewport origin at that moment
        int32_t originY = 0;
        uint32_t format = 0;
        int32_t mapMode = 0;
        FontDescription font; // the selected font; empty face for the device's own
        int32_t page = 0;     // 1 for the first page, 0 outside pages
    };

    std::mutex mutex;
    std::vector<std::string> calls; // one line per call, e.g. "startPage"
    std::vector<DrawnText> texts;
    std::u16string documentName;
    int32_t pagesStarted = 0;
    int32_t pagesEnded = 0;
    bool documentEnded = false;
    bool deviceDeleted = false;
    bool abortProcedureContinued = false; // what the abort procedure answered last

    std::vector<std::string> callsCopy()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
};

struct RecordingPrintDeviceSetup {
    // A printer of 600 by 600 dots per inch with letter paper.
    int32_t dpiX = 600;
    int32_t dpiY = 600;
    int32_t physicalWidth = 5100;
    int32_t physicalHeight = 6600;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t abortProcedureResult = 1;
    int32_t startDocumentResult = 1;
    int32_t endDocumentResult = 1;
};

class RecordingPrintDevice : public PrintDevice {
public:
    RecordingPrintDevice(std::shared_ptr<PrintRecording> recording,
                         RecordingPrintDeviceSetup setup = {});
    ~RecordingPrintDevice() override;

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
    void record(std::string line);
    // Asks the abort procedure, as a spooler does between pages.
    void askAbortProcedure();

    std::shared_ptr<PrintRecording> recording_;
    RecordingPrintDeviceSetup setup_;
    PrintAbortProcedure abortProcedure_;
    std::map<FontHandle, FontDescription> fonts_;
    FontHandle nextFont_ = 1;
    FontHandle selectedFont_ = 0;
    int32_t mapMode_ = MapModeText;
    int32_t backgroundMode_ = BackgroundOpaque;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t page_ = 0;
};

} // namespace Platform
