/*
 * Turns a list of collected entries into a print job. execute() shows the printer dialog, takes
 * the device from its reply and hands it to printDocument(), which starts the job, walks the
 * entries in order and ends the job. PageWriter keeps what must last between entries: the vertical
 * resolution, read in startPage() and needed for font sizes, and the font selected last, which a
 * later text may reuse. When execute() returns, it has reported the operation as succeeded, failed
 * or aborted.
 */
#include "Dialog/PrintOperation.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/Tools.h"
#include "DrawingContext.h"

#include <cstdlib>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// a × b / c, rounded half away from zero.
int32_t mulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) {
        return -1;
    }
    // The 64-bit product of two 32-bit values cannot overflow. Half the divisor is added to the
    // magnitude before the truncating division and the sign is put back last, so both signs round
    // alike: 10 × 300 / 72 gives (3000 + 36) / 72 = 42, and -10 gives -42.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The spooler's abort procedure: the thread's queued messages are handled
// while the printer is busy, and printing always goes on.
bool pumpMessages(int32_t)
{
    Platform::WindowMessage message;
    while (Platform::peekMessage(message, true)) {
        Platform::translateMessage(message);
        Platform::dispatchMessage(message);
    }
    // In GDI, a false result from an abort procedure would cancel the job.
    return true;
}

Platform::FontDescription fontOf(int32_t kind, int32_t height)
{
    Platform::FontDescription font;
    font.height = height;
    // A width of zero leaves the character width to the font mapper, which picks one that suits
    // the height.
    font.width = 0;
    font.escapement = 0;
    font.orientation = 0;
    font.italic = false;
    font.underline = false;
    font.strikeOut = false;
    font.charSet = Platform::FontCharSetAnsi;
    font.outPrecision = Platform::FontOutPrecisionOutline;
    font.clipPrecision = Platform::FontClipPrecisionDefault;
    font.quality = Platform::FontQualityAntialiased;
    if (kind == Printing::FontCourier) {
        font.weight = Platform::FontWeightNormal;
        font.pitchAndFamily = Platform::FontPitchFixed;
        font.faceName = u"COURIER NEW";
    } else {
        font.weight =
            kind == Printing::FontTimesBold ? Platform::FontWeightBold : Platform::FontWeightNormal;
        font.pitchAndFamily = Platform::FontPitchVariable;
        font.faceName = u"TIMES";
    }
    return font;
}

// Draws one document page after the other onto the device.
class PageWriter {
public:
    explicit PageWriter(Platform::PrintDevice& device) : device_(device) {}

    // Starts a printer page; returns its printable area in device pixels,
    // after the margins, with the viewport origin at its top left corner.
    Printing::Rect startPage()
    {
        device_.startPage();
        // Kept in the member because drawText() converts point sizes with it, so a page must be
        // started before its texts are drawn.
        dpiY_ = device_.getDeviceCaps(Platform::CapsLogPixelsY);
        const int32_t dpiX = device_.getDeviceCaps(Platform::CapsLogPixelsX);
        const int32_t offsetX = device_.getDeviceCaps(Platform::CapsPhysicalOffsetX);
        const int32_t offsetY = device_.getDeviceCaps(Platform::CapsPhysicalOffsetY);
        const int32_t width = device_.getDeviceCaps(Platform::CapsPhysicalWidth);
        const int32_t height = device_.getDeviceCaps(Platform::CapsPhysicalHeight);
        const auto marginX = static_cast<int32_t>(dpiX * 0.8);
        const auto marginY = static_cast<int32_t>(dpiY_ * 0.7);
        // Margins are measured from the paper's edge, but device coordinates begin at the
        // printable corner, so the physical offset is subtracted. At 600 dpi the side margin is
        // 480 pixels; with an offset of 100 the origin goes to 380.
        device_.setViewportOrigin(marginX - offsetX, marginY - offsetY);
        return Printing::Rect{0, 0, width - 2 * marginX, height - 2 * marginY};
    }

    void endPage() { device_.endPage(); }

    void drawText(const Printing::Entry& entry, const Printing::Rect& area)
    {
        // The entry's place on its own page, then scaled into the area.
        const int32_t top = entry.top % Printing::PageHeight;
        int32_t bottom = entry.bottom % Printing::PageHeight;
        // A rectangle that reaches the foot of its page has a remainder of zero: on the second
        // page 1484 % 742 is 0, which would put the bottom above the top. It stands for the full
        // page height instead.
        if (bottom == 0) {
            bottom = Printing::PageHeight;
        }
        // The area starts at 0,0, so its right and bottom are its width and height. An area 4680
        // pixels wide gives a factor of 10, and a left of 100 becomes 1000. The two axes scale
        // independently.
        const double factorX = area.right / static_cast<double>(Printing::PageWidth);
        const double factorY = area.bottom / static_cast<double>(Printing::PageHeight);
        const Platform::DeviceRect rect{
            static_cast<int32_t>(entry.left * factorX), static_cast<int32_t>(top * factorY),
            static_cast<int32_t>(entry.right * factorX), static_cast<int32_t>(bottom * factorY)};

        device_.setMapMode(Platform::MapModeText);
        if (entry.font == Printing::FontCourier || entry.font == Printing::FontTimes ||
            entry.font == Printing::FontTimesBold) {
            // A point is 1/72 inch, so 12 points at 300 dpi make 50 pixels. The minus sign asks
            // GDI for that character height rather than the height of the whole cell.
            const Platform::FontHandle font =
                device_.createFont(fontOf(entry.font, -mulDiv(entry.size, dpiY_, 72)));
            // The new font is selected before the old one is deleted, because GDI does not allow
            // deleting a font that is still selected.
            device_.selectFont(font);
            // The font this one replaces is no longer needed.
            if (font_ != 0) {
                device_.deleteFont(font_);
            }
            font_ = font;
        }
        uint32_t format = Platform::DrawTextLeft;
        if (entry.align == Printing::AlignCenter) {
            format = Platform::DrawTextCenter;
        } else if (entry.align == Printing::AlignRight) {
            format = Platform::DrawTextRight;
        }
        device_.drawText(utf8ToWide(entry.text), rect, format | Platform::DrawTextTop);
    }

private:
    Platform::PrintDevice& device_;
    int32_t dpiY_ = 72;
    Platform::FontHandle font_ = 0;
};

} // namespace

PrintOperation::PrintOperation(SecurityApi::HeapObjectPtr<WinHandle> owner,
                               std::shared_ptr<Platform::SystemDialogs> dialogs)
    : owner_(std::move(owner)), dialogs_(std::move(dialogs))
{
}

void PrintOperation::execute()
{
    // The device context is deleted however printing ends.
    std::unique_ptr<Platform::PrintDevice> device;
    try {
        Platform::PrintDialogRequest request;
        request.owner = owner_ ? owner_->get() : nullptr;
        request.flags = Platform::PrintDialogReturnDc | Platform::PrintDialogNoWarning |
                        Platform::PrintDialogNoSelection;
        Platform::PrintDialogReply reply = dialogs_->choosePrinter(request);
        device = std::move(reply.device);
        if (!device) {
            // No device and no error code means that the user closed the dialog without printing;
            // any other code is a failure of the dialog itself.
            if (reply.extendedError == 0) {
                setAborted();
            } else {
                setFailed("error in PrintDlg: " +
                          Tools::toString(static_cast<long>(reply.extendedError)));
            }
            return;
        }
        printDocument(*device);
    } catch (const SecurityApi::BaseException& e) {
        // Covers the dialog as well as the printing; exceptions of other types pass on to the
        // caller.
        setFailed(e.getMessage());
    }
}

void PrintOperation::printDocument(Platform::PrintDevice& device)
{
    const auto context = SecurityApi::makeHeapObject<DrawingContext>(nullptr, &device);
    // The abort procedure has to be in place before the document starts.
    if (device.setAbortProcedure(pumpMessages) <= 0) {
        setFailed("error in SetAbortProc");
        return;
    }
    if (device.startDocument(utf8ToWide(title_)) <= 0) {
        setFailed("error in StartPrintJob");
        return;
    }

    PageWriter writer(device);
    bool pagePending = false;
    Printing::Rect area{0, 0, Printing::PageWidth, Printing::PageHeight};
    // A null list counts as empty: the job is then started and ended without a page.
    const uint32_t count = entries_ ? entries_->getCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Printing::Entry& entry = (*entries_)[i];
        // A printer page is opened only when another entry follows the page entry, so a page entry
        // at the very end of the list adds no blank sheet, while two in a row in the middle print
        // one. The list has to begin with a page entry, as that is what makes the first text open
        // a page.
        if (pagePending) {
            area = writer.startPage();
            pagePending = false;
        }
        if (entry.kind == Printing::KindText) {
            writer.drawText(entry, area);
        }
        // A page entry ends the page before it; the last entry ends the last page.
        if (entry.kind == Printing::KindPage || i + 1 == count) {
            // At the first entry no page is open yet. For page, text, page, text the calls are:
            // nothing, start and draw, end, start and draw and end.
            if (i != 0) {
                writer.endPage();
            }
            pagePending = true;
        }
    }

    // The job reaches the printer (or its file) only now; a failure here
    // must not be reported as a printed document.
    if (device.endDocument() <= 0) {
        setFailed("error in EndDoc");
        return;
    }
    setSucceeded();
}

} // namespace ZeroradaRudazazUdozar
