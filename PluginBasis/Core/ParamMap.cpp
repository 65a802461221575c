#include "Core/ParamMap.h"

#include "Core/TraceMasking.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

void ParamMap::set(std::string_view name, std::string value)
{
    const auto found = values_.find(name);
    if (found != values_.end()) {
        found->second = std::move(value);
        return;
    }
    names_.emplace_back(name);
    try {
        values_.emplace(std::string(name), std::move(value));
    } catch (...) {
        names_.pop_back(); // name order and map stay in step
        throw;
    }
}

const std::string* ParamMap::find(std::string_view name) const
{
    const auto found = values_.find(name);
    return found == values_.end() ? nullptr : &found->second;
}

std::string ParamMap::toText() const
{
    std::string text;
    for (const std::string& name : names_) {
        appendTraceLine(text, name, *find(name), isHiddenInTrace(name));
    }
    return text;
}

} // namespace ZeroradaRudazazUdozar
