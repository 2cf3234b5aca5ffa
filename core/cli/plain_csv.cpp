/*
 * Turns a log table into CSV in two passes. The first decides for each column whether its cells
 * read as numbers through PlainNumber; the second writes the headings and then the rows, with bare
 * numbers in those columns and the cell text kept in the others. The choice is made per column, so
 * one column does not mix bare numbers with cells that still carry a unit.
 */
#include "core/cli/plain_csv.h"

#include <cctype>
#include <vector>

namespace mvr::cli {
namespace {

bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "---" and "" are what the viewers show for a missing value.
bool missing(const std::string& cell) { return cell.empty() || cell == "---"; }

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

void csvLine(std::string& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvField(cells[i]);
    out += "\r\n";
}

}  // namespace

std::optional<std::string> PlainNumber(const std::string& cell) {
    std::size_t i = 0;
    bool negative = false;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) negative = cell[i++] == '-';
    const std::size_t intStart = i;
    while (i < cell.size() && digit(cell[i])) ++i;
    // A digit must stand before the point, and another after it, so ".5" and "5." are not numbers.
    if (i == intStart) return std::nullopt;
    std::string whole = cell.substr(intStart, i - intStart);
    std::string fraction;
    if (i < cell.size() && cell[i] == '.') {
        const std::size_t f = ++i;
        while (i < cell.size() && digit(cell[i])) ++i;
        if (i == f) return std::nullopt;
        fraction = cell.substr(f, i - f);
    }
    // A unit after one blank, without digits or blanks of its own.
    if (i < cell.size()) {
        // This keeps "1F" as text for want of a blank, and the loop below keeps "12 Jan 2024",
        // where digits come again after the blank.
        if (cell[i] != ' ' || i + 1 == cell.size()) return std::nullopt;
        for (std::size_t k = i + 1; k < cell.size(); ++k)
            if (digit(cell[k]) || cell[k] == ' ') return std::nullopt;
    }
    // The limit of size - 1 keeps one digit: "095" loses one zero, while "000" has no other digit
    // to find and is cut to "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    // A zero gets no minus sign, so "-0.0 A" gives "0.0".
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += whole;
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

std::string PlainCsv(const history::HistoryTable& table) {
    std::size_t columns = 0;
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    std::vector<bool> numeric(columns, false);
    for (std::size_t c = 0; c < columns; ++c) {
        // Without any, a column holding nothing but missing cells would count as numeric and lose
        // its "---".
        bool any = false, all = true;
        for (const auto& row : table.rows) {
            if (c >= row.size() || missing(row[c])) continue;
            any = true;
            all = all && PlainNumber(row[c]).has_value();
        }
        numeric[c] = any && all;
    }
    // A heading over no column (the data log ends with an empty one) would make
    // an unnamed column in every reader.
    std::vector<std::string> headings = table.headings;
    while (headings.size() > columns && headings.back().empty()) headings.pop_back();
    std::string out;
    csvLine(out, headings);
    for (const auto& row : table.rows) {
        std::vector<std::string> cells = row;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!numeric[c]) continue;
            // The dereference relies on the first pass: numeric[c] is set only if PlainNumber took
            // each cell of the column that is not missing.
            cells[c] = missing(cells[c]) ? std::string() : *PlainNumber(cells[c]);
        }
        csvLine(out, cells);
    }
    return out;
}

}  // namespace mvr::cli
