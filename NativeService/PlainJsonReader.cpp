/*
 * Parses JSON text by recursive descent in two passes of the same class. The first pass only moves
 * a position through the text and finds out whether each token is acceptable; the second repeats
 * the same steps, builds the value and unescapes strings inside the buffer. Writes of the second
 * pass stay behind the read position, so the text still to be read is intact. A step that returns
 * false ends the whole walk, and because refusals come from the first pass, a refused text is
 * unmodified and the caller's value untouched.
 */
#include "PlainJsonReader.h"

#include "JsonTextScan.h"

#include <cstring>

namespace ZeroradaRudazazUdozar {

namespace {

// Depth counts from 0 at the outermost value and includes scalars: in [[1]] the 1 has depth 2.
// Depths 0 to 199 are read and 200 is refused, which bounds the recursion and with it the stack
// used.
constexpr int kDeepest = 200;

// One walk over the text: first only to check that it is of the plain
// form, then again to build the value, unescaping texts in place. Both
// walks take the same way, so the second never meets what the first did
// not accept.
class Walk {
public:
    // Keeps a reference, so the text must outlive the walk. The position starts at 0 and is never
    // reset, so one object serves one pass.
    Walk(std::string& text, bool build) : text_(text), build_(build) {}

    bool document(Json::Value& value)
    {
        skipBlanks();
        if (!readValue(value, 0)) {
            return false;
        }
        skipBlanks();
        // Anything left after the value, as in "1 2", makes the whole text unacceptable.
        return at_ == text_.size();
    }

private:
    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // The end of the text reads as a zero byte, and so does a real zero byte. No rule consumes one
    // outside a string, so a text that has one there is still refused, by the enclosing object or
    // array or by document.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    bool take(char c)
    {
        if (peek() != c) {
            return false;
        }
        ++at_;
        return true;
    }

    // Looks at the next character without consuming it. This is what turns away 12.5, 1e3 and
    // truex, whose beginnings alone would pass.
    bool endsToken() const
    {
        const char c = peek();
        return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' ||
               c == '\r' || c == '\0';
    }

    bool readValue(Json::Value& value, int depth)
    {
        if (depth >= kDeepest) {
            return false;
        }
        switch (peek()) {
        case '{':
            return readObject(value, depth);
        case '[':
            return readArray(value, depth);
        case '"':
            return readText(value);
        case 't':
            return literal("true", value, Json::Value(true));
        case 'f':
            return literal("false", value, Json::Value(false));
        case 'n':
            return literal("null", value, Json::Value());
        // Whatever starts no other kind ends up here and is refused for having no digits,
        // including a stray bracket and the end of the text.
        default:
            return readInteger(value);
        }
    }

    bool literal(const char* word, Json::Value& value, const Json::Value& meaning)
    {
        const size_t length = std::strlen(word);
        // compare is limited to what is left of the text, so a cut-off "tru" at the end is unequal
        // and nothing is read past it.
        if (text_.compare(at_, length, word) != 0) {
            return false;
        }
        at_ += length;
        if (!endsToken()) {
            return false;
        }
        if (build_) {
            value = meaning;
        }
        return true;
    }

    bool readInteger(Json::Value& value)
    {
        const bool negative = take('-');
        const size_t start = at_;
        Json::Int64 number = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            number = number * 10 + (text_[at_] - '0');
            ++at_;
            if (at_ - start > 18) {
                return false;
            }
        }
        const size_t digits = at_ - start;
        // Refuses a lone minus sign and 007, while a single 0 passes.
        if (digits == 0 || (digits > 1 && text_[start] == '0') || !endsToken()) {
            return false;
        }
        if (build_) {
            // The library's types: a negative number or one up to the
            // largest int is signed, a larger one unsigned.
            if (negative) {
                value = Json::Value(-number);
            } else if (number <= Json::Value::maxInt) {
                // 2147483647 is still stored here as signed; 2147483648 takes the branch below.
                value = Json::Value(number);
            } else {
                value = Json::Value(static_cast<Json::UInt64>(number));
            }
        }
        return true;
    }

    // A member name: a text without escapes.
    bool readName(std::string& name)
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
        // On the checking walk the caller's string stays empty, which does no harm because it is
        // used only when building.
        if (build_) {
            name.assign(text_, start, at_ - start);
        }
        ++at_;
        return true;
    }

    // The opening brace was already seen by readValue and is skipped unchecked. After a comma a
    // name must follow, so {"a":1,} is refused.
    bool readObject(Json::Value& value, int depth)
    {
        ++at_;
        if (build_) {
            value = Json::Value(Json::objectValue);
        }
        skipBlanks();
        if (take('}')) {
            return true;
        }
        std::string name;
        for (;;) {
            skipBlanks();
            if (!readName(name)) {
                return false;
            }
            skipBlanks();
            if (!take(':')) {
                return false;
            }
            skipBlanks();
            // A name given twice keeps its last value, as with the library.
            Json::Value member;
            if (!readValue(member, depth + 1)) {
                return false;
            }
            if (build_) {
                // Swapping hands over a large member without copying it; an earlier value under
                // the same name is destroyed with member.
                value[name].swap(member);
            }
            skipBlanks();
            if (take('}')) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
        }
    }

    bool readArray(Json::Value& value, int depth)
    {
        ++at_;
        if (build_) {
            value = Json::Value(Json::arrayValue);
        }
        skipBlanks();
        if (take(']')) {
            return true;
        }
        // After a comma an element must follow: in [1,] readValue meets the bracket and fails.
        for (;;) {
            skipBlanks();
            Json::Value element;
            if (!readValue(element, depth + 1)) {
                return false;
            }
            if (build_) {
                value.append(std::move(element));
            }
            skipBlanks();
            if (take(']')) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
        }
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

    // The text's bytes, unescaped onto where the text began (the result is
    // never longer than its escaped form).
    bool readText(Json::Value& value)
    {
        ++at_;
        const size_t begin = at_;
        // at_ reads and out writes. They are equal until the first escape, after which out stays
        // behind for the rest of this string.
        size_t out = at_;
        for (;;) {
            const size_t run = JsonTextScan::unescapedRun(text_.data() + at_, text_.size() - at_);
            size_t stop = at_ + run;
            // Carries on byte by byte from where the run ended, so the run may stop early, but it
            // must not step over a quote or a backslash.
            while (stop < text_.size() && text_[stop] != '"' && text_[stop] != '\\') {
                ++stop;
            }
            // Closes the gap left by earlier escapes. In a\nb the escape takes two bytes and
            // writes one, so b moves from offset 3 to offset 2. Source and target can overlap,
            // hence memmove; without an earlier escape nothing is moved.
            if (build_ && out != at_) {
                std::memmove(text_.data() + out, text_.data() + at_, stop - at_);
            }
            out += stop - at_;
            at_ = stop;
            if (at_ == text_.size()) {
                return false;
            }
            if (text_[at_] == '"') {
                ++at_;
                break;
            }
            ++at_;
            if (!escape(out)) {
                return false;
            }
        }
        if (build_) {
            value = Json::Value(text_.data() + begin, text_.data() + out);
        }
        return true;
    }

    // Advances out on both walks but writes only when building, so the checking walk leaves the
    // text alone.
    void put(size_t& out, char c)
    {
        if (build_) {
            text_[out] = c;
        }
        ++out;
    }

    bool escape(size_t& out)
    {
        if (at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_++];
        switch (c) {
        case '"':
        case '/':
        case '\\':
            put(out, c);
            return true;
        case 'b':
            put(out, '\b');
            return true;
        case 'f':
            put(out, '\f');
            return true;
        case 'n':
            put(out, '\n');
            return true;
        case 'r':
            put(out, '\r');
            return true;
        case 't':
            put(out, '\t');
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        if (at_ + 4 > text_.size()) {
            return false;
        }
        uint32_t unit = 0;
        for (size_t i = 0; i < 4; ++i) {
            const int digit = hexValue(text_[at_ + i]);
            if (digit < 0) {
                return false;
            }
            // Each digit shifts the earlier ones up by four bits: 00e9 gives 0xE9, which is 233.
            unit = unit * 16 + static_cast<uint32_t>(digit);
        }
        at_ += 4;
        // Surrogates are for the library's reader and the mending before it.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
        // Encodes the number as one to three bytes of UTF-8: 00e9 becomes C3 A9, and 20ac becomes
        // E2 82 AC.
        if (unit < 0x80) {
            put(out, static_cast<char>(unit));
        } else if (unit < 0x800) {
            put(out, static_cast<char>(0xC0 | (unit >> 6)));
            put(out, static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            put(out, static_cast<char>(0xE0 | (unit >> 12)));
            put(out, static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            put(out, static_cast<char>(0x80 | (unit & 0x3F)));
        }
        return true;
    }

    std::string& text_;
    bool build_;
    size_t at_ = 0;
};

} // namespace

// Unescaping overwrites the text, so the whole of it must be accepted before the first byte is
// written; that is why the checking walk comes first.
bool PlainJsonReader::read(std::string& text, Json::Value& value)
{
    Json::Value unused;
    if (!Walk(text, false).document(unused)) {
        return false;
    }
    Json::Value result;
    if (!Walk(text, true).document(result)) {
        return false; // not reached: the first walk accepted the same text
    }
    // The caller's value changes only here, after the building walk is complete.
    value.swap(result);
    return true;
}

} // namespace ZeroradaRudazazUdozar
