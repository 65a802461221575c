#pragma once

#include <string>
#include <string_view>

// Text conversions in place of the Windows code-page calls. Wide text is
// UTF-16 in std::u16string; "ANSI" is the Windows-1252 code page.
namespace Platform {

// Invalid UTF-8 becomes U+FFFD, one replacement per maximal invalid sequence.
std::u16string utf8ToUtf16(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
// The same, in a string given room for the longest result before the first
// byte is written, so the bytes never move to a buffer of their own: for
// secrets, whose one buffer the caller wipes (capacity() bytes).
std::string utf16ToUtf8Unmoved(std::u16string_view utf16);

std::u16string ansiToUtf16(std::string_view ansi);
// Characters that Windows-1252 cannot hold become '?'.
std::string utf16ToAnsi(std::u16string_view utf16);

std::string ansiToUtf8(std::string_view ansi);
std::string utf8ToAnsi(std::string_view utf8);

// True when the text is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

} // namespace Platform
