#pragma once

#include "xml/SepaVariant.h"

#include <filesystem>
#include <optional>

namespace PaymorphTest {

// The first candidate variant of the input's namespace whose embedded
// schemas xmllint accepts the input under; nothing when it accepts none.
std::optional<Paymorph::SepaVariant>
firstCandidateXmllintAccepts(const std::filesystem::path& input);

} // namespace PaymorphTest
