#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The order of the four button places of every page, set by the page's
// "ButtonOrder" parameter: a comma list of OK (both OK places), OK1, OK2,
// CANCEL and INFO that names each place exactly once. The first button of a
// page goes to OK1, the second to CANCEL, the third to OK2 on pages with two
// OK buttons and to INFO on all others.
class ButtonOrder : public SecurityApi::HeapObject {
public:
    enum Entry : int32_t {
        OK1 = 0,    // the page's first button
        OK2 = 1,    // the third button of pages with two OK buttons
        CANCEL = 2, // the page's second button
        INFO = 3,   // the third button of all other pages
    };

    // The order of a parameter text; null when it is not exactly the four
    // places once each (tokens compared case-sensitively, blanks around
    // them and empty tokens ignored).
    static SecurityApi::HeapObjectPtr<ButtonOrder> parse(std::string_view text);
    // The order of the "ButtonOrder" parameter (empty when absent), or the
    // default "OK,CANCEL,INFO" when that is empty or invalid. Never null.
    static SecurityApi::HeapObjectPtr<ButtonOrder> fromParameter(std::string_view value);
    static bool isValid(std::string_view text);

    // The 1-based position of `wanted` among the entries other than
    // `leftOut`.
    int32_t positionWithout(Entry wanted, Entry leftOut) const;
    // Positions of OK1, CANCEL and INFO, leaving out OK2; null out-values
    // are not filled.
    void getButtonPositions(int32_t* ok1, int32_t* cancel, int32_t* info) const;
    // Positions of OK1, OK2 and CANCEL, leaving out INFO.
    void getTwoOkButtonPositions(int32_t* ok1, int32_t* ok2, int32_t* cancel) const;

    const std::array<Entry, 4>& getEntries() const noexcept { return entries_; }

private:
    explicit ButtonOrder(const std::array<Entry, 4>& entries) : entries_(entries) {}

    std::array<Entry, 4> entries_;
};

} // namespace ZeroradaRudazazUdozar
