#pragma once

#include <cstdint>
#include <string>

namespace SecurityApi {

// Splits a text at one delimiter character. The plug-in parameters use it
// for every comma list (mode flags, button orders, ...), so its trimming and
// empty-token rules are part of the parameter contract and must not be
// "improved": for example a text made only of blanks is one token of blanks.
class StringTokenizer {
public:
    // Flag bits.
    static constexpr int32_t KeepWhitespace = 1; // no blank/tab/CR/LF trimming
    static constexpr int32_t KeepEmptyTokens =
        2; // no removal of leading, trailing or doubled delimiters

    StringTokenizer(std::string text, char delimiter, int32_t flags = 0);

    bool hasMoreTokens() const noexcept { return !remaining_.empty(); }
    // The next token; an empty token once nothing is left.
    std::string nextToken();
    // True when one of the tokens of the whole text equals `token`, however
    // many tokens were already taken.
    bool contains(const std::string& token) const;

    // Removes runs of `c` at both ends, unless `c` is the delimiter or
    // whitespace is kept. A text made only of `c` stays as it is.
    std::string trimChar(const std::string& text, char c) const;
    // trimChar with line feed, tab, carriage return and blank, in that order.
    std::string trimWhitespace(const std::string& text) const;

    const std::string& remaining() const noexcept { return remaining_; }

private:
    void normalize();

    std::string text_;
    char delimiter_;
    int32_t flags_;
    std::string remaining_;
};

// True when the comma (or other delimiter) list `text`, split without keep
// options, has a token equal to `token`; the comparison is case-sensitive.
bool containsToken(const std::string& text, char delimiter, const std::string& token);

} // namespace SecurityApi
