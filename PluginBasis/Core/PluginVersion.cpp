#include "Core/PluginVersion.h"

#include <array>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr int monthNumber(std::string_view name)
{
    constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int i = 0; i < 12; ++i) {
        if (months.substr(static_cast<size_t>(i) * 3, 3) == name) {
            return i + 1;
        }
    }
    return 0;
}

// The compiler gives "Mmm dd yyyy" (day padded with a blank) and
// "hh:mm:ss"; the results want the sortable form.
constexpr std::array<char, 20> buildDateText(std::string_view date, std::string_view time)
{
    std::array<char, 20> text{};
    const int month = monthNumber(date.substr(0, 3));
    const char dayTens = date[4] == ' ' ? '0' : date[4];
    const char parts[] = {date[7],
                          date[8],
                          date[9],
                          date[10],
                          '-',
                          static_cast<char>('0' + month / 10),
                          static_cast<char>('0' + month % 10),
                          '-',
                          dayTens,
                          date[5],
                          ' ',
                          time[0],
                          time[1],
                          ':',
                          time[3],
                          time[4],
                          ':',
                          time[6],
                          time[7]};
    for (size_t i = 0; i < sizeof parts; ++i) {
        text[i] = parts[i];
    }
    return text;
}

constexpr std::array<char, 20> kBuildDate = buildDateText(__DATE__, __TIME__);
static_assert(buildDateText("Apr 11 2024", "16:57:25")[18] == '5');
static_assert(std::string_view(buildDateText("Apr  1 2024", "06:07:08").data()) ==
              "2024-04-01 06:07:08");

} // namespace

// Each deliverable defines it with the time of its own link; programs
// without it (tools, tests) report when this unit was compiled.
extern "C" const char zs_program_build_date[] __attribute__((weak));

std::string_view pluginBuildDate()
{
    const char* const stamped = zs_program_build_date;
    if (stamped != nullptr) {
        return stamped;
    }
    return std::string_view(kBuildDate.data(), kBuildDate.size() - 1);
}

} // namespace ZeroradaRudazazUdozar
