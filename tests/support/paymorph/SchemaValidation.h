#pragma once

#include "xml/SepaVariant.h"

#include <optional>
#include <string>

namespace ZsTest {

// What xmllint reports when it validates `xml` against the embedded schema
// of the variant for the document type (0 credit transfer, 1 direct debit):
// "" when the document is valid, nothing when the variant has no schema for
// that type.
std::optional<std::string> schemaErrors(const std::string& xml, int documentType,
                                        Paymorph::SepaVariant variant);

} // namespace ZsTest
