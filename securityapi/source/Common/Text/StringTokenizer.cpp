/*
 * Splits a text by moving a window over one cleaned string. The constructor builds that string and
 * opens the window over all of it; nextToken narrows the window and copies out just the token. The
 * string must not change after construction, because the window is stored as offsets into it.
 * contains works on a second tokenizer and leaves this window alone.
 */
#include "Common/Text/StringTokenizer.h"

#include <utility>

namespace SecurityApi {

StringTokenizer::StringTokenizer(std::string text, char delimiter, int32_t flags)
    : text_(std::move(text)), delimiter_(delimiter), flags_(flags)
{
    normalize();
}

// The result points into the caller's text and is valid only as long as that storage is.
std::string_view StringTokenizer::trimCharView(std::string_view text, char c) const
{
    if (c == delimiter_ || (flags_ & KeepWhitespace) != 0) {
        return text;
    }
    const size_t first = text.find_first_not_of(c);
    // Returning the text unchanged is what keeps a text of blanks as one token.
    if (first == std::string_view::npos) {
        return text;
    }
    const size_t last = text.find_last_not_of(c);
    return text.substr(first, last - first + 1);
}

std::string_view StringTokenizer::trimWhitespaceView(std::string_view text) const
{
    // One character after the other, not as a set: " \tx" keeps its tab.
    text = trimCharView(text, '\n');
    text = trimCharView(text, '\t');
    text = trimCharView(text, '\r');
    return trimCharView(text, ' ');
}

std::string StringTokenizer::trimChar(const std::string& text, char c) const
{
    return std::string(trimCharView(text, c));
}

std::string StringTokenizer::trimWhitespace(const std::string& text) const
{
    return std::string(trimWhitespaceView(text));
}

void StringTokenizer::normalize()
{
    remaining_ = trimWhitespace(text_);
    // Set before the early return, so the window is also valid when empty tokens are kept.
    begin_ = 0;
    end_ = remaining_.size();
    if ((flags_ & KeepEmptyTokens) != 0) {
        return;
    }
    while (!remaining_.empty() && remaining_.front() == delimiter_) {
        remaining_ = trimWhitespace(remaining_.substr(1));
    }
    while (!remaining_.empty() && remaining_.back() == delimiter_) {
        remaining_.pop_back();
        remaining_ = trimWhitespace(remaining_);
    }
    // Each pass drops one delimiter of a pair, so "a,,,b" ends as "a,b"; "a, ,b" has no adjacent
    // pair and keeps its empty token.
    const std::string pair(2, delimiter_);
    for (size_t p = remaining_.find(pair); p != std::string::npos; p = remaining_.find(pair)) {
        remaining_.erase(p, 1);
        remaining_ = trimWhitespace(remaining_);
    }
    // The removals above may have shortened the string, so the earlier end could lie beyond it.
    end_ = remaining_.size();
}

std::string StringTokenizer::nextToken()
{
    const std::string_view rest = remainingView();
    const size_t p = rest.find(delimiter_);
    if (p == std::string_view::npos) {
        std::string token(trimWhitespaceView(rest));
        // An empty window makes hasMoreTokens false and later calls return empty tokens.
        begin_ = end_;
        return token;
    }
    std::string token(trimWhitespaceView(rest.substr(0, p)));
    const std::string_view after = trimWhitespaceView(rest.substr(p + 1));
    // The view still points into remaining_, so the pointer difference is its offset. For "a, b
    // ,c" the rest after "a" starts at 3 and has length 4, giving the window 3 to 7. Trimming can
    // also pull the end in: "a,b\n" goes from 4 to 3.
    begin_ = static_cast<size_t>(after.data() - remaining_.data());
    end_ = begin_ + after.size();
    return token;
}

bool StringTokenizer::contains(const std::string& token) const
{
    // Starts from the original text because tokens already taken lie outside this object's window.
    StringTokenizer all(text_, delimiter_, flags_);
    while (all.hasMoreTokens()) {
        if (all.nextToken() == token) {
            return true;
        }
    }
    return false;
}

bool containsToken(const std::string& text, char delimiter, const std::string& token)
{
    // An empty text has no tokens, so even an empty `token` is not found in it.
    return StringTokenizer(text, delimiter, 0).contains(token);
}

} // namespace SecurityApi
