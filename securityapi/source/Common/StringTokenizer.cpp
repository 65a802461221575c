/*
 * Splits a text by keeping the untaken rest as its own string. The constructor cleans that rest
 * once, and nextToken then cuts tokens off its front until it is empty. The original text stays
 * untouched, so contains can search it from the start at any time.
 */
#include "Common/StringTokenizer.h"

#include <utility>

namespace SecurityApi {

StringTokenizer::StringTokenizer(std::string text, char delimiter, int32_t flags)
    : text_(std::move(text)), delimiter_(delimiter), flags_(flags)
{
    normalize();
}

std::string StringTokenizer::trimChar(const std::string& text, char c) const
{
    // A blank or tab used as the delimiter must survive trimming, or empty tokens could not be
    // kept.
    if (c == delimiter_ || (flags_ & KeepWhitespace) != 0) {
        return text;
    }
    const size_t first = text.find_first_not_of(c);
    if (first == std::string::npos) {
        return text;
    }
    const size_t last = text.find_last_not_of(c);
    return text.substr(first, last - first + 1);
}

std::string StringTokenizer::trimWhitespace(const std::string& text) const
{
    // One character after the other, not as a set: " \tx" keeps its tab.
    std::string result = trimChar(text, '\n');
    result = trimChar(result, '\t');
    result = trimChar(result, '\r');
    return trimChar(result, ' ');
}

void StringTokenizer::normalize()
{
    remaining_ = trimWhitespace(text_);
    if ((flags_ & KeepEmptyTokens) != 0) {
        return;
    }
    // Trimming after each removal can expose another delimiter: ", ,a" becomes ",a" and then "a".
    while (!remaining_.empty() && remaining_.front() == delimiter_) {
        remaining_ = trimWhitespace(remaining_.substr(1));
    }
    while (!remaining_.empty() && remaining_.back() == delimiter_) {
        remaining_.pop_back();
        remaining_ = trimWhitespace(remaining_);
    }
    const std::string pair(2, delimiter_);
    // Searching again from the start shrinks longer runs: "a,,,b", "a,,b", "a,b". Delimiters with
    // a blank between them are no pair, so "a, ,b" still yields an empty middle token.
    for (size_t p = remaining_.find(pair); p != std::string::npos; p = remaining_.find(pair)) {
        remaining_.erase(p, 1);
        remaining_ = trimWhitespace(remaining_);
    }
}

std::string StringTokenizer::nextToken()
{
    const size_t p = remaining_.find(delimiter_);
    std::string token;
    if (p == std::string::npos) {
        token = trimWhitespace(remaining_);
        remaining_.clear();
    } else {
        token = trimWhitespace(remaining_.substr(0, p));
        // With KeepEmptyTokens, "a," leaves an empty rest here, so hasMoreTokens reports the end
        // and no trailing empty token follows.
        remaining_ = trimWhitespace(remaining_.substr(p + 1));
    }
    return token;
}

bool StringTokenizer::contains(const std::string& token) const
{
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
    return StringTokenizer(text, delimiter, 0).contains(token);
}

} // namespace SecurityApi
