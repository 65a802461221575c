/*
 * Stands in for a printer by turning calls into entries of a shared PrintRecording, which outlives
 * the device because both sides hold it through a shared_ptr. Drawing state such as map mode,
 * viewport origin, selected font and current page lives in plain members, and drawText copies it
 * into each DrawnText entry. The recording's mutex guards only the recording, not those members.
 * Results of the document calls come from the setup, so a test can script failures.
 */
#include "support/RecordingPrintDevice.h"

#include "platform/TextConversion.h"

#include <utility>

namespace Platform {

RecordingPrintDevice::RecordingPrintDevice(std::shared_ptr<PrintRecording> recording,
                                           RecordingPrintDeviceSetup setup)
    : recording_(std::move(recording)), setup_(setup)
{
}

RecordingPrintDevice::~RecordingPrintDevice()
{
    // The guard is released at the end of this body, before recording_ gives up its share, so the
    // mutex still exists when it is unlocked.
    std::lock_guard lock(recording_->mutex);
    recording_->deviceDeleted = true;
    recording_->calls.emplace_back("deleteDevice");
}

void RecordingPrintDevice::record(std::string line)
{
    // The mutex is not recursive, so callers must call record() before they take the lock
    // themselves.
    std::lock_guard lock(recording_->mutex);
    recording_->calls.push_back(std::move(line));
}

void RecordingPrintDevice::askAbortProcedure()
{
    if (abortProcedure_) {
        // Called without the lock held, so the procedure may read the recording itself without a
        // deadlock.
        const bool goOn = abortProcedure_(0);
        std::lock_guard lock(recording_->mutex);
        recording_->abortProcedureContinued = goOn;
    }
}

int32_t RecordingPrintDevice::getDeviceCaps(int32_t index) const
{
    switch (index) {
    case CapsLogPixelsX:
        return setup_.dpiX;
    case CapsLogPixelsY:
        return setup_.dpiY;
    case CapsPhysicalWidth:
        return setup_.physicalWidth;
    case CapsPhysicalHeight:
        return setup_.physicalHeight;
    case CapsPhysicalOffsetX:
        return setup_.offsetX;
    case CapsPhysicalOffsetY:
        return setup_.offsetY;
    default:
        return 0;
    }
}

int32_t RecordingPrintDevice::setBackgroundMode(int32_t mode)
{
    record("setBackgroundMode " + std::to_string(mode));
    // Hands back the previous mode, as a caller needs to restore it later; the first call returns
    // BackgroundOpaque.
    return std::exchange(backgroundMode_, mode);
}

int32_t RecordingPrintDevice::setMapMode(int32_t mode)
{
    record("setMapMode " + std::to_string(mode));
    return std::exchange(mapMode_, mode);
}

void RecordingPrintDevice::setViewportOrigin(int32_t x, int32_t y)
{
    record("setViewportOrigin " + std::to_string(x) + " " + std::to_string(y));
    originX_ = x;
    originY_ = y;
}

FontHandle RecordingPrintDevice::createFont(const FontDescription& description)
{
    // Handles count up from 1, so the initial selection 0 never matches a created font.
    const FontHandle font = nextFont_++;
    fonts_.emplace(font, description);
    record("createFont " + std::to_string(font) + " " + utf16ToUtf8(description.faceName) + " " +
           std::to_string(description.height) + " " + std::to_string(description.weight));
    return font;
}

FontHandle RecordingPrintDevice::selectFont(FontHandle font)
{
    record("selectFont " + std::to_string(font));
    return std::exchange(selectedFont_, font);
}

bool RecordingPrintDevice::deleteFont(FontHandle font)
{
    record("deleteFont " + std::to_string(font));
    return fonts_.erase(font) == 1;
}

int32_t RecordingPrintDevice::drawText(std::u16string_view text, const DeviceRect& rect,
                                       uint32_t format)
{
    PrintRecording::DrawnText drawn;
    drawn.text = text;
    drawn.rect = rect;
    drawn.originX = originX_;
    drawn.originY = originY_;
    drawn.format = format;
    drawn.mapMode = mapMode_;
    // The description is copied now, so the entry survives a later deleteFont. An unknown or
    // deleted handle leaves the default description.
    const auto font = fonts_.find(selectedFont_);
    if (font != fonts_.end()) {
        drawn.font = font->second;
    }
    drawn.page = page_;
    record("drawText " + utf16ToUtf8(text));
    std::lock_guard lock(recording_->mutex);
    recording_->texts.push_back(std::move(drawn));
    // The height of the rectangle, not of the text: top 100 and bottom 160 give 60.
    return rect.bottom - rect.top;
}

int32_t RecordingPrintDevice::setAbortProcedure(PrintAbortProcedure procedure)
{
    record("setAbortProcedure");
    abortProcedure_ = std::move(procedure);
    return setup_.abortProcedureResult;
}

int32_t RecordingPrintDevice::startDocument(std::u16string_view documentName)
{
    record("startDocument " + utf16ToUtf8(documentName));
    std::lock_guard lock(recording_->mutex);
    recording_->documentName = documentName;
    return setup_.startDocumentResult;
}

int32_t RecordingPrintDevice::startPage()
{
    askAbortProcedure();
    record("startPage");
    std::lock_guard lock(recording_->mutex);
    // The count lives in the recording, so the third startPage yields page 3 even though endPage
    // sets page_ back to 0.
    page_ = ++recording_->pagesStarted;
    return 1;
}

int32_t RecordingPrintDevice::endPage()
{
    record("endPage");
    std::lock_guard lock(recording_->mutex);
    ++recording_->pagesEnded;
    page_ = 0;
    return 1;
}

int32_t RecordingPrintDevice::endDocument()
{
    record("endDocument");
    std::lock_guard lock(recording_->mutex);
    recording_->documentEnded = true;
    return setup_.endDocumentResult;
}

int32_t RecordingPrintDevice::abortDocument()
{
    record("abortDocument");
    return 1;
}

} // namespace Platform
