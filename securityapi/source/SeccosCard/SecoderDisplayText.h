#pragma once

#include <string>
#include <string_view>

namespace SecurityApi {

// Texts on a Secoder display. The display knows printable ASCII, of which
// twelve positions carry national letters and signs instead; the system
// holds its texts in code page 1252.

// Whether every byte of the text can be shown on the display: printable
// ASCII without $ [ \ ] ^ { | } ~, and the euro and pound signs, the German
// umlauts and sharp s. An empty text can.
bool isSecoderDisplayText(std::string_view text);

namespace SecoderDisplayText {

// The text in the display's 7-bit form: each national character becomes the
// display position that shows it (so the euro sign goes out as $ and the
// pound sign as ^); every other byte is kept. It does not check.
std::string toDisplayForm(std::string_view text);

// A 7-bit text of the Secoder read in the national letters of its language
// ("de" or "en", in any case); any other language keeps the text as it is.
std::string fromDisplayForm(std::string_view text, std::string_view language);

} // namespace SecoderDisplayText

} // namespace SecurityApi
