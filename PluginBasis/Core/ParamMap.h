#pragma once

#include "Common/Objects/HeapObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The plug-in parameters of one run: the names in the order in which each
// was first set, and each name's value text. Names are compared exactly;
// values are kept unchanged (no trimming). No lock: one thread runs a mode.
class ParamMap : public SecurityApi::HeapObject {
public:
    ParamMap() = default;

    // A new name is appended to the name order; a known name keeps its place
    // and gets the new value.
    void set(std::string_view name, std::string value);
    // The value, or null when the name was never set. The pointer stays
    // valid until the name is set again.
    const std::string* find(std::string_view name) const;
    uint32_t getCount() const noexcept { return static_cast<uint32_t>(names_.size()); }
    const std::vector<std::string>& getNames() const noexcept { return names_; }

    // One line per name in name order: the name, " = ", the value in double
    // quotes and a line feed; secret values are hidden (TraceMasking.h). The
    // empty text for an empty map.
    std::string toText() const;

private:
    std::vector<std::string> names_;
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace ZeroradaRudazazUdozar
