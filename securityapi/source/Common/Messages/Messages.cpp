#include "Common/Messages/Messages.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Messages/MessageTable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace SecurityApi {

namespace {

constexpr size_t kMaxFormatted = 1024;

std::atomic<int32_t> g_language{0};

// Every trace line of a card command looks its text up: a hash map, not a
// tree of a thousand entries.
using MessageMap = std::unordered_map<int32_t, const char*>;

bool isGerman(int32_t language)
{
    return language == 0;
}

// Each map is built once, on first use of its language; call_once keeps
// card-reader worker threads that format messages from racing the build.
const MessageMap& mapFor(int32_t language)
{
    static std::once_flag germanOnce, englishOnce;
    static MessageMap german, english;
    const bool inGerman = isGerman(language);
    MessageMap& map = inGerman ? german : english;
    std::call_once(inGerman ? germanOnce : englishOnce, [&] {
        map.reserve(messageTable().size());
        for (const MessageEntry& entry : messageTable()) {
            map.emplace(entry.id, inGerman ? entry.german : entry.english);
        }
    });
    return map;
}

const char* lookup(int32_t language, int32_t id)
{
    const MessageMap& map = mapFor(language);
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

std::string missingText(int32_t language, int32_t id)
{
    return formatMessageText(
        isGerman(language) ? "Keinen passenden Text in der Map 'messagetextGerman' gefunden fuer %d"
                           : "No text found in map 'messagetextEnglish' for %d",
        {id});
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One integer conversion. The table's texts were written where "long" is 32
// bits; here the width is decided by what the value stands for: "%d" is a
// signed 32-bit value and "%ld" a long, printed in full; "%x" and "%lx" are
// unsigned 32-bit values (status codes, control codes), "%llx" 64 bits.
// The value is always handed to the C library as a long long, so no
// conversion ever reads an argument of the wrong size.
std::string formatInteger(const std::string& flagsAndWidth, char conversion, int longs,
                          int64_t value)
{
    const std::string format = flagsAndWidth + "ll" + conversion;
    char buffer[64];
    if (conversion == 'd' || conversion == 'i') {
        const long long v = longs >= 1 ? value : static_cast<int32_t>(value);
        std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    } else {
        const unsigned long long v =
            longs >= 2 ? static_cast<uint64_t>(value) : static_cast<uint32_t>(value);
        std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    }
    return buffer;
}

std::string formatText(const std::string& flagsAndWidth, const std::string& text)
{
    // The result is cut at kMaxFormatted anyway; a wider field cannot matter.
    char buffer[kMaxFormatted + 1];
    std::snprintf(buffer, sizeof buffer, (flagsAndWidth + 's').c_str(), text.c_str());
    return buffer;
}

} // namespace

void setMessageLanguage(int32_t language)
{
    g_language.store(language, std::memory_order_relaxed);
}

int32_t getMessageLanguage()
{
    return g_language.load(std::memory_order_relaxed);
}

std::string formatMessageText(std::string_view format, std::initializer_list<MessageArg> args)
{
    std::string out;
    auto next = args.begin();
    size_t i = 0;
    while (i < format.size() && out.size() <= kMaxFormatted) {
        if (format[i] != '%') {
            // The plain run up to the next conversion in one piece; the
            // limit cuts the whole text at the end alike.
            const size_t runEnd = std::min(format.find('%', i), format.size());
            out.append(format.substr(i, runEnd - i));
            i = runEnd;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        const size_t start = i;
        size_t j = i + 1;
        std::string flagsAndWidth = "%";
        while (j < format.size() &&
               std::string_view("-+ #0").find(format[j]) != std::string_view::npos) {
            flagsAndWidth += format[j++];
        }
        while (j < format.size() && (isDigit(format[j]) || format[j] == '.')) {
            flagsAndWidth += format[j++];
        }
        int longs = 0;
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) {
            longs += format[j] == 'l' ? 1 : 0;
            ++j;
        }
        if (j >= format.size()) {
            out.append(format.substr(start)); // a lone '%' at the end stays as it is
            break;
        }
        const char conversion = format[j];
        i = j + 1;
        if (std::string_view("sdiuxXc").find(conversion) == std::string_view::npos) {
            // Not a conversion the table uses: keep the text, take no value.
            out.append(format.substr(start, i - start));
            continue;
        }
        const MessageArg* arg = next != args.end() ? &*next++ : nullptr;
        switch (conversion) {
        case 's':
            if (arg == nullptr) {
                out += "(null)";
            } else if (arg->isText()) {
                out += formatText(flagsAndWidth, arg->text());
            } else {
                out += std::to_string(arg->number());
            }
            break;
        case 'c':
            if (arg != nullptr && !arg->isText()) {
                out += static_cast<char>(arg->number());
            }
            break;
        default:
            out += formatInteger(flagsAndWidth, conversion, longs,
                                 arg != nullptr && !arg->isText() ? arg->number() : 0);
            break;
        }
    }
    if (out.size() > kMaxFormatted) {
        out.resize(kMaxFormatted);
    }
    return out;
}

std::string formatMessageArgs(int32_t id, std::initializer_list<MessageArg> args)
{
    const int32_t language = getMessageLanguage();
    const char* text = lookup(language, id);
    return text == nullptr ? missingText(language, id) : formatMessageText(text, args);
}

std::string formatMessageWithStatusTextArgs(int32_t id, uint16_t statusWord,
                                            std::initializer_list<MessageArg> args)
{
    const int32_t language = getMessageLanguage();
    const char* text = lookup(language, id);
    if (text == nullptr) {
        return missingText(language, id);
    }
    std::string out = formatMessageText(text, args);
    out += isGerman(language) ? " Interner Fehlertext: " : " Internal errortext: ";
    out += getStatusWordText(statusWord);
    return out;
}

std::string getMessageText(int32_t id)
{
    const int32_t language = getMessageLanguage();
    const char* text = lookup(language, id);
    return text == nullptr ? missingText(language, id) : std::string(text);
}

} // namespace SecurityApi
