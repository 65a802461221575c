#pragma once

#include <optional>
#include <string_view>

namespace Paymorph {

// The bytes of a schema file of paymorph/xml/schemas as compiled into the
// library, by its file name (exact, case-sensitive); nothing for a name that
// is not there. The bytes live as long as the program.
std::optional<std::string_view> findEmbeddedSchemaFile(std::string_view fileName);

} // namespace Paymorph
