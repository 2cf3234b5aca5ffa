#pragma once
// The history viewers' grids and their spreadsheet export as plain data: window
// layout, headings, title, file name and the table that is written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/log_kind.h"

namespace mvr::history {

// The four viewers: the main tool's three logs and the UDP tool's alarm log.
enum class HistoryKind { AlarmLog, DataLog, EventLog, UdpAlarmLog };

inline constexpr std::string_view kProductName = "MVR-2700";
// Grid rows before the record count arrives (one heading row included).
inline constexpr int kInitialGridRows = 2001;
inline constexpr int kGridRowHeight = 20;
inline constexpr int kTopPanelHeight = 30;
// Column of the record dates ("2025-08-07"), exported as real dates.
inline constexpr int kDateColumn = 1;

// The viewer of each of the main tool's logs; none for a byte that names no log.
std::optional<HistoryKind> KindForLogType(device::LogKind logType);
device::LogKind LogTypeFor(HistoryKind kind);

struct ViewerLayout {
    std::string className;  // "TfrmHistory" or "TfrmEventHistory"
    std::string caption;
    int width = 0;
    int height = 0;
    std::vector<int> columnWidths;
    std::vector<std::string> headings;  // row 0, one per column
    bool hasLegendButton = false;
};

ViewerLayout LayoutFor(HistoryKind kind);

// Sheet cell A1: "MVR-2700 Alarm Log Data" (alarm and data log alike).
std::string ExportTitle(HistoryKind kind, std::string_view productName = kProductName);
// "MVR-2700 Alarm Log(142530)", without the extension.
std::string ExportFileStem(HistoryKind kind, int hour, int minute, int second,
                           std::string_view productName = kProductName);

// What marks an export of a stopped transfer: " (partial: 61 of 245)" after the
// title, " (partial 61 of 245)" after the file name (no colon, for every file system).
std::string PartialTitleMark(int received, int total);
std::string PartialFileMark(int received, int total);

// "stem.ext" for n <= 1, "stem (n).ext" after: a later file never replaces an earlier one.
std::string NumberedFileName(std::string_view stem, std::string_view extension, int n);

// What an export writes and an opened export gives back: row 1 the title,
// row 2 the headings, then one row per record.
struct HistoryTable {
    std::string title;
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CivilDate&) const = default;
};

// "2025-08-07" (the grid) or "2025/08/07" (the sheet's display); nothing else.
std::optional<CivilDate> ParseRecordDate(std::string_view text);
// Back to the grid's "2025-08-07".
std::string FormatRecordDate(const CivilDate& date);
// Spreadsheet day numbers of the 1900 system (1 = 1900-01-01, with its fictitious
// 1900-02-29), as a sheet read back stores dates.
std::optional<CivilDate> DateFromSerial(long serial);
long SerialFromDate(const CivilDate& date);

// Display width of a cell in character units: wide (Korean) letters count two.
int DisplayWidth(std::string_view utf8);
// Sheet column widths fitted to headings and rows (the title is left out, so
// column A stays narrow), at least minWidth each.
std::vector<double> FittedColumnWidths(const HistoryTable& table, double minWidth = 4.0);

}  // namespace mvr::history
