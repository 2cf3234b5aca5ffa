#pragma once
// Contents of the two alarm views beside the plant diagram: the alarm tree
// (every alarm in use, grouped) and the alarm list (only what is active now),
// with the icon of every node and the change detection that decides when each
// is rebuilt.  The tree follows used-mask changes on the next status block; the
// list follows alarm changes on the next Timer3 tick (every 2 s).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/device/device_snapshot.h"

namespace mvr::device {

// Index into the main window's image list.
enum class AlarmIcon { Normal = 1, Alarm = 2 };

struct AlarmNode {
    std::string text;
    AlarmIcon icon = AlarmIcon::Normal;
    int bit = -1;  // alarm nodes: bit number in the group's words
    std::vector<AlarmNode> children;
};

enum class AlarmTextColour { Maroon, Blue, Black, Red };

// Alarm tree: root maroon, groups blue, alarms black.
AlarmTextColour AlarmTreeColour(int level);
// Alarm list: every node red while the root carries the alarm icon, else blue.
AlarmTextColour AlarmListColour(bool listInAlarm);

// Flag words of a rectifier status register (0x2A, 0x2B) as the list shows them.
std::string RectifierStatusWords(int status);

class AlarmViews {
public:
    // The alarm-tree step of each status-block display.  True when the tree was
    // (re)built; the caller then replaces the whole tree view.
    bool statusBlock(const DeviceSnapshot& snapshot);
    // Timer3 tick.  True when the list was (re)built; the tree's icons were then
    // updated too, so the caller refreshes both views.
    bool timer3(const DeviceSnapshot& snapshot);

    int treeBuildState() const { return treeBuildState_; }
    // Root "Used Alarm Group"; nullopt until the first build.
    const std::optional<AlarmNode>& tree() const { return tree_; }
    // Root "Alarm" or "Normal"; nullopt until the first build.
    const std::optional<AlarmNode>& list() const { return list_; }
    bool listInAlarm() const { return listInAlarm_; }

private:
    void buildTree(const DeviceSnapshot& snapshot);
    void updateTreeIcons(const DeviceSnapshot& snapshot);
    void buildList(const DeviceSnapshot& snapshot);

    int treeBuildState_ = 0;
    std::array<int, 5> seenUsedMasks_{};
    std::array<int, 5> seenAlarmWords_{};
    std::array<int, 2> seenRectFlags_{};
    std::optional<AlarmNode> tree_;
    std::optional<AlarmNode> list_;
    bool listInAlarm_ = false;
};

}  // namespace mvr::device
