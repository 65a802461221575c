/*
 * Converts between calendar fields and a count of seconds from the start of year 0 in the
 * Gregorian calendar, extended backwards. toSeconds() accepts fields outside their usual ranges
 * and fromSeconds() writes normalized ones, so passing a value through both brings it into range.
 * Neither applies a time zone; now() fills the fields with local time.
 */
#include "Pkcs12File/DateTime.h"

#include <chrono>
#include <ctime>

namespace SecurityApi {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPer400Years = 146097;

bool isLeapYear(int64_t year) noexcept
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Rounds down where C++ division rounds towards zero: -1 by 12 gives -1, not 0. Negative months
// and days rely on this.
int64_t floorDiv(int64_t a, int64_t b) noexcept
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from the start of year 0 to the start of `year`.
int64_t daysBeforeYear(int64_t year) noexcept
{
    // Leap years among 0 .. year-1, year 0 included.
    const int64_t leapYears =
        floorDiv(year + 3, 4) - floorDiv(year + 99, 100) + floorDiv(year + 399, 400);
    return 365 * year + leapYears;
}

// Month must be 1 to 12, as it indexes the table; toSeconds() reduces it first.
int64_t daysBeforeMonth(int64_t year, int64_t month) noexcept
{
    static constexpr int64_t kCumulative[12] = {0,   31,  59,  90,  120, 151,
                                                181, 212, 243, 273, 304, 334};
    return kCumulative[month - 1] + (month > 2 && isLeapYear(year) ? 1 : 0);
}

} // namespace

DateTime DateTime::now()
{
    const auto clock = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(clock);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.time_since_epoch()).count() %
        1000;
    // The zone may have been changed since the last reading.
    tzset();
    std::tm local{};
    localtime_r(&seconds, &local);
    DateTime reading(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
    // Stored in microseconds. Before 1970 the remainder is negative: -250 ms becomes 750 ms,
    // stored as 750000.
    reading.subSecond =
        static_cast<int32_t>(milliseconds < 0 ? milliseconds + 1000 : milliseconds) * 1000;
    return reading;
}

int64_t DateTime::toSeconds() const noexcept
{
    // Months beyond the year count into the following years.
    const int64_t monthIndex = static_cast<int64_t>(month) - 1;
    // Month 14 of 2023 has index 13 and becomes month 2 of 2024; month 0 becomes December of the
    // year before.
    const int64_t fullYear = year + floorDiv(monthIndex, 12);
    const int64_t monthOfYear = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days =
        daysBeforeYear(fullYear) + daysBeforeMonth(fullYear, monthOfYear) + day - 1;
    return days * kSecondsPerDay + static_cast<int64_t>(hour) * 3600 +
           static_cast<int64_t>(minute) * 60 + second;
}

DateTime DateTime::yearsLater(int32_t years) const noexcept
{
    DateTime later = *this;
    // The day is kept, so 29 February may land in a common year, where toSeconds() counts it as 1
    // March.
    later.year += years;
    return later;
}

void DateTime::fromSeconds(int64_t seconds) noexcept
{
    int64_t days = floorDiv(seconds, kSecondsPerDay);
    const int64_t rest = seconds - days * kSecondsPerDay;
    hour = static_cast<int32_t>(rest / 3600);
    minute = static_cast<int32_t>(rest % 3600 / 60);
    second = static_cast<int32_t>(rest % 60);

    // Leap years repeat every 400 years. Taking out whole cycles leaves 0 to 146096 days, even for
    // negative input, and limits the loop below to one cycle.
    const int64_t cycles = floorDiv(days, kDaysPer400Years);
    int64_t y = cycles * 400;
    days -= cycles * kDaysPer400Years;
    while (true) {
        const int64_t length = isLeapYear(y) ? 366 : 365;
        if (days < length) {
            break;
        }
        days -= length;
        ++y;
    }
    // Stops at January at the latest, which has 0 days before it. Day 59 of a leap year passes
    // March (60) and stops at February (31), giving the 29th.
    int64_t m = 12;
    while (daysBeforeMonth(y, m) > days) {
        --m;
    }
    year = static_cast<int32_t>(y);
    month = static_cast<int32_t>(m);
    day = static_cast<int32_t>(days - daysBeforeMonth(y, m) + 1);
}

} // namespace SecurityApi
