/*
 * Shows dialogs and moves clipboard text by running desktop tools as child processes and judging
 * them by exit code and output. A request becomes command-line arguments or standard input, and
 * what the tool prints is checked and turned back into a reply. The certificate and printer
 * dialogs share a list helper that answers with a row index, so their rows must stay in the order
 * of the choices they stand for. Nothing is kept between calls. Without a display, or without
 * zenity or xclip, a dialog ends as if cancelled and a clipboard call reports failure.
 */
#include "platform/DesktopSystemDialogs.h"

#include "platform/ChildProcess.h"
#include "platform/PostScriptPrintDevice.h"
#include "platform/TextConversion.h"

#include <algorithm>
#include <charconv>

#include <sys/stat.h>

namespace Platform {

namespace {

// zenity's exit code when the user confirmed.
constexpr int kConfirmed = 0;

// Strips the whole run of CR and LF at the end, so "a\r\n" gives "a"; line ends inside the text
// stay.
std::string withoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// One line of list input: a value must not break the line structure.
std::string listValue(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// A file filter of the dialog in zenity's form "Caption | *.a *.b"; the
// Windows pattern list separates patterns with ';' and "*.*" means every
// file.
std::string zenityFilter(const std::string& caption, const std::string& patterns)
{
    std::string filter;
    // The first '|' ends the caption in zenity's form, so one inside the caption becomes '/'.
    for (const char c : caption) {
        filter.push_back(c == '|' ? '/' : c);
    }
    filter += " |";
    size_t start = 0;
    // With the caption "Text", the patterns "*.txt;*.*" give "Text | *.txt *". The bound includes
    // the size itself, so a trailing ';' leads to one more round with an empty pattern, which is
    // skipped below.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) {
            end = patterns.size();
        }
        std::string pattern = patterns.substr(start, end - start);
        if (pattern == "*.*") {
            pattern = "*";
        }
        if (!pattern.empty()) {
            filter += " " + pattern;
        }
        // For the last pattern end is the text's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return filter;
}

// The pairs of a Windows filter list (caption NUL pattern NUL ... NUL).
std::vector<std::pair<std::string, std::string>> filterPairs(const std::u16string& filter)
{
    std::vector<std::string> texts;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t end = filter.find(u'\0', start);
        // An empty text is the list's double NUL and ends it; a text without its own NUL is
        // dropped, as is everything after either.
        if (end == start || end == std::u16string::npos) {
            break;
        }
        texts.push_back(utf16ToUtf8(filter.substr(start, end - start)));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    // Steps by two and needs both halves, so a last caption without a pattern is left out.
    for (size_t i = 0; i + 1 < texts.size(); i += 2) {
        pairs.emplace_back(texts[i], texts[i + 1]);
    }
    return pairs;
}

bool isFolder(const std::string& path)
{
    // stat follows links, so a link to a folder counts as one; a path that can't be looked up does
    // not.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Runs a zenity list with a hidden first column of line numbers; the
// values come on standard input, one per line, so no value can be taken
// for an option. Returns the chosen line's index.
std::optional<size_t> chooseFromList(const std::string& title, const std::string& text,
                                     const std::vector<std::string>& columns,
                                     const std::vector<std::vector<std::string>>& rows)
{
    const std::string zenity = findExecutable("zenity");
    if (!hasDesktopDisplay() || zenity.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> arguments{
        zenity,         "--list",          "--title=" + title, "--text=" + text,
        "--column=No.", "--hide-column=1", "--print-column=1", "--width=640",
        "--height=360"};
    for (const std::string& column : columns) {
        arguments.push_back("--column=" + column);
    }
    std::string input;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Numbers count from 1, which leaves 0 free to be refused as an answer below.
        input += std::to_string(i + 1) + "\n";
        // Each row must give exactly one line per column after its number, because zenity fills
        // the cells by position. A short row is padded with empty lines and surplus values are
        // left out; otherwise all later rows would shift.
        for (size_t c = 0; c < columns.size(); ++c) {
            input += listValue(c < rows[i].size() ? rows[i][c] : std::string()) + "\n";
        }
    }
    const ChildProcessResult result = runChildProcess(arguments, input, true);
    if (!result.started || result.exitCode != kConfirmed) {
        return std::nullopt;
    }
    const std::string chosen = withoutLineEnd(result.output);
    size_t number = 0;
    const auto parsed = std::from_chars(chosen.data(), chosen.data() + chosen.size(), number);
    // The whole answer must be one number within the list. With three rows "3" gives index 2,
    // while an empty answer, "0", "4" or "3x" counts as no choice.
    if (parsed.ec != std::errc() || parsed.ptr != chosen.data() + chosen.size() || number == 0 ||
        number > rows.size()) {
        return std::nullopt;
    }
    return number - 1;
}

} // namespace

std::shared_ptr<SystemDialogs> desktopSystemDialogs()
{
    // Created at the first call and shared by all callers; the language makes this initialisation
    // safe across threads.
    static const std::shared_ptr<SystemDialogs> instance = std::make_shared<DesktopSystemDialogs>();
    return instance;
}

FileDialogReply DesktopSystemDialogs::chooseFile(const FileDialogRequest& request)
{
    FileDialogReply reply;
    const std::string zenity = findExecutable("zenity");
    if (!hasDesktopDisplay() || zenity.empty()) {
        return reply; // cancelled
    }
    std::vector<std::string> arguments{zenity, "--file-selection"};
    if ((request.flags & FileDialogFileMustExist) == 0) {
        arguments.emplace_back("--save"); // a new name may be typed
    }
    std::string initial = utf16ToUtf8(request.fileName);
    // The initial directory counts only when the request brings no file name.
    if (initial.empty() && !request.initialDirectory.empty()) {
        initial = utf16ToUtf8(request.initialDirectory);
    }
    if (!initial.empty()) {
        // The trailing slash makes zenity open the folder itself instead of preselecting it by
        // name in its parent.
        if (isFolder(initial) && initial.back() != '/') {
            initial.push_back('/');
        }
        arguments.push_back("--filename=" + initial);
    }
    auto pairs = filterPairs(request.filter);
    // zenity starts with its first filter: the selected one goes first.
    if (request.filterIndex >= 2 && request.filterIndex <= pairs.size()) {
        // filterIndex counts from 1. With filters A, B, C, D and index 3 the order becomes C, A,
        // B, D, so the others keep their sequence. Index 1 needs no move, and 0 or an index past
        // the end leaves the list as it is.
        std::rotate(pairs.begin(), pairs.begin() + (request.filterIndex - 1),
                    pairs.begin() + request.filterIndex);
    }
    for (const auto& [caption, patterns] : pairs) {
        arguments.push_back("--file-filter=" + zenityFilter(caption, patterns));
    }

    const ChildProcessResult result = runChildProcess(arguments, std::string(), true);
    if (!result.started || result.exitCode != kConfirmed) {
        return reply; // cancelled, closed, or the tool could not run
    }
    const std::u16string chosen = utf8ToUtf16(withoutLineEnd(result.output));
    if (chosen.empty()) {
        return reply;
    }
    // The limit counts UTF-16 units including the terminating zero, so a limit of 260 takes names
    // of up to 259 units. A limit of 0 means no check. The extended error tells this case from a
    // cancelled dialog.
    if (request.maxFileName != 0 && chosen.size() >= request.maxFileName) {
        reply.extendedError = DialogErrorBufferTooSmall;
        return reply;
    }
    reply.result = 1;
    reply.fileName = chosen;
    return reply;
}

std::optional<size_t>
DesktopSystemDialogs::chooseCertificate(const CertificateDialogRequest& request)
{
    // Rows follow the order of request.certificates, so the index returned is valid for that list.
    std::vector<std::vector<std::string>> rows;
    for (const CertificateChoice& certificate : request.certificates) {
        rows.push_back({certificate.subject, certificate.issuer, certificate.validUntil});
    }
    return chooseFromList("Select a certificate", "Choose the certificate to use.",
                          {"Issued to", "Issued by", "Valid until"}, rows);
}

PrintDialogReply DesktopSystemDialogs::choosePrinter(const PrintDialogRequest& request)
{
    PrintDialogReply reply;
    if (!hasDesktopDisplay() || findExecutable("zenity").empty()) {
        return reply; // cancelled
    }
    // The two lists grow together: the row at an index is the text shown for the destination at
    // the same index.
    std::vector<PrintDestination> destinations;
    std::vector<std::vector<std::string>> rows;
    if (!findExecutable("lp").empty()) {
        const std::string lpstat = findExecutable("lpstat");
        if (!lpstat.empty()) {
            const ChildProcessResult listed = runChildProcess({lpstat, "-e"}, std::string(), true);
            size_t start = 0;
            const std::string& names = listed.output;
            // A listing that did not start or failed adds no names, which leads to the default
            // printer below. Each line of the output is one printer name, and blank lines are
            // skipped.
            while (listed.started && listed.exitCode == 0 && start < names.size()) {
                size_t end = names.find('\n', start);
                if (end == std::string::npos) {
                    end = names.size();
                }
                const std::string name = withoutLineEnd(names.substr(start, end - start));
                if (!name.empty()) {
                    destinations.push_back({PrintDestination::Kind::Printer, name, {}});
                    rows.push_back({"Printer " + name});
                }
                start = end + 1;
            }
        }
        // lp is there but no printer is known by name, so one entry with an empty name is offered
        // as the default printer.
        if (destinations.empty()) {
            destinations.push_back({PrintDestination::Kind::Printer, {}, {}});
            rows.push_back({"Default printer"});
        }
    }
    const std::string file = printFilePath();
    if (!file.empty()) {
        destinations.push_back({PrintDestination::Kind::File, {}, file});
        rows.push_back({"PostScript file " + file});
    }
    // Having nowhere to print is reported through the extended error, unlike a cancelled dialog,
    // which leaves it untouched.
    if (destinations.empty()) {
        reply.extendedError = PrintDialogErrorNoPrinter;
        return reply;
    }
    const std::optional<size_t> chosen =
        chooseFromList("Print", "Choose where to print.", {"Destination"}, rows);
    // Without a choice the reply goes back with no device set.
    if (chosen) {
        reply.device = std::make_unique<PostScriptPrintDevice>(destinations[*chosen]);
    }
    return reply;
}

bool DesktopSystemDialogs::setClipboardData(WindowHandle owner, uint32_t format,
                                            const std::string& bytes)
{
    const std::string xclip = findExecutable("xclip");
    // Only the two text formats are taken; any other is refused before xclip runs, so the
    // clipboard keeps what it holds.
    if ((format != ClipboardFormatText && format != ClipboardFormatUnicodeText) ||
        !hasDesktopDisplay() || xclip.empty()) {
        return false;
    }
    // Up to the terminating zero of the clipboard format.
    const std::string text = format == ClipboardFormatText
                                 ? std::string(bytes.c_str())
                                 : utf16ToUtf8(unicodeClipboardText(bytes));
    // xclip stays in the background to serve the clipboard; its output is
    // not read, so waiting ends when its first process has taken the text.
    const ChildProcessResult result =
        runChildProcess({xclip, "-selection", "clipboard", "-in"}, text, false);
    return result.started && result.exitCode == 0;
}

std::optional<std::string> DesktopSystemDialogs::getClipboardData(WindowHandle, uint32_t format)
{
    const std::string xclip = findExecutable("xclip");
    if ((format != ClipboardFormatText && format != ClipboardFormatUnicodeText) ||
        !hasDesktopDisplay() || xclip.empty()) {
        return std::nullopt;
    }
    // Fails when no program offers text on the clipboard.
    const ChildProcessResult result = runChildProcess(
        {xclip, "-selection", "clipboard", "-out", "-target", "UTF8_STRING"}, "", true);
    // An empty clipboard and a failed run look alike to the caller: no data.
    if (!result.started || result.exitCode != 0) {
        return std::nullopt;
    }
    if (format == ClipboardFormatText) {
        // The zero ends the text as the clipboard format requires; the UTF-8 bytes before it pass
        // unconverted.
        return result.output + '\0';
    }
    return unicodeClipboardBlock(utf8ToUtf16(result.output));
}

} // namespace Platform
