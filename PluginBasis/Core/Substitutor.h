#pragma once

#include "Common/HeapObject.h"

#include <map>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Fills a template with named values: "${name}" becomes the variable's
// value (nothing when it is not set) and "$$" one "$". The signing code
// fills the page's hash and signature fragments with the run's values this
// way. Values are inserted as they are and never substituted again.
class Substitutor : public SecurityApi::HeapObject {
public:
    Substitutor() = default;

    // A second call with the same name replaces the value. Names are
    // case-sensitive.
    void setVariable(std::string_view name, std::string value);
    std::string getVariable(std::string_view name, std::string_view defaultValue) const;

    // A "$" before any other character, or at the end, stays as it is; a
    // name without a closing brace runs to the end of the template.
    std::string substitute(std::string_view templateText) const;

private:
    // Hands the pieces of the filled template to `emit` in order.
    template <class Emit> void walk(std::string_view templateText, Emit&& emit) const;

    std::map<std::string, std::string, std::less<>> variables_;
};

} // namespace ZeroradaRudazazUdozar
