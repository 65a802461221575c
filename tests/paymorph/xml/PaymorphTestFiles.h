#pragma once

#include "base/PaymorphString.h"

#include <filesystem>
#include <string>

namespace PaymorphTest {

// The sample SEPA files of tests/paymorph/data.
std::filesystem::path sampleFile(const std::string& name);
// The schema files the library embeds.
std::filesystem::path schemaFile(const std::string& name);
// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

inline Paymorph::PaymorphString bytes(const std::string& text)
{
    return Paymorph::PaymorphString::create(text);
}

} // namespace PaymorphTest
