#pragma once
// Control-unit record: what the dialog shows from SystemInfo and the
// function-0x64 record-type-2 frame it writes back.
#include <string>

#include "core/device/device_snapshot.h"
#include "core/forms/form_types.h"

namespace mvr::forms {

struct CalendarDate {
    int year = 0, month = 0, day = 0;
};

// Days of a month, February 29 in leap years (Gregorian rule).
int daysInMonth(int year, int month);
// The day lowered to the month's last day when it is beyond it.
int clampDay(int year, int month, int day);

struct SiteDisplay {
    std::string firmware;  // "V2.4 (25-8-7)"
    std::string hardware;  // "3"
    std::string serial;    // "25000123"
    // nullopt when the record holds no date of manufacture (show today).
    std::optional<CalendarDate> manufactured;
    std::string yearText;  // "2005", empty without a date
};
SiteDisplay displaySystemInfo(const device::SystemInfo& info);

inline constexpr int kPanelPasswordLength = 6;

struct SiteForm {
    std::string hardware;       // edtHVersion
    std::string serial;         // edtSN, eight digits
    std::string year;           // spinedtYear
    int monthIndex = -1;        // cbMonth
    int day = 0;                // EngCalendar1
    std::string panelPassword;  // "LCD P/W", six characters
};

// 01 64 00 13 01 02 hw 00 00 00 yy mm dd sn1 sn2 sn3 sn4 pw×6.
FormResult<Frame> buildSiteFrame(const SiteForm& form);

}  // namespace mvr::forms
