#pragma once

#include "base/PaymorphString.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Paymorph {

// The 26 schema texts the library carries, served by file name.
class EmbeddedSchemas {
public:
    static constexpr int32_t kCount = 26;

    // The file name at the index (0 to kCount - 1).
    static const char* getName(int32_t index) noexcept;
    // The text of the file name (exact, case-sensitive comparison); empty
    // when the name is not one of the 26.
    static PaymorphString find(std::string_view fileName);
    // The same text in place, valid for the life of the program; none when
    // the name is not one of the 26.
    static std::optional<std::string_view> findText(std::string_view fileName);
};

} // namespace Paymorph
