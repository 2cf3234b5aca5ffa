/*
 * Keeps a calendar time in six fields and does its arithmetic by converting them to seconds since
 * 1970 and back. Setting all fields at once or ticking brings them to a real date, while setField
 * only limits the one value, so a reader may see 31 April until the next tick. No time zone enters
 * the conversion.
 */
#include "sim/model/sim_clock.h"

#include <algorithm>

namespace mvr::sim {
namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Days since 1 March: March gives 0, April (153 + 2) / 5 = 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The day is not checked against the month, so 31 April gives the same number as 1 May; normalise
// relies on this.
std::int64_t toSeconds(const SimClock::Fields& f) {
    return daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

SimClock::Fields fromSeconds(std::int64_t s) {
    SimClock::Fields f;
    std::int64_t days = s / 86400;
    std::int64_t rest = s % 86400;
    // Division truncates toward zero, so times before 1970 need a correction: -1 becomes day -1 at
    // 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    civilFromDays(days, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    return f;
}

}  // namespace

int SimClock::daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps a month outside 1 to 12 from indexing past the table.
    if (month < 1 || month > 12) return 31;
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

void SimClock::set(const Fields& f) {
    f_ = f;
    normalise();
}

void SimClock::setField(int index, int value) {
    // Kept as written, within what the register can mean, so that a batch of
    // single-field writes never sees a field move under it.
    switch (index) {
        case 0:
            f_.year = std::clamp(value, 1, 9999);
            break;
        case 1:
            f_.month = std::clamp(value, 1, 12);
            break;
        case 2:
            // Not limited to the month's length, since the month may be written after the day.
            f_.day = std::clamp(value, 1, 31);
            break;
        case 3:
            f_.hour = std::clamp(value, 0, 23);
            break;
        case 4:
            f_.minute = std::clamp(value, 0, 59);
            break;
        case 5:
            f_.second = std::clamp(value, 0, 59);
            break;
        default:
            break;
    }
}

int SimClock::field(int index) const {
    switch (index) {
        case 0:
            return f_.year;
        case 1:
            return f_.month;
        case 2:
            return f_.day;
        case 3:
            return f_.hour;
        case 4:
            return f_.minute;
        case 5:
            return f_.second;
        default:
            return 0;
    }
}

void SimClock::tick(std::int64_t seconds) {
    normalise();
    f_ = fromSeconds(toSeconds(f_) + seconds);
}

// Caps the day instead of rolling it over: 31 April counts as 30 April here, but as 1 May in
// normalise.
SimClock::Fields SimClock::shifted(Fields f, std::int64_t seconds) {
    f.day = std::min(f.day, daysInMonth(f.year, f.month));
    return fromSeconds(toSeconds(f) - seconds);
}

void SimClock::normalise() {
    // A day past the month's end (31 written while the month said April) rolls over.
    f_ = fromSeconds(toSeconds(f_));
}

}  // namespace mvr::sim
