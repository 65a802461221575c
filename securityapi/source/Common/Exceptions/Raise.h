#pragma once

#include "Common/Messages/MessageId.h"
#include "Common/Messages/Messages.h"

#include <cstdint>
#include <string>
#include <utility>

namespace SecurityApi {

// The source-file text that the exceptions raised in one file carry; traces
// show it next to the line. Each file names its text once:
//   constexpr ErrorSource kSource{"../securityapi/source/Common/ByteArray"};
// The texts are not derived from the compiler's file name because traces and
// handlers already know them in the forms they have (with or without
// folders, with a "../" prefix in the security library).
class ErrorSource {
public:
    constexpr explicit ErrorSource(const char* text) noexcept : text_(text) {}

    constexpr const char* text() const noexcept { return text_; }

private:
    const char* text_;
};

// The line of a call, taken as a defaulted argument (`SourceLine where =
// SourceLine::current()`) so that it names the caller's line. This stands in
// for std::source_location, which clang 14 cannot evaluate with the standard
// library of this system; __builtin_LINE() in a default argument gives the
// caller's line on every compiler we build with, also through nested defaults.
class SourceLine {
public:
    static constexpr SourceLine current(int32_t line = __builtin_LINE()) noexcept
    {
        return SourceLine(line);
    }

    constexpr int32_t line() const noexcept { return line_; }

private:
    constexpr explicit SourceLine(int32_t line) noexcept : line_(line) {}

    int32_t line_;
};

// Where an exception is raised: the file's source text and the line of the
// raising call. Made implicitly from an ErrorSource at the call, so the line
// is that of the call itself; helpers that raise on behalf of their caller
// take a SourceLine defaulted at their own call and pass it on.
class RaiseSite {
public:
    RaiseSite(const ErrorSource& source, SourceLine where = SourceLine::current()) noexcept
        : file_(source.text()), line_(where.line())
    {
    }

    const char* file() const noexcept { return file_; }
    int32_t line() const noexcept { return line_; }

private:
    const char* file_;
    int32_t line_;
};

// Throws an Exception of the (message, line, source file) form whose message
// is the numbered message in the current language, formatted with the values.
template <class Exception, class... Args>
[[noreturn]] void raise(RaiseSite site, MessageId id, const Args&... args)
{
    throw Exception(formatMessage(id, args...), site.line(), site.file());
}

// As above, with the explanation of the card status word appended to the
// message.
template <class Exception, class... Args>
[[noreturn]] void raiseWithStatusText(RaiseSite site, MessageId id, uint16_t statusWord,
                                      const Args&... args)
{
    throw Exception(formatMessageWithStatusText(id, statusWord, args...), site.line(), site.file());
}

// Throws an Exception with a message built by the caller (texts that are not
// in the message table).
template <class Exception> [[noreturn]] void raise(RaiseSite site, std::string message)
{
    throw Exception(std::move(message), site.line(), site.file());
}

} // namespace SecurityApi
