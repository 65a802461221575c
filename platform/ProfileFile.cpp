/*
 * Parses a profile file line by line into the entries of one section and answers the three public
 * lookups from that list. readSection does the parsing, and readValue picks a single key out of
 * its result. Both report something missing as nullopt, which stays distinct from a key that is
 * present with an empty value; the public functions turn nullopt into the caller's default. Buffer
 * sizes count the terminating zero bytes, so the texts returned are shorter than the size passed
 * in.
 */
#include "platform/ProfileFile.h"

#include "platform/UserFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace Platform {

namespace {

struct Entry {
    std::string key;
    std::string value;
};

std::string trimmed(const std::string& text)
{
    // Counting '\r' as blank is what removes the CR of a CR LF line end, since readSection splits
    // at LF alone.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool sameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has. The unsigned char parameters keep bytes above 127 from reaching std::tolower as
    // negative values, which it does not accept.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string unquoted(const std::string& value)
{
    // A lone quote character is its own front and back; the size test keeps it as it is. Just one
    // pair is removed, and blanks inside the quotes survive because trimming comes before this
    // step.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The entries of the first section of that name; nothing when the file or
// the section is missing.
std::optional<std::vector<Entry>> readSection(const std::string& path, const std::string& section)
{
    std::string content;
    if (path.empty() || !readWholeFile(path, content)) {
        return std::nullopt;
    }
    std::optional<std::vector<Entry>> found;
    bool inside = false;
    size_t start = 0;
    // With "<=" a file ending in LF yields one last empty line, which is skipped below; without a
    // final LF, end becomes the size and start moves past it, ending the loop.
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        const std::string line = trimmed(content.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // A further header ends the wanted section, so a later section of the same name is not
            // merged in.
            if (found) {
                break;
            }
            const size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name: "[ab" gives "ab".
            const std::string name =
                trimmed(line.substr(1, (close == std::string::npos ? line.size() : close) - 1));
            inside = sameName(name, section);
            if (inside) {
                found.emplace();
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        const size_t equals = line.find('=');
        Entry entry;
        if (equals == std::string::npos) {
            // A line without "=" counts as a key with an empty value, so looking it up does not
            // give the default text.
            entry.key = line;
        } else {
            entry.key = trimmed(line.substr(0, equals));
            entry.value = unquoted(trimmed(line.substr(equals + 1)));
        }
        found->push_back(std::move(entry));
    }
    return found;
}

std::optional<std::string> readValue(const std::string& path, const std::string& section,
                                     const std::string& key)
{
    const auto entries = readSection(path, section);
    if (!entries) {
        return std::nullopt;
    }
    for (const Entry& entry : *entries) {
        if (sameName(entry.key, key)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

std::string cut(const std::string& text, uint32_t bufferSize)
{
    // Without this test, bufferSize - 1 would wrap around to the largest 32-bit value and let the
    // whole text through.
    if (bufferSize == 0) {
        return {};
    }
    return text.substr(0, std::min<size_t>(text.size(), bufferSize - 1));
}

} // namespace

std::string getProfileString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& defaultValue,
                             uint32_t bufferSize)
{
    // The default replaces only a missing value; a key written as "Name=" gives the empty text.
    return cut(readValue(path, section, key).value_or(defaultValue), bufferSize);
}

std::vector<std::string> getProfileKeys(const std::string& path, const std::string& section,
                                        const std::string& defaultValue, uint32_t bufferSize)
{
    const auto entries = readSection(path, section);
    if (!entries) {
        return {cut(defaultValue, bufferSize)};
    }
    // Room for the keys: all but the list's final zero byte.
    const size_t room = bufferSize > 0 ? bufferSize - 1 : 0;
    std::vector<std::string> keys;
    size_t used = 0;
    // Example with bufferSize 10 and keys "abc" and "defgh": room is 9, "abc" uses 4, and "defgh"
    // would need 6 more. 10 - 2 - 4 leaves 4 characters, so "defg" is stored and the list ends
    // there.
    for (const Entry& entry : *entries) {
        if (used + entry.key.size() + 1 <= room) {
            keys.push_back(entry.key);
            used += entry.key.size() + 1;
            continue;
        }
        // Cut short: the system writes what fits before its two zero bytes.
        if (bufferSize >= 2 && used < bufferSize - 2) {
            keys.push_back(entry.key.substr(0, bufferSize - 2 - used));
        }
        break;
    }
    return keys;
}

int32_t getProfileInt(const std::string& path, const std::string& section, const std::string& key,
                      int32_t defaultValue)
{
    const auto value = readValue(path, section, key);
    // An empty value takes the default, while a value such as "abc" goes on and gives 0.
    if (!value || value->empty()) {
        return defaultValue;
    }
    size_t position = 0;
    bool negative = false;
    if ((*value)[0] == '-' || (*value)[0] == '+') {
        negative = (*value)[0] == '-';
        position = 1;
    }
    int64_t number = 0;
    for (; position < value->size() && std::isdigit(static_cast<unsigned char>((*value)[position]));
         ++position) {
        // Limiting the number at each digit keeps the 64-bit product from overflowing however long
        // the digits run. "99999999999" stops at 0xFFFFFFFF, which comes back as -1 in the signed
        // result.
        number = std::min<int64_t>(number * 10 + ((*value)[position] - '0'), INT64_C(0xFFFFFFFF));
    }
    // Windows returns the number as an unsigned 32-bit value.
    const auto bits = static_cast<uint32_t>(negative ? -number : number);
    return static_cast<int32_t>(bits);
}

} // namespace Platform
