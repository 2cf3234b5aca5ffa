/*
 * Checks the typed date and time and builds the clock writes. Fields are read one by one, and the
 * day is judged last because its limit depends on the year and month. The result is a full batch
 * of six writes, an empty batch or an error.
 */
#include "core/forms/date_time.h"

#include "core/forms/field_parse.h"
#include "core/forms/site_settings.h"

namespace mvr::forms {

FormResult<Batch> buildDateTimeBatch(const DateTimeForm& form) {
    struct Field {
        const char* name;
        const std::string* text;
        std::size_t width;
        int min, max;
    };
    const std::array<Field, 5> fields = {{
        {"spinedtYear", &form.year, 4, 2001, 2999},
        {"cbMonth", &form.month, 2, 1, 12},
        {"spinedtHour", &form.hour, 2, 0, 23},
        {"spinedtMIn", &form.minute, 2, 0, 59},
        {"spinedtSec", &form.second, 2, 0, 59},
    }};
    std::array<int, 5> v{};
    bool complete = form.day != 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.text->empty()) {
            complete = false;
            // Carries on after an empty field, so a later bad one is still reported: an empty year
            // with hour "25" gives the error, not an empty batch.
            continue;
        }
        auto n = readInteger(f.name, *f.text);
        if (!n) return n.error();
        if (n.value() < f.min || n.value() > f.max) {
            return ConversionError{
                f.name, *f.text,
                "is out of range (" + std::to_string(f.min) + " to " + std::to_string(f.max) + ")"};
        }
        v[i] = static_cast<int>(n.value());
    }
    if (!complete) return Batch{};
    const int year = v[0], month = v[1];
    // Needs v[0] and v[1] already range-checked. 30 February is refused here, as is a negative
    // day.
    if (form.day < 1 || form.day > daysInMonth(year, month)) {
        return ConversionError{"EngCalendar1", std::to_string(form.day),
                               "is not a day of the month"};
    }
    auto u = [](int x) { return static_cast<std::uint16_t>(x); };
    // The table has no day entry, so v[2] is the hour, v[3] the minute and v[4] the second.
    return Batch{{0x0006, u(v[4])},     {0x0001, u(year)}, {0x0002, u(month)},
                 {0x0003, u(form.day)}, {0x0004, u(v[2])}, {0x0005, u(v[3])}};
}

}  // namespace mvr::forms
