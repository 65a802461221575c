/*
 * Reads and writes the JSON envelope that carries one piece of a message sent in chunks. Reading
 * is a single pass over the text by a small reader that knows only a flat object of simple values;
 * it reports false for anything else, which is then a matter for the full JSON reader. Writing
 * assembles the frame by hand, and the length of a quoted piece can be computed without building
 * it. Both sides of that calculation rest on CompactJsonWriter, whose escaping is measured once
 * into a shared table.
 */
#include "ChunkEnvelope.h"

#include "CompactJsonWriter.h"
#include "JsonTextScan.h"

#include <cstring>
#include <limits>

namespace ZeroradaRudazazUdozar {

namespace {

// A walk over the text that gives up at the first thing outside the plain
// form.
class PlainReader {
public:
    // Keeps a view only: the text must outlive the reader and the names taken from it.
    explicit PlainReader(std::string_view text) : text_(text) {}

    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool atEnd() const { return at_ == text_.size(); }
    // The end of the text reads as a zero character, which matches nothing the callers ask for, so
    // a text cut short fails like any wrong character.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c)
    {
        if (peek() != c) {
            return false;
        }
        ++at_;
        return true;
    }

    // A text without escapes (a member name); false for any other.
    bool plainText(std::string_view& out)
    {
        if (!take('"')) {
            return false;
        }
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != '"') {
            // An escaped name could not be compared with the member names byte by byte, so the
            // reader gives up on it.
            if (text_[at_] == '\\') {
                return false;
            }
            ++at_;
        }
        if (at_ == text_.size()) {
            return false;
        }
        out = text_.substr(start, at_ - start);
        ++at_;
        return true;
    }

    // A text with its escapes resolved into `out` (null: checked only).
    bool text(std::string* out) { return take('"') && JsonTextScan::unescapeText(text_, at_, out); }

    // -?[0-9]{1,10} without a leading zero, followed by a blank or a
    // separator.
    bool integer(int64_t& value)
    {
        const bool negative = take('-');
        const size_t start = at_;
        value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
            // At most ten digits keep the value far inside 64 bits. Whether it fits 32 bits is
            // decided in ChunkEnvelope::read.
            if (at_ - start > 10) {
                return false;
            }
        }
        const size_t digits = at_ - start;
        // Refuses a lone "-" and forms such as 07, while 0 and -0 pass.
        if (digits == 0 || (digits > 1 && text_[start] == '0')) {
            return false;
        }
        if (negative) {
            value = -value;
        }
        return endsToken();
    }

    bool literal(const char* word)
    {
        const size_t length = std::strlen(word);
        // Near the end of the text substr yields fewer characters, which simply do not match.
        if (text_.substr(at_, length) != word) {
            return false;
        }
        at_ += length;
        return endsToken();
    }

private:
    bool endsToken() const
    {
        // A value must stop here, so 1.5, 1e3 and "truex" are refused instead of being read up to
        // their valid beginning.
        const char c = peek();
        return c == ',' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    std::string_view text_;
    size_t at_ = 0;
};

// How many bytes the host's writer puts for each byte inside a text. It
// escapes every byte on its own (bytes of 128 and above pass unchanged), so
// the widths taken from the writer itself are the whole rule.
struct QuotingTable {
    std::array<uint8_t, 256> widths{};

    QuotingTable()
    {
        for (size_t byte = 0; byte < widths.size(); ++byte) {
            std::string quoted;
            const char single = static_cast<char>(byte);
            CompactJsonWriter::appendQuoted(quoted, std::string_view(&single, 1));
            // The two enclosing quotes are taken off: a quotation mark written as \" makes four
            // characters in all, which gives a width of 2.
            widths[byte] = static_cast<uint8_t>(quoted.size() - 2);
        }
    }
};

const QuotingTable& quotingTable()
{
    // Built on the first call and shared afterwards; the language makes this initialization safe
    // between threads.
    static const QuotingTable table;
    return table;
}

enum class Kind { Text, Integer, True, False, Null };

// One member value of the plain form; a text goes to `out` when given.
bool readValue(PlainReader& reader, Kind& kind, int64_t& number, std::string* out)
{
    // The first character decides. The kind is set before the value has been checked, so it counts
    // only when the result is true.
    switch (reader.peek()) {
    case '"':
        kind = Kind::Text;
        return reader.text(out);
    case 't':
        kind = Kind::True;
        return reader.literal("true");
    case 'f':
        kind = Kind::False;
        return reader.literal("false");
    case 'n':
        kind = Kind::Null;
        return reader.literal("null");
    default:
        // Objects and arrays end up here too and fail for want of a digit.
        kind = Kind::Integer;
        return reader.integer(number);
    }
}

} // namespace

// True only for a plain object whose transferMethod is "chunked"; the order of the members is
// free. After false the envelope may be partly filled and must not be used.
bool ChunkEnvelope::read(std::string_view text, ChunkEnvelope& envelope)
{
    envelope = ChunkEnvelope();
    // Room for the whole piece at once: what it may hold (typed input) is
    // never left behind in storage it grew out of.
    envelope.content.reserve(text.size());
    PlainReader reader(text);
    reader.skipBlanks();
    if (!reader.take('{')) {
        return false;
    }
    // A known member that appears twice ends the reading, so no choice between two values is made
    // here.
    bool seenMethod = false;
    bool seenNumber = false;
    bool seenLast = false;
    bool seenContent = false;
    bool chunked = false;
    reader.skipBlanks();
    if (!reader.take('}')) {
        for (;;) {
            reader.skipBlanks();
            std::string_view name;
            if (!reader.plainText(name)) {
                return false;
            }
            reader.skipBlanks();
            if (!reader.take(':')) {
                return false;
            }
            reader.skipBlanks();
            Kind kind = Kind::Null;
            int64_t number = 0;
            if (name == "transferMethod") {
                std::string method;
                if (seenMethod || !readValue(reader, kind, number, &method)) {
                    return false;
                }
                seenMethod = true;
                chunked = kind == Kind::Text && method == "chunked";
            } else if (name == "msgNo") {
                if (seenNumber || !readValue(reader, kind, number, nullptr)) {
                    return false;
                }
                seenNumber = true;
                // A number outside 32 bits does not fail the reading: 3000000000 leaves hasNumber
                // false and number 0, for the caller to judge.
                envelope.hasNumber = kind == Kind::Integer &&
                                     number >= std::numeric_limits<int32_t>::min() &&
                                     number <= std::numeric_limits<int32_t>::max();
                envelope.number = envelope.hasNumber ? static_cast<int32_t>(number) : 0;
            } else if (name == "lastChunk") {
                if (seenLast || !readValue(reader, kind, number, nullptr)) {
                    return false;
                }
                seenLast = true;
                // A lastChunk that is neither true nor false leaves both flags false, so last
                // means something only together with hasLast.
                envelope.hasLast = kind == Kind::True || kind == Kind::False;
                envelope.last = kind == Kind::True;
            } else if (name == "content") {
                if (seenContent || !readValue(reader, kind, number, &envelope.content)) {
                    return false;
                }
                seenContent = true;
                // A number or true/false would read as its text: left to
                // the JSON reader.
                if (kind != Kind::Text && kind != Kind::Null) {
                    return false;
                }
                // A null content counts as absent, whereas an empty text counts as present.
                envelope.hasContent = kind == Kind::Text;
            } else if (!readValue(reader, kind, number, nullptr)) {
                return false;
            }
            reader.skipBlanks();
            if (reader.take('}')) {
                break;
            }
            // After a comma the loop demands another name, so a trailing comma is refused.
            if (!reader.take(',')) {
                return false;
            }
        }
    }
    reader.skipBlanks();
    // Text after the closing brace fails, and so does an object without the chunked method, {}
    // included.
    return reader.atEnd() && chunked;
}

const std::array<uint8_t, 256>& ChunkEnvelope::quotedWidths()
{
    return quotingTable().widths;
}

size_t ChunkEnvelope::quotedLength(std::string_view piece)
{
    const QuotingTable& table = quotingTable();
    // Starts with the two quotes. For ab"c the run adds 2, the escaped quotation mark 2 and the
    // last letter 1, which makes 7, the length of "ab\"c" as written.
    size_t length = 2;
    size_t at = 0;
    while (at < piece.size()) {
        const size_t run = JsonTextScan::plainTextRun(piece.data() + at, piece.size() - at);
        length += run;
        at += run;
        if (at < piece.size()) {
            // The cast keeps bytes of 128 and above from becoming a negative index where char is
            // signed.
            length += table.widths[static_cast<unsigned char>(piece[at])];
            ++at;
        }
    }
    return length;
}

void ChunkEnvelope::appendQuoted(std::string& out, std::string_view piece)
{
    CompactJsonWriter::appendQuoted(out, piece);
}

void ChunkEnvelope::writeFrame(std::string& frame, std::string_view piece, bool last,
                               int32_t number)
{
    // Appends to whatever the frame already holds. The piece hi as last chunk number 3 gives
    // {"content":"hi","lastChunk":true,"msgNo":3,"transferMethod":"chunked"}.
    frame += "{\"content\":";
    appendQuoted(frame, piece);
    frame += last ? ",\"lastChunk\":true" : ",\"lastChunk\":false";
    frame += ",\"msgNo\":";
    frame += std::to_string(number);
    frame += ",\"transferMethod\":\"chunked\"}";
}

} // namespace ZeroradaRudazazUdozar
