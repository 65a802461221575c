#pragma once

#include <cstdint>

namespace SecurityApi {

// A calendar reading: year, month (1 to 12), day (1 to 31), hour, minute,
// second and a sub-second count (microseconds). Values beyond their range
// count into the next unit when converted to seconds, so converting there
// and back normalises a date: 29 February of a common year reads 1 March.
class DateTime {
public:
    DateTime() = default;
    DateTime(int32_t y, int32_t mo, int32_t d, int32_t h = 0, int32_t mi = 0,
             int32_t s = 0) noexcept
        : year(y), month(mo), day(d), hour(h), minute(mi), second(s)
    {
    }

    // The current local time of the system clock.
    static DateTime now();

    // Seconds since the start of year 0 of the proleptic Gregorian calendar
    // (year 0 is a leap year); the sub-second count is not included.
    int64_t toSeconds() const noexcept;
    // Sets year to second from a count of toSeconds; keeps the sub-second
    // count.
    void fromSeconds(int64_t seconds) noexcept;
    // The same reading some calendar years later. 29 February of a year
    // without one stays as it is, so it counts as 1 March once converted.
    DateTime yearsLater(int32_t years) const noexcept;

    bool operator==(const DateTime&) const = default;

    int32_t year = 1;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t subSecond = 0;
};

} // namespace SecurityApi
