/*
 * Parses a button order and works out from it where each button of a page goes. An order is
 * accepted only when it holds all four places once, so the position methods can count through the
 * entries without handling missing or repeated ones. They count with one place left out, OK2 on
 * pages with one OK button and INFO on pages with two.
 */
#include "Dialog/ButtonOrder.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Text/StringTokenizer.h"

#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

// OK stands for two places, so these three names give the required four entries.
constexpr std::string_view kDefaultOrder = "OK,CANCEL,INFO";

} // namespace

SecurityApi::HeapObjectPtr<ButtonOrder> ButtonOrder::parse(std::string_view text)
{
    std::vector<Entry> entries;
    SecurityApi::StringTokenizer tokens{std::string(text), ',', 0};
    while (tokens.hasMoreTokens()) {
        const std::string token = tokens.nextToken();
        if (token == "OK") {
            entries.push_back(OK1);
            entries.push_back(OK2);
        } else if (token == "OK1") {
            entries.push_back(OK1);
        } else if (token == "OK2") {
            entries.push_back(OK2);
        } else if (token == "CANCEL") {
            entries.push_back(CANCEL);
        } else if (token == "INFO") {
            entries.push_back(INFO);
        } else {
            return nullptr;
        }
    }
    // The count alone is not enough: "OK,OK1,CANCEL" also gives four entries, but OK1 twice and no
    // INFO, and is refused by the comparison of pairs below.
    if (entries.size() != 4) {
        return nullptr;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[i] == entries[j]) {
                return nullptr;
            }
        }
    }
    return SecurityApi::HeapObjectPtr<ButtonOrder>(
        new ButtonOrder({entries[0], entries[1], entries[2], entries[3]}));
}

SecurityApi::HeapObjectPtr<ButtonOrder> ButtonOrder::fromParameter(std::string_view value)
{
    if (auto order = parse(value)) {
        return order;
    }
    if (auto order = parse(kDefaultOrder)) {
        return order;
    }
    // Reached only if the built-in default itself stops parsing, for example after a place is
    // renamed in parse but not there.
    throw SecurityApi::SimpleException("internal error", 63, "PluginBasis\\ButtonOrder");
}

bool ButtonOrder::isValid(std::string_view text)
{
    return static_cast<bool>(parse(text));
}

// In the default order CANCEL is third, but second once OK2 is left out. Asking for the left-out
// place itself finds nothing and returns 3, the number of the others.
int32_t ButtonOrder::positionWithout(Entry wanted, Entry leftOut) const
{
    int32_t position = 0;
    for (Entry entry : entries_) {
        if (entry == leftOut) {
            continue;
        }
        ++position;
        if (entry == wanted) {
            return position;
        }
    }
    return position;
}

void ButtonOrder::getButtonPositions(int32_t* ok1, int32_t* cancel, int32_t* info) const
{
    if (ok1 != nullptr) {
        *ok1 = positionWithout(OK1, OK2);
    }
    if (cancel != nullptr) {
        *cancel = positionWithout(CANCEL, OK2);
    }
    if (info != nullptr) {
        *info = positionWithout(INFO, OK2);
    }
}

void ButtonOrder::getTwoOkButtonPositions(int32_t* ok1, int32_t* ok2, int32_t* cancel) const
{
    if (ok1 != nullptr) {
        *ok1 = positionWithout(OK1, INFO);
    }
    if (ok2 != nullptr) {
        *ok2 = positionWithout(OK2, INFO);
    }
    if (cancel != nullptr) {
        *cancel = positionWithout(CANCEL, INFO);
    }
}

} // namespace ZeroradaRudazazUdozar
