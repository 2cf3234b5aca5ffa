/*
 * Maps alarm groups and bit numbers to alarm names, from one constant table that the other lookups
 * are built on. Out-of-range input gives an empty result or -1 and does not throw. The names are
 * views of string literals, so they stay valid for the whole run.
 */
#include "core/device/alarm_catalogue.h"

namespace mvr::device {
namespace {

struct GroupNames {
    AlarmGroup group;
    std::vector<std::string_view> names;  // by bit number
};

// Lookups use index(g) as the position in this table, so the groups must stand in that order. A
// name's place in its list is its bit number, so a new name goes at the end.
const std::array<GroupNames, AlarmCatalogue::kGroupCount>& table() {
    static const std::array<GroupNames, AlarmCatalogue::kGroupCount> kTable = {{
        {AlarmGroup::AC, {"AC VOLT HIGH", "AC VOLT LOW", "AC NFB OFF"}},
        {AlarmGroup::DC,
         {"DC VOLT HIGH", "DC VOLT LOW", "DC OVER CURRENT", "DC OVER VOLT PROTECT", "LOAD NFB1 OFF",
          "LOAD NFB2 OFF"}},
        {AlarmGroup::Battery, {"BATT LOW VOLT", "BLVD OPEN", "BATT NFB OPEN", "BATT QUALITY LOW"}},
        {AlarmGroup::Environment,
         {"BATT HIGH TEMP1", "BATT HIGH TEMP2", "BATT TEMP1 SENSOR", "BATT TEMP2 SENSOR"}},
        {AlarmGroup::Rectifier, {"RECT #1 FAIL", "RECT #2 FAIL"}},
    }};
    return kTable;
}

}  // namespace

std::optional<AlarmGroup> AlarmCatalogue::groupFromCode(int code) {
    // Codes start at 1, so 0 is refused.
    if (code < 1 || code > kGroupCount) return std::nullopt;
    return static_cast<AlarmGroup>(code);
}

std::string_view AlarmCatalogue::name(AlarmGroup g, int bit) {
    const int i = index(g);
    if (i < 0 || i >= kGroupCount || bit < 0) return {};
    const auto& names = table()[i].names;
    if (static_cast<std::size_t>(bit) >= names.size()) return {};
    return names[bit];
}

std::string_view AlarmCatalogue::name(int groupCode, int bit) {
    const auto g = groupFromCode(groupCode);
    return g ? name(*g, bit) : std::string_view{};
}

// The result is the last valid bit, not a count: the three AC names give 2.
int AlarmCatalogue::highestIndex(AlarmGroup g) {
    const int i = index(g);
    if (i < 0 || i >= kGroupCount) return -1;
    return static_cast<int>(table()[i].names.size()) - 1;
}

// Built once, on first use, by group and then by bit: AC bits 0 to 2 come before DC bit 0. Reports
// list alarms in this order.
const std::vector<AlarmEntry>& AlarmCatalogue::all() {
    static const std::vector<AlarmEntry> kAll = [] {
        std::vector<AlarmEntry> v;
        for (const auto& g : table())
            for (std::size_t b = 0; b < g.names.size(); ++b)
                v.push_back({g.group, static_cast<int>(b), g.names[b]});
        return v;
    }();
    return kAll;
}

std::vector<AlarmEntry> AlarmCatalogue::ofGroup(AlarmGroup g) {
    std::vector<AlarmEntry> v;
    for (const auto& e : all())
        if (e.group == g) v.push_back(e);
    return v;
}

}  // namespace mvr::device
