#pragma once

#include "Common/Exceptions/Raise.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace SecurityApi {

// Raise the list failures for ElementVector on behalf of its caller.
[[noreturn]] void raiseElementOutOfBounds(SourceLine where);
[[noreturn]] void raiseElementMissing(SourceLine where);

// A growable list that owns its elements by value. Positions are unsigned
// 16-bit, as the stored formats that fill these lists count them; a position
// at or beyond the count raises ParameterException 174.
template <class T> class ElementVector {
public:
    uint16_t count() const noexcept { return static_cast<uint16_t>(elements_.size()); }

    const T& at(uint16_t position, SourceLine where = SourceLine::current()) const
    {
        check(position, where);
        return elements_[position];
    }

    void store(uint16_t position, T element, SourceLine where = SourceLine::current())
    {
        check(position, where);
        elements_[position] = std::move(element);
    }

    // Replaces the first element equal to `old`; ParameterException 173 when
    // none is.
    void replace(const T& old, T fresh, SourceLine where = SourceLine::current())
    {
        for (T& element : elements_) {
            if (element == old) {
                element = std::move(fresh);
                return;
            }
        }
        raiseElementMissing(where);
    }

    void append(T element) { elements_.push_back(std::move(element)); }

    void remove(uint16_t position, SourceLine where = SourceLine::current())
    {
        check(position, where);
        elements_.erase(elements_.begin() + position);
    }

    void swap(ElementVector& other) noexcept { elements_.swap(other.elements_); }

    auto begin() const noexcept { return elements_.begin(); }
    auto end() const noexcept { return elements_.end(); }

private:
    void check(uint16_t position, SourceLine where) const
    {
        if (position >= elements_.size()) {
            raiseElementOutOfBounds(where);
        }
    }

    std::vector<T> elements_;
};

} // namespace SecurityApi
