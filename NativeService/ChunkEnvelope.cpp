#include "ChunkEnvelope.h"

#include "JsonTextScan.h"

#include <cstring>
#include <limits>

namespace ZeroradaRudazazUdozar {

namespace {

// A walk over the text that gives up at the first thing outside the plain
// form.
class PlainReader {
public:
    explicit PlainReader(std::string_view text) : text_(text) {}

    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    bool atEnd() const { return at_ == text_.size(); }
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
    bool text(std::string* out)
    {
        if (!take('"')) {
            return false;
        }
        for (;;) {
            const size_t start = at_;
            at_ += JsonTextScan::unescapedRun(text_.data() + at_, text_.size() - at_);
            while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\') {
                ++at_;
            }
            if (out != nullptr) {
                out->append(text_.data() + start, at_ - start);
            }
            if (at_ == text_.size()) {
                return false;
            }
            if (text_[at_++] == '"') {
                return true;
            }
            if (!escape(out)) {
                return false;
            }
        }
    }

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
            if (at_ - start > 10) {
                return false;
            }
        }
        const size_t digits = at_ - start;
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
        if (text_.substr(at_, length) != word) {
            return false;
        }
        at_ += length;
        return endsToken();
    }

private:
    bool endsToken() const
    {
        const char c = peek();
        return c == ',' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    bool escape(std::string* out)
    {
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_++];
        char plain = 0;
        switch (c) {
        case '"':
        case '/':
        case '\\':
            plain = c;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u':
            return unicodeEscape(out);
        default:
            return false;
        }
        if (out != nullptr) {
            out->push_back(plain);
        }
        return true;
    }

    // Four hex digits of a character outside the surrogates, written as
    // UTF-8; surrogates are for the JSON reader (and their mending).
    bool unicodeEscape(std::string* out)
    {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        uint32_t unit = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int digit = hexValue(text_[at_ + i]);
            if (digit < 0) {
                return false;
            }
            unit = unit * 16 + static_cast<uint32_t>(digit);
        }
        at_ += 4;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
        if (out == nullptr) {
            return true;
        }
        if (unit < 0x80) {
            out->push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (unit >> 6)));
            out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xE0 | (unit >> 12)));
            out->push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
};

enum class Kind { Text, Integer, True, False, Null };

// One member value of the plain form; a text goes to `out` when given.
bool readValue(PlainReader& reader, Kind& kind, int64_t& number, std::string* out)
{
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
        kind = Kind::Integer;
        return reader.integer(number);
    }
}

} // namespace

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
                envelope.hasNumber = kind == Kind::Integer &&
                                     number >= std::numeric_limits<int32_t>::min() &&
                                     number <= std::numeric_limits<int32_t>::max();
                envelope.number = envelope.hasNumber ? static_cast<int32_t>(number) : 0;
            } else if (name == "lastChunk") {
                if (seenLast || !readValue(reader, kind, number, nullptr)) {
                    return false;
                }
                seenLast = true;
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
                envelope.hasContent = kind == Kind::Text;
            } else if (!readValue(reader, kind, number, nullptr)) {
                return false;
            }
            reader.skipBlanks();
            if (reader.take('}')) {
                break;
            }
            if (!reader.take(',')) {
                return false;
            }
        }
    }
    reader.skipBlanks();
    return reader.atEnd() && chunked;
}

} // namespace ZeroradaRudazazUdozar
