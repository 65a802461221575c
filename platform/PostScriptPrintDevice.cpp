/*
 * Turns drawing calls into a PostScript document and hands it to the lp command or writes it to a
 * file. A job runs startDocument, then startPage, drawText and endPage for each sheet, then
 * endDocument. Each page is a string of operators that drawText extends; nothing is delivered
 * before endDocument. The abort procedure is asked at page boundaries and at the end, and its
 * refusal holds until the next startDocument. Device coordinates count pixels down from the top
 * left, PostScript counts points up from the bottom left, and drawText converts between them.
 */
#include "platform/PostScriptPrintDevice.h"

#include "platform/ChildProcess.h"
#include "platform/Settings.h"
#include "platform/TextConversion.h"
#include "platform/UserFiles.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Platform {

namespace {

constexpr double kPointsPerInch = 72.0;
// Vertical metrics of the standard fonts, in em: the distance from the top
// of a line to its baseline, and from one line to the next.
constexpr double kAscent = 0.89;
constexpr double kLineHeight = 1.15;

// Fixed-point text of a number, independent of the C locale.
std::string number(double value)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    // to_chars writes no closing NUL, so the end of the text comes from its result.
    return std::string(buffer, result.ptr);
}

// Reads a text setting as UTF-8. A missing key, another value type and a failed read all give an
// empty string, so callers treat them alike as "not set".
std::string readUserSetting(std::u16string_view key, std::u16string_view name)
{
    SettingsKey opened;
    if (openSettingsKey(SettingsHive::CurrentUser, key, SettingsKeyQueryValue, opened) !=
        SettingsSuccess) {
        return {};
    }
    uint32_t type = 0;
    uint32_t size = 0;
    // The first query passes no buffer and learns the type and the size in bytes; the second
    // fetches the data.
    if (querySettingsValue(opened, name, &type, nullptr, &size) != SettingsSuccess ||
        (type != SettingsTypeString && type != SettingsTypeExpandString)) {
        return {};
    }
    std::string data(size, '\0');
    if (querySettingsValue(opened, name, &type, data.data(), &size) != SettingsSuccess) {
        return {};
    }
    std::u16string text;
    // Two bytes form one unit, low byte first: 41 00 is 'A'. An odd last byte is ignored, and the
    // first zero unit ends the text.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                (static_cast<unsigned char>(data[i + 1]) << 8));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return utf16ToUtf8(text);
}

// The standard PostScript font that stands in for a font of the device.
std::string postScriptFont(const FontDescription& font)
{
    std::string face;
    for (const char16_t c : font.faceName) {
        face.push_back(c < 0x80 ? static_cast<char>(std::toupper(static_cast<int>(c))) : '?');
    }
    const bool bold = font.weight >= 600;
    std::string family;
    // The fixed-pitch flag counts only when no face is named. "Courier New" at weight 700 gives
    // ZsCourier-Bold, and an unknown face such as "Arial" gives ZsHelvetica.
    if (face.find("COURIER") != std::string::npos ||
        (face.empty() && (font.pitchAndFamily & 0x03) == FontPitchFixed)) {
        family = "Courier";
    } else if (face.find("TIMES") != std::string::npos) {
        // The regular Times font carries a "-Roman" suffix where the other families have none, so
        // it does not fit the common ending below.
        return bold ? "ZsTimes-Bold" : "ZsTimes-Roman";
    } else {
        family = "Helvetica";
    }
    return "Zs" + family + (bold ? "-Bold" : "");
}

// A PostScript string literal of the text in Latin-1; other characters
// become '?'.
std::string postScriptString(std::u16string_view text)
{
    std::string literal = "(";
    for (const char16_t c : text) {
        // Each UTF-16 unit is taken alone, so a character outside the basic plane becomes two
        // question marks.
        const unsigned byte = c <= 0xFF ? c : '?';
        // A bare parenthesis or backslash could end the literal early or change the characters
        // after it.
        if (byte == '(' || byte == ')' || byte == '\\') {
            literal.push_back('\\');
            literal.push_back(static_cast<char>(byte));
        } else if (byte < 0x20 || byte >= 0x7F) {
            literal.push_back('\\');
            // Three octal digits are written every time, so a digit that follows is not read as
            // part of the code: 0xE9 becomes \351.
            literal.push_back(static_cast<char>('0' + ((byte >> 6) & 7)));
            literal.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
            literal.push_back(static_cast<char>('0' + (byte & 7)));
        } else {
            literal.push_back(static_cast<char>(byte));
        }
    }
    literal.push_back(')');
    return literal;
}

// A document title fit for a comment line: printable ASCII only.
std::string commentText(std::u16string_view text)
{
    std::string comment;
    for (const char16_t c : text) {
        // A line break in the title would end the comment, and the printer would run the rest as
        // PostScript.
        comment.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return comment;
}

// Splits at CR, LF or CR LF, the pair counting as one break. The result has at least one entry:
// empty text gives one empty line, and "a\r\n" gives "a" and an empty line. The views point into
// the caller's text and must not outlive it.
std::vector<std::u16string_view> splitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

// The user's setting wins over the default in the data folder. With neither, the path is empty and
// deliver() reports failure.
std::string printFilePath()
{
    std::string path = readUserSetting(u"Software\\Quenor\\Zantrel-Sign", u"PrintFile");
    if (!path.empty()) {
        return path;
    }
    const std::string data = userDataFolder();
    return data.empty() ? std::string() : data + "/zantrel-sign/print.ps";
}

PrintDestination defaultPrintDestination()
{
    PrintDestination destination;
    // The printer name stays empty here, so deliver() adds no -d and lp picks its own default.
    if (!findExecutable("lp").empty()) {
        destination.kind = PrintDestination::Kind::Printer;
    } else {
        destination.kind = PrintDestination::Kind::File;
        destination.file = printFilePath();
    }
    return destination;
}

PostScriptPrintDevice::PostScriptPrintDevice(PrintDestination destination)
    : destination_(std::move(destination))
{
}

int32_t PostScriptPrintDevice::getDeviceCaps(int32_t index) const
{
    switch (index) {
    case CapsLogPixelsX:
    case CapsLogPixelsY:
        return Dpi;
    case CapsPhysicalWidth:
        return PaperWidth;
    case CapsPhysicalHeight:
        return PaperHeight;
    default:
        return 0; // the whole sheet is printable
    }
}

int32_t PostScriptPrintDevice::setBackgroundMode(int32_t mode)
{
    // Hands back the mode it replaces, so that a caller can restore it later.
    return std::exchange(backgroundMode_, mode);
}

int32_t PostScriptPrintDevice::setMapMode(int32_t mode)
{
    return std::exchange(mapMode_, mode);
}

void PostScriptPrintDevice::setViewportOrigin(int32_t x, int32_t y)
{
    originX_ = x;
    originY_ = y;
}

FontHandle PostScriptPrintDevice::createFont(const FontDescription& description)
{
    // Handles count upwards and are not reused after deleteFont, so a stale handle does not come
    // to mean a newer font.
    const FontHandle font = nextFont_++;
    fonts_.emplace(font, description);
    return font;
}

FontHandle PostScriptPrintDevice::selectFont(FontHandle font)
{
    // Handle 0 goes back to the device's own font. An unknown handle changes nothing and also
    // gives 0.
    if (font != 0 && fonts_.count(font) == 0) {
        return 0;
    }
    return std::exchange(selectedFont_, font);
}

bool PostScriptPrintDevice::deleteFont(FontHandle font)
{
    if (font == selectedFont_) {
        return false; // a selected font stays until another one replaces it
    }
    return fonts_.erase(font) == 1;
}

int32_t PostScriptPrintDevice::drawText(std::u16string_view text, const DeviceRect& rect,
                                        uint32_t format)
{
    if (!inPage_) {
        return 0;
    }
    FontDescription font;
    font.height = -Dpi * 10 / 72; // the device's own font: 10 points
    const auto selected = fonts_.find(selectedFont_);
    if (selected != fonts_.end()) {
        font = selected->second;
    }
    // A negative height is the em size, a positive one the whole line, and 0 means 10 points. At
    // 600 dots per inch, for example, -83 is an em of 83 pixels, while 83 is a line of that height
    // with an em of 83 / 1.15, about 72.
    const double emPixels = font.height < 0   ? -font.height
                            : font.height > 0 ? font.height / kLineHeight
                                              : Dpi * 10.0 / 72.0;
    const double scale = kPointsPerInch / Dpi;
    const double pageTop = PaperHeight * scale;
    const double left = (originX_ + rect.left) * scale;
    const double right = (originX_ + rect.right) * scale;
    // The vertical axis turns round here: a rectangle that starts one inch down the sheet has its
    // top 72 points below pageTop, and top is greater than bottom.
    const double top = pageTop - (originY_ + rect.top) * scale;
    const double bottom = pageTop - (originY_ + rect.bottom) * scale;
    const double em = emPixels * scale;

    std::string& page = pages_.back();
    // Saving the graphics state confines the clip and the font to this call; without the matching
    // grestore the clip would cut off later text on the page.
    page += "gsave\n";
    if ((format & DrawTextNoClip) == 0) {
        page += number(left) + " " + number(bottom) + " " + number(right - left) + " " +
                number(top - bottom) + " rectclip\n";
    }
    page += "/" + postScriptFont(font) + " " + number(em) + " selectfont\n";
    // The rectangle's top is the top of the first line, not its baseline: a 10-point font puts the
    // first baseline 8.9 points down and each further one 11.5 points lower.
    double baseline = top - em * kAscent;
    const std::vector<std::u16string_view> lines = splitLines(text);
    for (const std::u16string_view line : lines) {
        const std::string literal = postScriptString(line);
        if ((format & DrawTextCenter) != 0) {
            // Only the interpreter knows the width of the text, so it computes the start itself:
            // the centre less half the width. The copy made by dup is measured, and the original
            // stays on the stack for show.
            page += literal + " dup stringwidth pop 2 div " + number((left + right) / 2) +
                    " exch sub " + number(baseline) + " moveto show\n";
        } else if ((format & DrawTextRight) != 0) {
            page += literal + " dup stringwidth pop " + number(right) + " exch sub " +
                    number(baseline) + " moveto show\n";
        } else {
            page += number(left) + " " + number(baseline) + " moveto " + literal + " show\n";
        }
        baseline -= em * kLineHeight;
    }
    page += "grestore\n";
    // The height of all lines in device pixels, whether or not they fit the rectangle: two lines
    // with an em of 100 pixels give 230.
    return static_cast<int32_t>(std::lround(emPixels * kLineHeight * lines.size()));
}

int32_t PostScriptPrintDevice::setAbortProcedure(PrintAbortProcedure procedure)
{
    abortProcedure_ = std::move(procedure);
    return 1;
}

bool PostScriptPrintDevice::continuePrinting()
{
    // Once the procedure has refused, it is not asked again. Without a procedure, printing goes
    // on.
    if (!aborted_ && abortProcedure_ && !abortProcedure_(0)) {
        aborted_ = true;
    }
    return !aborted_;
}

int32_t PostScriptPrintDevice::startDocument(std::u16string_view documentName)
{
    if (inDocument_) {
        return PrintJobError;
    }
    inDocument_ = true;
    // A refusal belongs to one job, so the new one starts without it.
    aborted_ = false;
    documentName_ = documentName;
    pages_.clear();
    return 1;
}

int32_t PostScriptPrintDevice::startPage()
{
    // The procedure is asked last, so a call out of order fails without running it.
    if (!inDocument_ || inPage_ || !continuePrinting()) {
        return PrintJobError;
    }
    inPage_ = true;
    // The origin goes back to the corner of each new sheet, so setViewportOrigin has to follow
    // startPage.
    originX_ = 0;
    originY_ = 0;
    pages_.emplace_back();
    return 1;
}

int32_t PostScriptPrintDevice::endPage()
{
    if (!inPage_) {
        return PrintJobError;
    }
    // The page is closed even when the procedure then refuses, and the job stays open until
    // endDocument or abortDocument.
    inPage_ = false;
    return continuePrinting() ? 1 : PrintJobError;
}

int32_t PostScriptPrintDevice::endDocument()
{
    if (!inDocument_) {
        return PrintJobError;
    }
    // The job ends here whatever the outcome, so a new one can start after a failed delivery too.
    // A page still open is closed and printed with the others.
    inDocument_ = false;
    inPage_ = false;
    if (aborted_ || !continuePrinting()) {
        pages_.clear();
        return PrintJobError;
    }
    const bool delivered = deliver(renderDocument());
    pages_.clear();
    return delivered ? 1 : PrintJobError;
}

// Drops the pages without delivering them; it also succeeds when no job is open.
int32_t PostScriptPrintDevice::abortDocument()
{
    inDocument_ = false;
    inPage_ = false;
    pages_.clear();
    return 1;
}

std::string PostScriptPrintDevice::renderDocument() const
{
    const double scale = kPointsPerInch / Dpi;
    const std::string width = number(PaperWidth * scale);
    const std::string height = number(PaperHeight * scale);
    std::string ps;
    ps += "%!PS-Adobe-3.0\n";
    ps += "%%Creator: Zantrel-Sign\n";
    ps += "%%Title: " + commentText(documentName_) + "\n";
    ps += "%%Pages: " + std::to_string(pages_.size()) + "\n";
    // The bounding box comment takes whole numbers, so a width of 595.28 points is written as 595.
    ps += "%%BoundingBox: 0 0 " + std::to_string(std::lround(PaperWidth * scale)) + " " +
          std::to_string(std::lround(PaperHeight * scale)) + "\n";
    ps += "%%DocumentMedia: A4 " + width + " " + height + " 0 () ()\n";
    ps += "%%EndComments\n";
    // The font copy leaves out FID, which definefont assigns itself, and changes code 45 in a
    // copied array, as the built-in encoding is shared and read-only.
    ps += "%%BeginProlog\n";
    // A copy of a standard font with the Latin-1 encoding: new-name base-name zsReencode.
    // PostScript's ISOLatin1Encoding draws 0x2D as a minus sign; Latin-1
    // text means a hyphen there ("INI-Brief").
    ps += "/zsReencode { findfont dup length dict begin\n"
          "  { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
          "  /Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def\n"
          "  currentdict end definefont pop } bind def\n";
    ps += "%%EndProlog\n";
    ps += "%%BeginSetup\n";
    for (const char* font :
         {"Courier", "Courier-Bold", "Times-Roman", "Times-Bold", "Helvetica", "Helvetica-Bold"}) {
        // These six names cover every result of postScriptFont; a font added there must be defined
        // here too.
        ps += "/Zs" + std::string(font) + " /" + font + " zsReencode\n";
    }
    ps += "<< /PageSize [" + width + " " + height + "] >> setpagedevice\n";
    ps += "%%EndSetup\n";
    for (size_t i = 0; i < pages_.size(); ++i) {
        // Pages count from 1, and the label and the position in the file are the same number.
        const std::string n = std::to_string(i + 1);
        ps += "%%Page: " + n + " " + n + "\n";
        ps += pages_[i];
        ps += "showpage\n";
    }
    ps += "%%Trailer\n%%EOF\n";
    return ps;
}

bool PostScriptPrintDevice::deliver(const std::string& postScript) const
{
    // Mode 0600 keeps the printed document readable by its owner only.
    if (destination_.kind == PrintDestination::Kind::File) {
        return !destination_.file.empty() && makeFolders(parentFolder(destination_.file)) &&
               replaceFile(destination_.file, postScript, 0600).succeeded();
    }
    const std::string lp = findExecutable("lp");
    if (lp.empty()) {
        return false;
    }
    // No file name is among the arguments, so lp takes the document from its standard input; -s
    // silences its message and -t sets the title.
    std::vector<std::string> arguments{lp, "-s", "-t", utf16ToUtf8(documentName_)};
    if (!destination_.printer.empty()) {
        arguments.push_back("-d");
        arguments.push_back(destination_.printer);
    }
    const ChildProcessResult result = runChildProcess(arguments, postScript, false);
    // Exit code 0 says that lp accepted the job, not that the paper came out.
    return result.started && result.exitCode == 0;
}

} // namespace Platform
