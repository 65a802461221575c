#pragma once

#include "Common/Messages/MessageId.h"

#include <cstdint>
#include <span>

namespace SecurityApi {

// One numbered message of the security library, German and English.
// Texts are Windows-1252 narrow texts with printf-style placeholders.
struct MessageEntry {
    // Rows are written with the id's name, so the table and the names are
    // one list.
    constexpr MessageEntry(MessageId messageId, const char* germanText, const char* englishText)
        : id(toInt(messageId)), german(germanText), english(englishText)
    {
    }

    int32_t id;
    const char* german;
    const char* english;
};

// The built-in table, ids 0 to 544 in ascending order.
std::span<const MessageEntry> messageTable();

} // namespace SecurityApi
