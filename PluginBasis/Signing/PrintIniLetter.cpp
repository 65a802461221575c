/*
 * Lays out a key letter on one page from top to bottom and supplies the hexadecimal printing for
 * it. printIniLetter gives printDocument a callback that opens the page and wraps its rectangle in
 * a LetterPage. The rectangle serves as a cursor that is handed from one print call to the next,
 * so the order of calls in printLetterPage is the order on paper.
 */
#include "Signing/PrintIniLetter.h"

#include "Signing/IniLetter.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

using Printing::AlignCenter;
using Printing::AlignLeft;
using Printing::FontCourier;
using Printing::FontTimes;
using Printing::FontTimesBold;
using Printing::Rect;

// A value of 256 bytes takes 11 full lines (242 bytes) and a twelfth with 14.
constexpr uint16_t kKeyBytesPerLine = 22;
// A 20-byte hash value fits one line; one of 32 bytes takes 25 and 7.
constexpr uint16_t kHashBytesPerLine = 25;

// A part of the page width, cut to whole units.
int32_t partOf(int32_t width, double fraction)
{
    return static_cast<int32_t>(fraction * width);
}

// The printing position on one page. The printer is held by reference and has to outlive the
// object. The width is taken once from the starting rectangle, and the columns are shares of it.
class LetterPage {
public:
    LetterPage(Printer& printer, Rect cursor)
        : printer_(printer), cursor_(cursor), width_(cursor.right - cursor.left)
    {
    }

    void heading(const std::string& text)
    {
        printer_.printText(text, cursor_, 2.0f, FontTimesBold, 15, AlignCenter);
    }

    // The rows of label and value; the cursor continues below them.
    template <class Rows> void table(const Rows& rows)
    {
        // Each column moves its own copy of the cursor. With a shared one, printing a label would
        // push its value down to the next line.
        Rect labels = cursor_;
        labels.right = cursor_.left + partOf(width_, 0.25);
        Rect values = cursor_;
        values.left = cursor_.left + partOf(width_, 0.25);
        for (const auto& [label, value] : rows) {
            printer_.printText(label, labels, 1.5f, FontTimesBold, 11, AlignLeft);
            printer_.printText(value, values, 1.5f, FontTimes, 11, AlignLeft);
        }
        // Just the height is taken over, from the label column; left and right edge stay those of
        // the page.
        cursor_.top = labels.top;
    }

    void line(const std::string& text, int32_t font, float spacing)
    {
        printer_.printText(text, cursor_, spacing, font, 11, AlignLeft);
    }

    void hexBlock(const std::string& label, const SecurityApi::ByteArray& bytes,
                  uint16_t bytesPerLine)
    {
        printHexBlock(printer_, label, bytes, bytesPerLine, cursor_);
    }

    void signatureFields()
    {
        const struct {
            double left;
            const char* caption;
        } fields[] = {{0.0, "Ort / Datum"}, {0.3, "Firma / Name"}, {0.6, "Unterschrift"}};
        for (const auto& field : fields) {
            // Each field starts again from the unmoved cursor, which puts the three side by side:
            // at a width of 1000 they span 0 to 250, 300 to 550 and 600 to 850. As cursor_ itself
            // stays where it was, text printed after this call would land on top of the fields.
            Rect column = cursor_;
            column.left = cursor_.left + partOf(width_, field.left);
            column.right = column.left + partOf(width_, 0.25);
            printer_.printText("________________", column, 1.5f, FontTimes, 11, AlignLeft);
            printer_.printText(field.caption, column, 1.5f, FontTimes, 11, AlignLeft);
        }
    }

private:
    Printer& printer_;
    Rect cursor_;
    int32_t width_;
};

void printLetterPage(const IniLetter& letter, Printer& printer)
{
    LetterPage page(printer, printer.newPage());
    page.heading("INI-Brief");

    const bool hbci = letter.getKind() == IniLetter::KindHbci;
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("Datum:", letter.getDateText());
    rows.emplace_back("Uhrzeit:", letter.getTimeText());
    if (hbci) {
        rows.emplace_back("Empfänger:", letter.getRecipient());
    }
    rows.emplace_back("Benutzerkennung:", letter.getUserId());
    if (hbci) {
        rows.emplace_back("Schlüsselnummer:", std::to_string(letter.getKeyNumber()));
        rows.emplace_back("Schlüsselversion:", std::to_string(letter.getKeyVersion()));
    }
    // An empty row leaves a gap between the table and the key.
    rows.emplace_back("", "");
    page.table(rows);

    page.line("Öffentlicher Schlüssel für die elektronische Signatur:", FontTimesBold, 2.5f);
    page.hexBlock("Exponent:", letter.getPaddedExponent(), kKeyBytesPerLine);
    page.hexBlock("Modulus:", letter.getPaddedModulus(), kKeyBytesPerLine);
    page.hexBlock("Hashwert:", letter.getPublicKeyHash(), kHashBytesPerLine);
    page.line("Ich bestätige hiermit den obigen öffentlichen Schlüssel für meine elektronische ",
              FontTimes, 1.5f);
    page.line("Signatur.", FontTimes, 3.0f);
    page.signatureFields();
}

} // namespace

bool printIniLetter(const IniLetter& letter, const std::string& title,
                    const SecurityApi::HeapObjectPtr<Printer>& printer)
{
    // The callback may hold the letter by reference, since printDocument runs it before returning.
    return printDocument(title, printer, [&](Printer& target) { printLetterPage(letter, target); });
}

void printHexBlock(Printer& printer, const std::string& label, const SecurityApi::ByteArray& bytes,
                   uint16_t bytesPerLine, Printing::Rect& cursor)
{
    printer.printText(label, cursor, 1.5f, FontTimesBold, 11, AlignLeft);
    printHexLines(printer, bytes, bytesPerLine, cursor, 1.2f, FontCourier, 10, AlignLeft);
    // The empty text moves the cursor on, so that the next block keeps its distance.
    printer.printText("", cursor, 1.5f, FontCourier, 11, AlignLeft);
}

void printHexLines(Printer& printer, const SecurityApi::ByteArray& bytes, uint16_t bytesPerLine,
                   Printing::Rect& cursor, float spacing, int32_t font, int32_t size, int32_t align)
{
    std::string line;
    uint32_t inLine = 0;
    for (uint32_t i = 0; i < bytes.size(); ++i) {
        // Two digits, a blank and the terminating zero fill the four characters exactly.
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", bytes.get()[i]);
        line += pair;
        if (++inLine == bytesPerLine) {
            printer.printText(line, cursor, spacing, font, size, align);
            line.clear();
            inLine = 0;
        }
    }
    // With 25 pairs to a line, 30 bytes leave 5 for this call; 50 bytes leave none, and no empty
    // line is printed.
    if (!line.empty()) {
        printer.printText(line, cursor, spacing, font, size, align);
    }
}

} // namespace ZeroradaRudazazUdozar
