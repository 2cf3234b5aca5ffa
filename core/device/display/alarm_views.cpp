/*
 * Builds the alarm tree and the alarm list and decides when each must be rebuilt, using a build
 * state that only moves forward from 0 to 3. The first status block arms the build, the second
 * builds the tree, and the next timer tick copies the watched registers and builds the list. From
 * then on a status block rebuilds the tree when a used mask differs from its copy, and a timer
 * tick rebuilds the list when an alarm word or rectifier status does. Status blocks arriving in
 * state 2 change nothing until that tick has come.
 */
#include "core/device/display/alarm_views.h"

#include "core/device/alarm_catalogue.h"
#include "core/device/register_map.h"

namespace mvr::device {

namespace {

// Here g is the group's index 0-4, not its wire code 1-5; the words of the five groups are read
// from consecutive registers.
int alarmWord(const DeviceSnapshot& s, int g) { return s.reg(reg::kAlarmWordAc + g); }
int usedMask(const DeviceSnapshot& s, int g) { return s.reg(reg::kUsedMaskAc + g); }
int rectStatus(const DeviceSnapshot& s, int n) { return s.reg(reg::kRectifier1Status + n); }
bool bit(int word, int n) { return (word >> n) & 1; }

AlarmIcon iconFor(bool alarm) { return alarm ? AlarmIcon::Alarm : AlarmIcon::Normal; }

bool anyAlarmWord(const DeviceSnapshot& s) {
    for (int g = 0; g < AlarmCatalogue::kGroupCount; ++g) {
        if (alarmWord(s, g) != 0) return true;
    }
    return false;
}

constexpr std::array<const char*, 5> kGroupCaptions = {"AC Group", "DC Group", "Battery Group",
                                                       "Environment Group", "Rectifier Group"};

// Changed entries are copied over; true if any differed.
template <std::size_t N, class Read>
bool follow(std::array<int, N>& seen, Read read) {
    // The loop goes on after the first difference, because an entry left behind would be reported
    // as a change again on the next call.
    bool changed = false;
    for (std::size_t i = 0; i < N; ++i) {
        const int now = read(static_cast<int>(i));
        if (now != seen[i]) {
            seen[i] = now;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

AlarmTextColour AlarmTreeColour(int level) {
    switch (level) {
        case 0:
            return AlarmTextColour::Maroon;
        case 1:
            return AlarmTextColour::Blue;
        default:
            return AlarmTextColour::Black;
    }
}

AlarmTextColour AlarmListColour(bool listInAlarm) {
    return listInAlarm ? AlarmTextColour::Red : AlarmTextColour::Blue;
}

std::string RectifierStatusWords(int status) {
    struct Word {
        int bit;
        const char* text;
    };
    // Highest bit first, and each text brings its own leading space: status 0x81 gives " UV COM".
    // Bit 3 has no text and is passed over.
    static constexpr std::array<Word, 7> kWords = {
        {{7, " UV"}, {6, " FF"}, {5, " OT"}, {4, " OV"}, {2, " AF"}, {1, " OUT"}, {0, " COM"}}};
    std::string words;
    for (const Word& w : kWords) {
        if (bit(status, w.bit)) words += w.text;
    }
    return words;
}

bool AlarmViews::statusBlock(const DeviceSnapshot& s) {
    switch (treeBuildState_) {
        case 0:
            // The first block only arms the build.
            treeBuildState_ = 1;
            return false;
        case 1:
            treeBuildState_ = 2;
            buildTree(s);
            return true;
        case 3:
            if (follow(seenUsedMasks_, [&](int g) { return usedMask(s, g); })) {
                buildTree(s);
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool AlarmViews::timer3(const DeviceSnapshot& s) {
    if (treeBuildState_ == 2) {
        treeBuildState_ = 3;
        for (int g = 0; g < 5; ++g) {
            seenUsedMasks_[g] = usedMask(s, g);
            seenAlarmWords_[g] = alarmWord(s, g);
        }
        for (int n = 0; n < 2; ++n) seenRectFlags_[n] = rectStatus(s, n);
        buildList(s);
        return true;
    }
    if (treeBuildState_ == 3) {
        // Both compared in full so that every changed copy is taken over.
        const bool words = follow(seenAlarmWords_, [&](int g) { return alarmWord(s, g); });
        const bool rects = follow(seenRectFlags_, [&](int n) { return rectStatus(s, n); });
        if (words || rects) {
            buildList(s);
            return true;
        }
    }
    return false;
}

void AlarmViews::buildTree(const DeviceSnapshot& s) {
    AlarmNode root{"Used Alarm Group", AlarmIcon::Normal, -1, {}};
    for (AlarmGroup group : AlarmCatalogue::kGroups) {
        const int g = AlarmCatalogue::index(group);
        AlarmNode groupNode{kGroupCaptions[g], AlarmIcon::Normal, -1, {}};
        for (int n = 0; n <= AlarmCatalogue::highestIndex(group); ++n) {
            if (bit(usedMask(s, g), n)) {
                // The bit number is stored because gaps in the mask shift the positions: mask
                // 0b101 gives children 0 and 1 with bits 0 and 2.
                groupNode.children.push_back(
                    {std::string(AlarmCatalogue::name(group, n)), AlarmIcon::Normal, n, {}});
            }
        }
        // Added even when no alarm of the group is in use, because updateTreeIcons() takes a
        // child's position as its group index.
        root.children.push_back(std::move(groupNode));
    }
    tree_ = std::move(root);
    updateTreeIcons(s);
}

void AlarmViews::updateTreeIcons(const DeviceSnapshot& s) {
    if (!tree_) return;
    tree_->icon = iconFor(anyAlarmWord(s));
    for (std::size_t g = 0; g < tree_->children.size(); ++g) {
        AlarmNode& groupNode = tree_->children[g];
        const int word = alarmWord(s, static_cast<int>(g));
        groupNode.icon = iconFor(word != 0);
        for (AlarmNode& alarm : groupNode.children) alarm.icon = iconFor(bit(word, alarm.bit));
    }
}

void AlarmViews::buildList(const DeviceSnapshot& s) {
    // The root looks at the whole alarm words and both rectifier registers, while the entries
    // below also need their used bit, so the root can read "Alarm" with no entry under it.
    listInAlarm_ = anyAlarmWord(s) || rectStatus(s, 0) != 0 || rectStatus(s, 1) != 0;
    AlarmNode root{listInAlarm_ ? "Alarm" : "Normal", iconFor(listInAlarm_), -1, {}};
    updateTreeIcons(s);
    for (AlarmGroup group : AlarmCatalogue::kGroups) {
        const int g = AlarmCatalogue::index(group);
        const int active = usedMask(s, g) & alarmWord(s, g);
        for (int n = 0; n <= AlarmCatalogue::highestIndex(group); ++n) {
            if (!bit(active, n)) continue;
            std::string text(AlarmCatalogue::name(group, n));
            if (group == AlarmGroup::Rectifier) {
                // Bit n of this group is paired with rectifier status register n, which relies on
                // the group having just bits 0 and 1. Status 0x81 appends " ( UV COM )".
                text += " (" + RectifierStatusWords(rectStatus(s, n)) + " )";
            }
            root.children.push_back({std::move(text), AlarmIcon::Alarm, n, {}});
        }
    }
    list_ = std::move(root);
}

}  // namespace mvr::device
