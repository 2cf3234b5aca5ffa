#pragma once
// A log as CSV for spreadsheets and pandas: one header line (the headings),
// and in each column whose cells are all numbers with a unit ("095 V",
// "-5 A", "+27 C", "0001") the bare numbers (95, -5, 27, 1).  Other columns
// keep their text.  No title line and no byte-order mark.
#include <optional>
#include <string>

#include "core/history/history_table.h"

namespace mvr::cli {

// The number in a cell, without leading zeros, '+' or unit: "095 V" -> "95",
// "-0.5 A" -> "-0.5"; nullopt for anything else (dates, times, names, "1F").
std::optional<std::string> PlainNumber(const std::string& cell);
std::string PlainCsv(const history::HistoryTable& table);

}  // namespace mvr::cli
