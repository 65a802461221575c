/*
 * Replaces variables in a template with a small state machine that keeps its state between pieces,
 * so a cut may fall anywhere, even between "$" and "{". Text goes to the receiver as soon as it is
 * seen; only a name is collected, up to its closing brace or the end. The whole-text substitute
 * runs the same Stream twice, so both ways follow one set of rules.
 */
#include "Core/Substitutor.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

void Substitutor::setVariable(std::string_view name, std::string value)
{
    const auto found = variables_.find(name);
    if (found != variables_.end()) {
        found->second = std::move(value);
    } else {
        variables_.emplace(std::string(name), std::move(value));
        // Must never be smaller than any stored name, because keepName gives up on names beyond
        // it. Replacing a value leaves the names, and so this length, unchanged.
        longestName_ = std::max(longestName_, name.size());
    }
}

std::string Substitutor::getVariable(std::string_view name, std::string_view defaultValue) const
{
    const auto found = variables_.find(name);
    return found != variables_.end() ? found->second : std::string(defaultValue);
}

void Substitutor::Stream::add(std::string_view piece, const Receiver& receive)
{
    size_t p = 0;
    while (p < piece.size()) {
        switch (state_) {
        case State::Text: {
            const size_t dollar = piece.find('$', p);
            const size_t end = dollar == std::string_view::npos ? piece.size() : dollar;
            if (end > p) {
                receive(piece.substr(p, end - p));
            }
            if (dollar == std::string_view::npos) {
                return;
            }
            // The "$" is not sent yet, as its meaning depends on the next character, which may
            // only come with the next piece.
            state_ = State::Dollar;
            p = dollar + 1;
            break;
        }
        case State::Dollar:
            if (piece[p] == '$') {
                receive("$");
                state_ = State::Text;
                ++p;
            } else if (piece[p] == '{') {
                state_ = State::Name;
                name_.clear();
                nameTooLong_ = false;
                ++p;
            } else {
                // The character after it is plain text again.
                receive("$");
                // p stays where it is, so the Text state handles this character: "$a" comes out as
                // "$" and then "a".
                state_ = State::Text;
            }
            break;
        case State::Name: {
            const size_t close = piece.find('}', p);
            const size_t end = close == std::string_view::npos ? piece.size() : close;
            keepName(piece.substr(p, end - p));
            if (close == std::string_view::npos) {
                // The name goes on in the next piece; the state stays Name and the part seen so
                // far is kept.
                return;
            }
            emitValue(receive);
            state_ = State::Text;
            p = close + 1;
            break;
        }
        }
    }
}

void Substitutor::Stream::finish(const Receiver& receive)
{
    if (state_ == State::Dollar) {
        receive("$");
    } else if (state_ == State::Name) {
        emitValue(receive);
    }
    // Leaves the stream ready for another template.
    state_ = State::Text;
}

void Substitutor::Stream::keepName(std::string_view part)
{
    if (nameTooLong_) {
        return;
    }
    // With a longest name of 4, "am" followed by "ount" makes 6 and is given up. The swap frees
    // the buffer, and the flag makes later parts of the same name be skipped until the next "${"
    // clears it.
    if (name_.size() + part.size() > substitutor_.longestName_) {
        nameTooLong_ = true;
        std::string().swap(name_);
        return;
    }
    name_.append(part);
}

void Substitutor::Stream::emitValue(const Receiver& receive) const
{
    if (nameTooLong_) {
        return;
    }
    const auto found = substitutor_.variables_.find(name_);
    // An unset variable and an empty value look the same here: the receiver is not called at all.
    // getVariable does tell them apart.
    if (found != substitutor_.variables_.end() && !found->second.empty()) {
        receive(found->second);
    }
}

std::string Substitutor::substitute(std::string_view templateText) const
{
    // Two walks over the same rules: the first only measures, so the result
    // is allocated once at its exact size however long the values are.
    size_t size = 0;
    const Receiver measure = [&size](std::string_view piece) { size += piece.size(); };
    Stream measuring(*this);
    measuring.add(templateText, measure);
    measuring.finish(measure);
    std::string result;
    result.reserve(size);
    const Receiver append = [&result](std::string_view piece) { result.append(piece); };
    // A fresh stream, but the same template and unchanged variables, so it produces exactly the
    // number of bytes measured.
    Stream filling(*this);
    filling.add(templateText, append);
    filling.finish(append);
    return result;
}

} // namespace ZeroradaRudazazUdozar
