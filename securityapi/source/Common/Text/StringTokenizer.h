#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

    bool hasMoreTokens() const noexcept { return begin_ < end_; }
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

    std::string remaining() const { return std::string(remainingView()); }

private:
    void normalize();
    // The trims on views of the text: taking a token then copies only the
    // token, so splitting a long list stays linear in its length.
    std::string_view trimCharView(std::string_view text, char c) const;
    std::string_view trimWhitespaceView(std::string_view text) const;
    std::string_view remainingView() const noexcept
    {
        return std::string_view(remaining_).substr(begin_, end_ - begin_);
    }

    std::string text_;
    char delimiter_;
    int32_t flags_;
    // The untaken tokens are remaining_[begin_, end_).
    std::string remaining_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// True when the comma (or other delimiter) list `text`, split without keep
// options, has a token equal to `token`; the comparison is case-sensitive.
bool containsToken(const std::string& text, char delimiter, const std::string& token);

} // namespace SecurityApi
