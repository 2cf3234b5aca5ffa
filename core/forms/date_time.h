#pragma once
// Date and time: the six clock registers 0x0001-0x0006.
#include <string>

#include "core/forms/form_types.h"

namespace mvr::forms {

struct DateTimeForm {
    std::string year;    // spinedtYear
    std::string month;   // cbMonth, typed or picked ("8" or "08")
    int day = 0;         // EngCalendar1, 0 when none is picked
    std::string hour;    // spinedtHour
    std::string minute;  // spinedtMIn
    std::string second;  // spinedtSec
};

// Appended second, year, month, day, hour, minute (so minute leaves first and
// second last).  An empty field or no day: an empty batch, nothing sent and
// nothing shown.  A value that is no number, or outside its field's range: an
// error naming the field.
FormResult<Batch> buildDateTimeBatch(const DateTimeForm& form);

}  // namespace mvr::forms
