#pragma once

#include "Common/Messages/MessageId.h"

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace SecurityApi {

// One placeholder value of a numbered message. Holds a text or an integer;
// the message's own conversion ("%s", "%d", "%ld", "%08x", ...) decides how
// it is printed. Formatting checks the kinds, so a mismatch never reads
// garbage: a text meets "%d" as 0, an integer meets "%s" as its decimal text.
class MessageArg {
public:
    MessageArg(const char* text) : value_(std::string(text ? text : "")) {}
    MessageArg(std::string text) : value_(std::move(text)) {}
    MessageArg(std::string_view text) : value_(std::string(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) MessageArg(T number)
        : value_(static_cast<int64_t>(number))
    {
    }

    bool isText() const noexcept { return std::holds_alternative<std::string>(value_); }
    const std::string& text() const { return std::get<std::string>(value_); }
    int64_t number() const { return std::get<int64_t>(value_); }

private:
    std::variant<std::string, int64_t> value_;
};

// Process-wide language of the library's messages: 0 German (at program
// start), anything else English.
void setMessageLanguage(int32_t language);
int32_t getMessageLanguage();

// The text of a message id in the current language, formatted with the
// values; cut after 1,024 characters. A missing id gives the fixed
// "No text found in map ..." text with the id.
std::string formatMessageArgs(int32_t id, std::initializer_list<MessageArg> args);

// As formatMessageArgs, followed by " Internal errortext: " (German
// " Interner Fehlertext: ") and the explanation of the card status word;
// only the message part is cut. A missing id gives just the fixed text.
std::string formatMessageWithStatusTextArgs(int32_t id, uint16_t statusWord,
                                            std::initializer_list<MessageArg> args);

// The unformatted text of an id in the current language (for trace code that
// formats it itself); for a missing id the fixed text with the id. Returned
// by value, so concurrent callers never share a buffer.
std::string getMessageText(int32_t id);

// printf-style formatting of a message text with checked values (exposed
// for the trace code that formats message texts itself): "%s", "%d" (32
// bits), "%ld" (64 bits), "%x"/"%lx" (unsigned 32 bits), "%c" and "%%";
// a missing value prints as "(null)" or 0. Cut after 1,024 characters.
std::string formatMessageText(std::string_view format, std::initializer_list<MessageArg> args);

template <class... Args> std::string formatMessage(int32_t id, const Args&... args)
{
    return formatMessageArgs(id, {MessageArg(args)...});
}

template <class... Args>
std::string formatMessageWithStatusText(int32_t id, uint16_t statusWord, const Args&... args)
{
    return formatMessageWithStatusTextArgs(id, statusWord, {MessageArg(args)...});
}

template <class... Args> std::string formatMessage(MessageId id, const Args&... args)
{
    return formatMessageArgs(toInt(id), {MessageArg(args)...});
}

template <class... Args>
std::string formatMessageWithStatusText(MessageId id, uint16_t statusWord, const Args&... args)
{
    return formatMessageWithStatusTextArgs(toInt(id), statusWord, {MessageArg(args)...});
}

} // namespace SecurityApi
