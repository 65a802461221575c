// The texts of a SEPA payment file that the upload mode reads itself: the
// instructed amounts it sums and the ISO dates it shows. The input is a
// list of texts separated by zero bytes. Each text is refused with a
// SEPAParseException, whose message is UTF-8, or taken; the sum of the
// amounts taken does not depend on their order and is written as decimal
// digits with two cent digits; a date taken comes out as eight digits, a
// time as "hh:mm:ss" and the rest.

#include "Core/SEPAParseException.h"
#include "Upload/SEPAParser.h"
#include "Upload/SepaAmountSum.h"
#include "platform/TextConversion.h"

#include "support/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

bool isDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when the call succeeds; a refusal must be the parser's own.
template <class Call> bool taken(std::string_view what, Call&& call)
{
    if (const auto failure = ZsFuzz::ownFailureOf(what, call)) {
        ZsFuzz::check(failure->getName() == SEPAParseException::Name,
                      "a SEPA text is refused only with a SEPAParseException");
        ZsFuzz::check(Platform::isValidUtf8(failure->getMessage()), "a refusal's message is UTF-8");
        return false;
    }
    return true;
}

void checkDates(std::string_view text)
{
    std::string date;
    if (taken("reading a date", [&] { date = SEPAParser::toDateText(text); })) {
        ZsFuzz::check(date.size() == 8 && isDigits(date), "a date is eight digits");
        ZsFuzz::check(SEPAParser::toCreationDateText(text) == date,
                      "the creation date reads as the date");
    }
    std::string time;
    if (taken("reading a time", [&] { time = SEPAParser::toCreationTimeText(text); })) {
        ZsFuzz::check(time.size() >= 8 && isDigits(time.substr(0, 2)) && time[2] == ':' &&
                          isDigits(time.substr(3, 2)) && time[5] == ':' &&
                          isDigits(time.substr(6, 2)),
                      "a time starts with hh:mm:ss");
        ZsFuzz::check(!date.empty(), "a text with a time has a date");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> texts;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\0', start), input.size());
        texts.push_back(input.substr(start, end - start));
        start = end + 1;
    }

    SepaAmountSum forwards;
    std::vector<std::string_view> accepted;
    for (std::string_view text : texts) {
        if (taken("adding an amount", [&] { forwards.add(text); })) {
            accepted.push_back(text);
        }
        checkDates(text);
    }
    SepaAmountSum backwards;
    for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
        backwards.add(*it);
    }
    const std::string sum = forwards.toText();
    ZsFuzz::check(sum == backwards.toText(), "the sum does not depend on the order");
    ZsFuzz::check(sum.size() >= 3 && isDigits(sum) && (sum.size() == 3 || sum[0] != '0'),
                  "the sum is euros without leading zeros and two cent digits");
    return 0;
}
