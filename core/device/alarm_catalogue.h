#pragma once
// The controller's nineteen alarm names in five groups.  Bit n of a group's
// alarm word (and of its used mask) is name n of that group; every alarm list
// walks the groups AC, DC, Battery, Environment, Rectifier and the names by
// rising bit number.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvr::device {

enum class AlarmGroup : int { AC = 1, DC = 2, Battery = 3, Environment = 4, Rectifier = 5 };

struct AlarmEntry {
    AlarmGroup group;
    int bit;
    std::string_view name;
};

class AlarmCatalogue final {
public:
    static constexpr int kSlotsPerGroup = 33;
    static constexpr int kGroupCount = 5;
    static constexpr int kAlarmCount = 19;

    // The groups in walk order.
    static constexpr std::array<AlarmGroup, kGroupCount> kGroups = {
        AlarmGroup::AC, AlarmGroup::DC, AlarmGroup::Battery, AlarmGroup::Environment,
        AlarmGroup::Rectifier};

    // Group for a wire code 1-5, nullopt for any other code.
    static std::optional<AlarmGroup> groupFromCode(int code);
    static constexpr int code(AlarmGroup g) { return static_cast<int>(g); }
    // 0-4: position of the group in walk order (and offset of its alarm word from 0x19).
    static constexpr int index(AlarmGroup g) { return static_cast<int>(g) - 1; }

    // Name of bit `bit` in group `g`; empty for an unused slot or a bit outside the slots.
    static std::string_view name(AlarmGroup g, int bit);
    // Same by wire group code; empty for an unknown code.
    static std::string_view name(int groupCode, int bit);
    // Highest used bit number of the group (AC 2, DC 5, Battery 3, Environment 3, Rectifier 1).
    static int highestIndex(AlarmGroup g);
    // Number of names of the group (highestIndex + 1).
    static int count(AlarmGroup g) { return highestIndex(g) + 1; }
    // All nineteen alarms in walk order.
    static const std::vector<AlarmEntry>& all();
    // The alarms of one group by rising bit number.
    static std::vector<AlarmEntry> ofGroup(AlarmGroup g);
};

}  // namespace mvr::device
