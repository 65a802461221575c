// Regular expressions that pages send (PIN rules, account patterns) matched
// against typed text. The input is the pattern, a zero byte and the text.
// A whole-text match must be one that PCRE2 itself confirms with the
// pattern alone, anchored at both ends: the pattern cannot reach outside
// the anchoring that the matcher puts around it.

#include "Core/Tools.h"

#include "support/FuzzCheck.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using namespace ZeroradaRudazazUdozar;

namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};
struct ContextFree {
    void operator()(pcre2_match_context* context) const noexcept
    {
        pcre2_match_context_free(context);
    }
};

enum class Verdict { Matches, DoesNotMatch, Unknown };

// PCRE2's own answer for the pattern as given, anchored at the start and
// at the very end; Unknown when it cannot say (the text is no UTF-8, the
// search ran into its limits).
Verdict wholeMatch(std::string_view pattern, std::string_view text, bool& compiles)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::unique_ptr<pcre2_code, CodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr));
    compiles = code != nullptr;
    if (!code) {
        return Verdict::Unknown;
    }
    const std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const std::unique_ptr<pcre2_match_context, ContextFree> context(
        pcre2_match_context_create(nullptr));
    ZsFuzz::check(data && context, "PCRE2 has memory to match");
    pcre2_set_match_limit(context.get(), 1000000);
    pcre2_set_depth_limit(context.get(), 10000);
    const int result = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                   text.size(), 0, 0, data.get(), context.get());
    if (result >= 0) {
        return Verdict::Matches;
    }
    return result == PCRE2_ERROR_NOMATCH ? Verdict::DoesNotMatch : Verdict::Unknown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const bool matched = Tools::regexMatch(pattern, text);
    (void)Tools::regexExtract(pattern, text);
    (void)Tools::isValidRegex(pattern);

    // "$" inside the pattern also matches before a final line feed, which
    // PCRE2's end anchoring does not allow; such texts say nothing here.
    if (!matched || (!text.empty() && text.back() == '\n')) {
        return 0;
    }
    bool compiles = false;
    const Verdict verdict = wholeMatch(pattern, text, compiles);
    ZsFuzz::check(compiles, "a pattern that matches compiles on its own");
    ZsFuzz::check(verdict != Verdict::DoesNotMatch,
                  "a pattern matches only texts that it matches whole");
    return 0;
}
