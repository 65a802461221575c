#include "Core/Substitutor.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

void Substitutor::setVariable(std::string_view name, std::string value)
{
    const auto found = variables_.find(name);
    if (found != variables_.end()) {
        found->second = std::move(value);
    } else {
        variables_.emplace(std::string(name), std::move(value));
    }
}

std::string Substitutor::getVariable(std::string_view name, std::string_view defaultValue) const
{
    const auto found = variables_.find(name);
    return found != variables_.end() ? found->second : std::string(defaultValue);
}

template <class Emit> void Substitutor::walk(std::string_view templateText, Emit&& emit) const
{
    size_t p = 0;
    while (p < templateText.size()) {
        const size_t dollar = templateText.find('$', p);
        if (dollar == std::string_view::npos || dollar + 1 == templateText.size()) {
            emit(templateText.substr(p));
            break;
        }
        emit(templateText.substr(p, dollar - p));
        const char next = templateText[dollar + 1];
        if (next == '$') {
            emit("$");
            p = dollar + 2;
        } else if (next == '{') {
            const size_t nameStart = dollar + 2;
            const size_t close = templateText.find('}', nameStart);
            const size_t nameEnd = close == std::string_view::npos ? templateText.size() : close;
            const auto found = variables_.find(templateText.substr(nameStart, nameEnd - nameStart));
            if (found != variables_.end()) {
                emit(found->second);
            }
            p = close == std::string_view::npos ? templateText.size() : close + 1;
        } else {
            emit("$");
            p = dollar + 1;
        }
    }
}

std::string Substitutor::substitute(std::string_view templateText) const
{
    // Two walks over the same rules: the first only measures, so the result
    // is allocated once at its exact size however long the values are (order
    // data can be hundreds of megabytes).
    size_t size = 0;
    walk(templateText, [&size](std::string_view piece) { size += piece.size(); });
    std::string result;
    result.reserve(size);
    walk(templateText, [&result](std::string_view piece) { result.append(piece); });
    return result;
}

} // namespace ZeroradaRudazazUdozar
