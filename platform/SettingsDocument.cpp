/*
 * Turns settings text into a list of keys with their values and writes that list back. Parsing
 * cuts a line at its markers first and undoes percent escapes afterwards, so an escaped marker
 * stays part of its name or value. Text values are UTF-8 in the file but UTF-16 bytes in memory;
 * other types stay raw bytes. Methods that take a path normalise it before searching keys_,
 * because findKey and ensureKey compare it as given. A parent needs no entry of its own: hasKey
 * also reports it when only a key below it is stored.
 */
#include "platform/SettingsDocument.h"

#include "platform/TextConversion.h"

#include <algorithm>

#include <string.h>

namespace Platform {

namespace {

// A value of this type is written without ":type", and a name without a colon is read back as this
// type.
constexpr uint32_t kStringType = 1;

// Folds ASCII letters only, so names that differ in the case of an accented letter stay different
// names.
char16_t foldCase(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The size check must come first: std::equal reads as many units from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

// True when `path` is `ancestor` or lies below it.
bool isAtOrBelow(std::u16string_view path, std::u16string_view ancestor)
{
    // The empty path is the root of the hive, so every path lies below it.
    if (ancestor.empty()) {
        return true;
    }
    if (path.size() < ancestor.size() ||
        !equalsIgnoringCase(path.substr(0, ancestor.size()), ancestor)) {
        return false;
    }
    // The match must end at a whole name. With ancestor "Software\Quenor" (15 units),
    // "Software\Quenor\X" has a backslash at index 15 and counts, while "Software\Quenor2" has '2'
    // there and does not.
    return path.size() == ancestor.size() || path[ancestor.size()] == u'\\';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Gives 0 to 15, or -1 for any other character; percentDecode relies on the negative result to
// leave a stray '%' as it is.
int hexValue(char c)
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

// Works in one pass, so decoded bytes are not decoded again: "%2541" gives "%41", not "A".
SettingsBytes percentDecode(std::string_view s)
{
    SettingsBytes out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text. In "%4" the test i + 2 < size fails (2 < 2), and
        // the '%' is copied as an ordinary character.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Where the escaped text will stand in a line, which decides the characters that would be taken
// for markers there.
enum class Field { KeyPath, Name, TextValue, BinaryValue };

// Escapes what would otherwise be read back differently.
SettingsBytes percentEncode(std::string_view s, Field field)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    SettingsBytes out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto byte = static_cast<unsigned char>(s[i]);
        const bool atEnd = i == 0 || i + 1 == s.size();
        // Control characters include LF and CR, which would break the line, and the tab, which
        // trimming would remove. A space is lost only at either end, so inner spaces stay
        // readable: " a b" becomes "%20a b".
        bool escape = byte == '%' || byte < 0x20 || byte == 0x7F || (atEnd && byte == ' ');
        switch (field) {
        case Field::KeyPath:
            escape = escape || byte == ']';
            break;
        case Field::Name:
            // The name ends at the first '=' and its type starts after the last ':', so both are
            // escaped anywhere. '[', '#' and ';' mean something only at the start of a line, hence
            // only at index 0.
            escape = escape || byte == '=' || byte == ':' ||
                     (i == 0 && (byte == '[' || byte == '#' || byte == ';'));
            break;
        case Field::TextValue:
            break;
        case Field::BinaryValue:
            // Raw bytes need not form valid UTF-8, so those from 0x80 up are escaped and the file
            // stays readable as text.
            escape = escape || byte >= 0x80;
            break;
        }
        if (escape) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

// Writes the low byte first whatever the machine's byte order: U+0416 becomes 16 04.
SettingsBytes utf16ToBytes(std::u16string_view text)
{
    SettingsBytes bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

SettingsWideText bytesToUtf16(std::string_view bytes)
{
    SettingsWideText text;
    text.reserve(bytes.size() / 2);
    // Stops before an odd last byte, which has no partner to form a unit with.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts to unsigned char keep a byte such as 0xFF from being sign-extended and
        // overwriting the other half of the unit.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

// The conversions of platform/TextConversion.h give plain strings. Each
// result used here is built in the one buffer it reserves up front (room
// for every unit of its input), so wiping that buffer before it goes leaves
// no copy of a value behind.
template <class Text> void wipe(Text& text) noexcept
{
    explicit_bzero(text.data(), text.capacity() * sizeof(typename Text::value_type));
}

// A value's UTF-8 text as the UTF-16 bytes the registry functions hand out.
SettingsBytes textValueBytes(std::string_view utf8)
{
    std::u16string wide = utf8ToUtf16(utf8);
    SettingsBytes bytes = utf16ToBytes(wide);
    wipe(wide);
    return bytes;
}

// A text value's UTF-16 bytes as the file writes them.
SettingsBytes textValueLine(std::string_view bytes)
{
    std::string utf8 = utf16ToUtf8Unmoved(bytesToUtf16(bytes));
    SettingsBytes line = percentEncode(utf8, Field::TextValue);
    wipe(utf8);
    return line;
}

// "name" or "name:type"; false when the type part is not a decimal number.
bool splitNameAndType(std::string_view raw, std::string_view& name, uint32_t& type)
{
    // Looks at the still escaped text, where a colon belonging to the name reads "%3A" and is not
    // found here.
    const size_t colon = raw.rfind(':');
    if (colon == std::string_view::npos) {
        name = raw;
        type = kStringType;
        return true;
    }
    const std::string_view digits = trimBlanks(raw.substr(colon + 1));
    // UINT32_MAX has ten digits. The limit also keeps the sum below within uint64_t, so the range
    // check after the loop sees the true number.
    if (digits.empty() || digits.size() > 10) {
        return false;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) {
        return false;
    }
    name = trimBlanks(raw.substr(0, colon));
    type = static_cast<uint32_t>(value);
    return true;
}

} // namespace

// Decides both how a value is written in the file and whether setValue cuts its data to whole
// UTF-16 units.
bool isTextSettingsType(uint32_t type) noexcept
{
    return type == 1 || type == 2 || type == 7;
}

std::u16string SettingsDocument::normalizePath(std::u16string_view path)
{
    std::u16string out;
    size_t start = 0;
    // Each round takes the text up to the next backslash and skips empty pieces: "\A\\B\" gives
    // "A\B". Since start becomes end + 1, the round that reaches the end of the path is the last.
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            if (!out.empty()) {
                out.push_back(u'\\');
            }
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

SettingsDocument SettingsDocument::parse(std::string_view text)
{
    SettingsDocument document;
    std::u16string currentKey;
    // Needed apart from currentKey, because "[]" is a key line with an empty path and values may
    // follow it.
    bool inKey = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Lines are split before any decoding, so a "%0A" inside a value becomes a line feed in
        // the data without ending the line.
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            const SettingsBytes path = percentDecode(trimBlanks(line.substr(1, line.size() - 2)));
            currentKey = normalizePath(utf8ToUtf16(path));
            // Creates the entry even when no values follow. A path seen before gives the existing
            // entry, so repeated sections merge into one.
            document.ensureKey(currentKey);
            inKey = true;
            continue;
        }
        // The first '=' separates name and value; further ones belong to the value, as in "a=b=c"
        // with the value "b=c".
        const size_t equals = line.find('=');
        if (!inKey || equals == std::string_view::npos) {
            continue;
        }
        std::string_view name;
        uint32_t type = 0;
        if (!splitNameAndType(trimBlanks(line.substr(0, equals)), name, type)) {
            continue;
        }
        const SettingsBytes value = percentDecode(trimBlanks(line.substr(equals + 1)));
        // A repeated name overwrites the earlier value, so the last line wins. The name is decoded
        // only now, after its '=' and ':' have been interpreted.
        document.setValue(currentKey, utf8ToUtf16(percentDecode(name)), type,
                          isTextSettingsType(type) ? textValueBytes(value) : value);
    }
    return document;
}

SettingsBytes SettingsDocument::serialize() const
{
    SettingsBytes out = "# Zantrel-Sign settings. Lines: [key], name=text or name:type=value;\n"
                        "# %XX stands for the byte XX.\n";
    // Keys and values are written in stored order, which is the order in which they were first
    // added.
    for (const SettingsKeyEntry& key : keys_) {
        out += "\n[";
        out += percentEncode(utf16ToUtf8(key.path), Field::KeyPath);
        out += "]\n";
        for (const SettingsValue& value : key.values) {
            out += percentEncode(utf16ToUtf8(value.name), Field::Name);
            if (value.type != kStringType) {
                out += ":" + std::to_string(value.type);
            }
            out += "=";
            out += isTextSettingsType(value.type) ? textValueLine(value.data)
                                                  : percentEncode(value.data, Field::BinaryValue);
            out += "\n";
        }
    }
    return out;
}

bool SettingsDocument::hasKey(std::u16string_view path) const
{
    const std::u16string normalized = normalizePath(path);
    if (normalized.empty()) {
        return true;
    }
    return std::any_of(keys_.begin(), keys_.end(), [&](const SettingsKeyEntry& key) {
        return isAtOrBelow(key.path, normalized);
    });
}

bool SettingsDocument::addKey(std::u16string_view path)
{
    const std::u16string normalized = normalizePath(path);
    if (findKey(normalized) != nullptr) {
        return false;
    }
    // Must be asked before ensureKey, after which hasKey would be true in any case. If only "A\B"
    // is stored, adding "A" creates its entry but returns false, since "A" already existed through
    // "A\B".
    const bool existedBelow = hasKey(normalized);
    ensureKey(normalized);
    return !existedBelow;
}

// The pointer leads into the document's own lists, so use it before the document is changed again.
const SettingsValue* SettingsDocument::findValue(std::u16string_view path,
                                                 std::u16string_view name) const
{
    const SettingsKeyEntry* key = findKey(normalizePath(path));
    if (key == nullptr) {
        return nullptr;
    }
    for (const SettingsValue& value : key->values) {
        if (equalsIgnoringCase(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

void SettingsDocument::setValue(std::u16string_view path, std::u16string_view name, uint32_t type,
                                std::string_view data)
{
    // Keeps text data in whole UTF-16 units: five bytes are stored as four.
    if (isTextSettingsType(type) && data.size() % 2 != 0) {
        data.remove_suffix(1);
    }
    SettingsKeyEntry& key = ensureKey(normalizePath(path));
    for (SettingsValue& value : key.values) {
        if (equalsIgnoringCase(value.name, name)) {
            // The stored name keeps the spelling it was first given, even if the new one differs
            // in case.
            value.type = type;
            value.data = data;
            return;
        }
    }
    key.values.push_back(SettingsValue{std::u16string(name), type, SettingsBytes(data)});
}

bool SettingsDocument::hasKeysBelow(std::u16string_view path) const
{
    const std::u16string normalized = normalizePath(path);
    return std::any_of(keys_.begin(), keys_.end(), [&](const SettingsKeyEntry& key) {
        // The length test leaves out the path itself, also when it is stored with different letter
        // case.
        return key.path.size() > normalized.size() && isAtOrBelow(key.path, normalized);
    });
}

bool SettingsDocument::removeTree(std::u16string_view path)
{
    const std::u16string normalized = normalizePath(path);
    // An empty path would match every entry and empty the whole document.
    if (normalized.empty()) {
        return false;
    }
    const auto before = keys_.size();
    std::erase_if(keys_,
                  [&](const SettingsKeyEntry& key) { return isAtOrBelow(key.path, normalized); });
    return keys_.size() != before;
}

bool SettingsDocument::removeValue(std::u16string_view path, std::u16string_view name)
{
    SettingsKeyEntry* key = findKey(normalizePath(path));
    if (key == nullptr) {
        return false;
    }
    // The key's entry stays even when its last value goes, so the key still exists.
    return std::erase_if(key->values, [&](const SettingsValue& value) {
               return equalsIgnoringCase(value.name, name);
           }) != 0;
}

SettingsKeyEntry* SettingsDocument::findKey(std::u16string_view normalizedPath)
{
    for (SettingsKeyEntry& key : keys_) {
        if (equalsIgnoringCase(key.path, normalizedPath)) {
            return &key;
        }
    }
    return nullptr;
}

const SettingsKeyEntry* SettingsDocument::findKey(std::u16string_view normalizedPath) const
{
    // The cast is harmless because the other findKey changes nothing, and the result is handed out
    // as const again.
    return const_cast<SettingsDocument*>(this)->findKey(normalizedPath);
}

// The reference holds only until the next key is added or removed, since keys_ may then move its
// elements.
SettingsKeyEntry& SettingsDocument::ensureKey(std::u16string_view normalizedPath)
{
    if (SettingsKeyEntry* key = findKey(normalizedPath)) {
        return *key;
    }
    keys_.push_back(SettingsKeyEntry{std::u16string(normalizedPath), {}});
    return keys_.back();
}

} // namespace Platform
