/*
 * Looks up message texts by id in the chosen language and fills in their arguments. A request goes
 * through lookup to a map built from messageTable; the template found there then passes with its
 * arguments to formatMessageText, a small printf-like formatter that tolerates missing or
 * mismatched arguments. An unknown id yields a fallback text instead of a failure. The language is
 * one process-wide value read at each lookup, so a change takes effect with the next message.
 */
#include "Common/Messages.h"

#include "Common/MessageTable.h"
#include "CardCommon/StatusWordText.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>

namespace SecurityApi {

namespace {

constexpr size_t kMaxFormatted = 1024;

// 0 selects German, any other value English. Relaxed order is enough because no other data is
// published through this value; the maps are published by call_once.
std::atomic<int32_t> g_language{0};

using MessageMap = std::map<int32_t, const char*>;

// Each map is built once, on first use of its language; call_once keeps
// card-reader worker threads that format messages from racing the build.
const MessageMap& chosenMap()
{
    static std::once_flag germanOnce, englishOnce;
    static MessageMap german, english;
    // Read once, so that flag, map and texts belong to the same language even if another thread
    // switches it meanwhile.
    const bool isGerman = g_language.load(std::memory_order_relaxed) == 0;
    std::once_flag& once = isGerman ? germanOnce : englishOnce;
    MessageMap& map = isGerman ? german : english;
    std::call_once(once, [&] {
        for (const MessageEntry& entry : messageTable()) {
            // emplace keeps the first entry when an id is repeated.
            map.emplace(entry.id, isGerman ? entry.german : entry.english);
        }
    });
    return map;
}

std::string missingText(int32_t id)
{
    const char* format = g_language.load(std::memory_order_relaxed) == 0
                             ? "Keinen passenden Text in der Map 'messagetextGerman' gefunden fuer %d"
                             : "No text found in map 'messagetextEnglish' for %d";
    // Calls the formatter directly and not formatMessageArgs, so a missing id cannot lead to
    // another failing lookup.
    return formatMessageText(format, {id});
}

const char* lookup(int32_t id)
{
    const MessageMap& map = chosenMap();
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

// Formats one integer conversion with the C library, after the value was
// narrowed to the width the conversion stands for ("%d" is 32 bits, as on
// the platform the messages were written for; "%lld" is 64).
std::string formatNumber(const std::string& spec, char conversion, int lengthModifiers,
                         int64_t value)
{
    // The length is "ll" whatever the template had, to match the 64-bit argument passed below.
    // "%08X" with -1 becomes "%08llX" with 4294967295 and prints FFFFFFFF; without the narrowing
    // it would print sixteen F. A single "l" still means 32 bits.
    std::string format = spec + "ll" + conversion;
    char buffer[64];
    const bool isSigned = conversion == 'd' || conversion == 'i';
    if (isSigned) {
        long long v = lengthModifiers >= 2 ? value : static_cast<int32_t>(value);
        std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    } else {
        unsigned long long v = lengthModifiers >= 2 ? static_cast<uint64_t>(value)
                                                    : static_cast<uint32_t>(value);
        std::snprintf(buffer, sizeof buffer, format.c_str(), v);
    }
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
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        size_t j = i + 1;
        // spec collects flags, width and precision but not the length, which is only counted. For
        // "%08lX" it ends as "%08", with longs 1 and conversion X.
        std::string spec = "%";
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) {
            spec += format[j++];
        }
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.')) {
            spec += format[j++];
        }
        int longs = 0;
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) {
            longs += format[j] == 'l' ? 1 : 0;
            ++j;
        }
        // The template ends inside a conversion: the rest is copied from the percent sign on, so
        // "50%" stays "50%".
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        const char conversion = format[j];
        i = j;
        // An argument is used up before the conversion is known. Once they run out, %s writes
        // "(null)", the number conversions write 0 and %c writes nothing.
        const MessageArg* arg = next != args.end() ? &*next++ : nullptr;
        switch (conversion) {
        case 's':
            if (arg == nullptr) {
                out += "(null)";
            } else if (arg->isText()) {
                // One byte more than the cap, for the terminator; snprintf cuts a longer text to
                // 1024 characters.
                char buffer[kMaxFormatted + 1];
                std::snprintf(buffer, sizeof buffer, (spec + 's').c_str(), arg->text().c_str());
                out += buffer;
            } else {
                // A number given for %s is written in plain decimal, ignoring width and flags.
                out += std::to_string(arg->number());
            }
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            // A text given for a number conversion counts as 0.
            out += formatNumber(spec, conversion, longs,
                                arg != nullptr && !arg->isText() ? arg->number() : 0);
            break;
        case 'c':
            if (arg != nullptr && !arg->isText()) {
                out += static_cast<char>(arg->number());
            }
            break;
        default:
            // Not a conversion we know: keep the text as it stands.
            out.append(format.substr(j - (spec.size() - 1) - longs - 1, spec.size() + longs + 1));
            break;
        }
        if (out.size() > kMaxFormatted) {
            break;
        }
    }
    // Still needed after the check in the loop: literal characters skip that check by continue,
    // and the last conversion may have gone past the cap.
    if (out.size() > kMaxFormatted) {
        out.resize(kMaxFormatted);
    }
    return out;
}

std::string formatMessageArgs(int32_t id, std::initializer_list<MessageArg> args)
{
    const char* text = lookup(id);
    if (text == nullptr) {
        return missingText(id);
    }
    return formatMessageText(text, args);
}

std::string formatMessageWithStatusTextArgs(int32_t id, uint16_t statusWord,
                                            std::initializer_list<MessageArg> args)
{
    const char* text = lookup(id);
    if (text == nullptr) {
        // An unknown id gives the fallback text alone, without the status text.
        return missingText(id);
    }
    std::string out = formatMessageText(text, args);
    out += getMessageLanguage() == 0 ? " Interner Fehlertext: " : " Internal errortext: ";
    // Added after formatting, so percent signs in the status text are not interpreted and its
    // length is not held to the cap.
    out += getStatusWordText(statusWord);
    return out;
}

std::string getMessageText(int32_t id)
{
    const char* text = lookup(id);
    // The text comes back as a raw template, with conversions and doubled percent signs left in
    // place.
    return text == nullptr ? missingText(id) : std::string(text);
}

} // namespace SecurityApi
