/*
 * Supplies the history viewers with their layout and the export with its titles, file names, dates
 * and column widths, all as plain data without window or file access. A log type is mapped to a
 * viewer kind, and that kind then selects layout, title and file stem. Dates pass from grid text
 * to a checked calendar date and on to a spreadsheet day number, and back again. Both conversions
 * run through one day count from 1970, which also absorbs the spreadsheet's extra day in 1900.
 */
#include "core/history/history_table.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace mvr::history {

namespace {

const char* const kViewerCaption = "이력 데이터 ";

const std::vector<std::string> kRecordHeadings{"Ord",   "DATE",  "TIME",   "AC(V)",  "DC(V)",
                                               "LC(A)", "BC(A)", "BT1(C)", "BT2(C)", "RT(C)"};
const std::vector<std::string> kEventHeadings{"Ord",    "DATE",   "TIME",   "Set",
                                              "Event1", "Event2", "Event3", "Value"};

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, since it indexes the table; ParseRecordDate checks that
    // first.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down to the
    // right 400-year block.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day within the March-based year: March 1 is 0 and January 1 is (153 * 10 + 2) / 5 = 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

// Exact inverse of DaysFromCivil: 0 gives 1970-01-01.
CivilDate CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The three corrections take out the leap days, so that the last day of a 4-, 100- or 400-year
    // cycle does not spill into the next year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return {y, m, d};
}

// Serial 61 is 1900-03-01; day 60 is the 1900 system's 1900-02-29, which never was.
const long kSerialMarch1900 = 61;
// The value is -25508, so 1970-01-01 gets serial 61 + 25508 = 25569.
const long kDaysMarch1900 = DaysFromCivil(1900, 3, 1);

}  // namespace

// Never yields UdpAlarmLog; a value that matches no enumerator falls out of the switch to nullopt.
std::optional<HistoryKind> KindForLogType(device::LogKind logType) {
    switch (logType) {
        case device::LogKind::Alarm:
            return HistoryKind::AlarmLog;
        case device::LogKind::Data:
            return HistoryKind::DataLog;
        case device::LogKind::Event:
            return HistoryKind::EventLog;
    }
    return std::nullopt;
}

device::LogKind LogTypeFor(HistoryKind kind) {
    switch (kind) {
        case HistoryKind::DataLog:
            return device::LogKind::Data;
        case HistoryKind::EventLog:
            return device::LogKind::Event;
        case HistoryKind::AlarmLog:
        case HistoryKind::UdpAlarmLog:
            break;
    }
    return device::LogKind::Alarm;
}

// Widths and headings must stay equal in number: 8 for the event log, 11 for the others (ten
// record headings plus the one appended below).
ViewerLayout LayoutFor(HistoryKind kind) {
    ViewerLayout l;
    l.caption = kViewerCaption;
    l.height = 565;
    if (kind == HistoryKind::EventLog) {
        l.className = "TfrmEventHistory";
        l.width = 856;
        l.columnWidths = {27, 73, 61, 62, 142, 184, 173, 65};
        l.headings = kEventHeadings;
        return l;
    }
    l.className = "TfrmHistory";
    l.width = 900;
    l.hasLegendButton = true;
    l.headings = kRecordHeadings;
    // The data log has no alarm text, so its last column has no heading.
    l.headings.push_back(kind == HistoryKind::DataLog ? "" : "Alarm");
    if (kind == HistoryKind::UdpAlarmLog) {
        l.columnWidths = {27, 73, 61, 62, 65, 60, 63, 65, 70, 64, 234};
    } else {
        l.columnWidths = {27, 73, 61, 62, 65, 60, 63, 65, 61, 57, 246};
    }
    return l;
}

std::string ExportTitle(HistoryKind kind, std::string_view productName) {
    std::string t(productName);
    switch (kind) {
        case HistoryKind::EventLog:
            return t + " Event Log Data";
        case HistoryKind::UdpAlarmLog:
            return t + " Log Data";
        case HistoryKind::AlarmLog:
        case HistoryKind::DataLog:
            break;
    }
    return t + " Alarm Log Data";
}

std::string PartialTitleMark(int received, int total) {
    return " (partial: " + std::to_string(received) + " of " + std::to_string(total) + ")";
}

std::string PartialFileMark(int received, int total) {
    return " (partial " + std::to_string(received) + " of " + std::to_string(total) + ")";
}

std::string ExportFileStem(HistoryKind kind, int hour, int minute, int second,
                           std::string_view productName) {
    std::string s(productName);
    switch (kind) {
        case HistoryKind::EventLog:
            s += " Event Log(";
            break;
        case HistoryKind::UdpAlarmLog:
            s += "(";
            break;
        case HistoryKind::AlarmLog:
        case HistoryKind::DataLog:
            s += " Alarm Log(";
            break;
    }
    // Two digits each keep the stem's length fixed: 9:05:07 ends in "090507)".
    return s + TwoDigits(hour) + TwoDigits(minute) + TwoDigits(second) + ")";
}

// The extension may come with or without its dot: ("log", "xls", 3) and ("log", ".xls", 3) both
// give "log (3).xls".
std::string NumberedFileName(std::string_view stem, std::string_view extension, int n) {
    std::string name(stem);
    if (n > 1) name += " (" + std::to_string(n) + ")";
    if (!extension.empty()) {
        if (extension.front() != '.') name += '.';
        name += extension;
    }
    return name;
}

std::optional<CivilDate> ParseRecordDate(std::string_view text) {
    // Exactly "yyyy-mm-dd" or "yyyy/mm/dd".
    if (text.size() != 10) return std::nullopt;
    const char sep = text[4];
    if ((sep != '-' && sep != '/') || text[7] != sep) return std::nullopt;
    auto digits = [&](std::size_t from, std::size_t count) -> int {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            // The -1 needs no check of its own: it fails the lower bounds on year, month and day
            // below.
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 1900 || m < 1 || m > 12 || d < 1) return std::nullopt;
    if (d > DaysInMonth(y, m)) return std::nullopt;
    return CivilDate{y, m, d};
}

std::string FormatRecordDate(const CivilDate& date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buf;
}

std::optional<CivilDate> DateFromSerial(long serial) {
    // Up to the year 9999, as spreadsheets allow.
    if (serial < 1 || serial > 2958465) return std::nullopt;
    // The fictitious February 29 has no calendar date to return.
    if (serial == 60) return std::nullopt;
    // Before the gap serial 1 is January 1 and 59 is February 28; from 61 on, counting restarts at
    // March 1, so 45876 gives 2025-08-07.
    if (serial < 60) return CivilFromDays(DaysFromCivil(1900, 1, 1) + serial - 1);
    return CivilFromDays(kDaysMarch1900 + (serial - kSerialMarch1900));
}

long SerialFromDate(const CivilDate& date) {
    const long days = DaysFromCivil(date.year, date.month, date.day);
    // Never returns 60: February 28, 1900 gives 59 and March 1 gives 61.
    if (days < kDaysMarch1900) return days - DaysFromCivil(1900, 1, 1) + 1;
    return kSerialMarch1900 + (days - kDaysMarch1900);
}

int DisplayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone tells the length; following bytes are skipped unchecked. A
        // three-byte Hangul letter advances by 3 and adds 2 to the width.
        std::size_t len = 1;
        if (c >= 0xF0) {
            len = 4;
        } else if (c >= 0xE0) {
            len = 3;
        } else if (c >= 0xC0) {
            len = 2;
        }
        // Three- and four-byte sequences are the CJK and Hangul letters here.
        width += len >= 3 ? 2 : 1;
        i += len;
    }
    return width;
}

std::vector<double> FittedColumnWidths(const HistoryTable& table, double minWidth) {
    // Rows may be longer than the headings, so the longest one sets the size; otherwise take()
    // would index past chars.
    std::size_t columns = table.headings.size();
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    std::vector<int> chars(columns, 0);
    auto take = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            chars[c] = std::max(chars[c], DisplayWidth(cells[c]));
        }
    };
    take(table.headings);
    for (const auto& row : table.rows) take(row);
    std::vector<double> widths(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        // A little room beside the text, as a fitted column has.
        widths[c] = std::max(minWidth, chars[c] + 2.0);
    }
    // Dates show as "yyyy/mm/dd" whatever their text was.
    if (columns > static_cast<std::size_t>(kDateColumn)) {
        // Ten characters of date plus the same room of two.
        widths[kDateColumn] = std::max(widths[kDateColumn], 12.0);
    }
    return widths;
}

}  // namespace mvr::history
