/*
 * Drives AlarmViews through its start-up states and later changes, comparing the used-alarm tree
 * and the active-alarm list as flat text. Status blocks build the tree and follow the used masks,
 * while Timer3 ticks build the list and carry alarm changes into both views. The return values
 * tell whether a view was rebuilt, so the tests check them along with the content. Registers 0x19
 * to 0x1D hold the active alarms of the five groups and 0x1E to 0x22 the matching used masks.
 */
#include "core/device/display/alarm_views.h"

#include <gtest/gtest.h>

#include "core/device/register_map.h"
#include "tests/core/display/snapshot_fixture.h"

namespace mvr::device {
namespace {

using test::SnapshotWith;

// "text:icon" of every node, depth first, with the level as indentation.
std::vector<std::string> flatten(const AlarmNode& node, int level = 0) {
    // The node itself goes first, so index 0 of the result is the root and a group's alarms follow
    // directly after the group.
    std::vector<std::string> out{std::string(level, '.') + node.text +
                                 (node.icon == AlarmIcon::Alarm ? " !" : "")};
    for (const AlarmNode& child : node.children) {
        // The temporary vector lives until the loop ends, so its strings can be moved out.
        for (auto& line : flatten(child, level + 1)) out.push_back(std::move(line));
    }
    return out;
}

// Brings the views to state 3: two status blocks, one Timer3 tick.
void settle(AlarmViews& views, const DeviceSnapshot& s) {
    // The order matters: the first block only advances the state, the second builds the tree, and
    // the list stays empty until the tick. Tests that dereference tree() or list() depend on this
    // having run.
    EXPECT_FALSE(views.statusBlock(s));
    EXPECT_EQ(views.treeBuildState(), 1);
    EXPECT_TRUE(views.statusBlock(s));
    EXPECT_EQ(views.treeBuildState(), 2);
    EXPECT_FALSE(views.list().has_value());
    EXPECT_TRUE(views.timer3(s));
    EXPECT_EQ(views.treeBuildState(), 3);
}

TEST(AlarmViews, TreeHoldsUsedAlarmsAndListOnlyUsedActiveOnes) {
    // AC: VOLT LOW used and active, NFB OFF active but not used.  Rectifier 1
    // used and active with UV and OT.
    auto s = SnapshotWith(
        {{0x1E, 0x03}, {0x19, 0x06}, {0x22, 0x01}, {0x1D, 0x01}, {0x2A, 0xA0}, {0x21, 0x04}});
    AlarmViews views;
    settle(views, s);
    // The tree shows an alarm as soon as it is used, active or not, and keeps empty groups. An
    // active alarm marks its group and the root as well.
    EXPECT_EQ(flatten(*views.tree()), (std::vector<std::string>{
                                          "Used Alarm Group !",
                                          ".AC Group !",
                                          "..AC VOLT HIGH",
                                          "..AC VOLT LOW !",
                                          ".DC Group",
                                          ".Battery Group",
                                          ".Environment Group",
                                          "..BATT TEMP1 SENSOR",
                                          ".Rectifier Group !",
                                          "..RECT #1 FAIL !",
                                      }));
    EXPECT_TRUE(views.listInAlarm());
    EXPECT_EQ(flatten(*views.list()), (std::vector<std::string>{
                                          "Alarm !",
                                          ".AC VOLT LOW !",
                                          ".RECT #1 FAIL ( UV OT ) !",
                                      }));
}

TEST(AlarmViews, RectifierStatusAloneRaisesTheListRootWithoutAChild) {
    AlarmViews views;
    // Rectifier 1 has a status bit in 0x2A while its alarm bit in 0x1D is clear. The root turns to
    // Alarm from the status, but a child needs the alarm bit.
    settle(views, SnapshotWith({{0x2A, 0x01}, {0x22, 0x03}}));
    EXPECT_EQ(flatten(*views.list()), (std::vector<std::string>{"Alarm !"}));
    EXPECT_EQ(AlarmListColour(views.listInAlarm()), AlarmTextColour::Red);

    AlarmViews quiet;
    settle(quiet, SnapshotWith({{0x1E, 0x07}}));
    EXPECT_EQ(flatten(*quiet.list()), (std::vector<std::string>{"Normal"}));
    EXPECT_EQ(AlarmListColour(quiet.listInAlarm()), AlarmTextColour::Blue);
}

TEST(AlarmViews, UsedMaskChangeRebuildsTheTreeOnTheNextBlockAndLeavesTheList) {
    auto s = SnapshotWith({{0x1E, 0x01}, {0x19, 0x01}});
    AlarmViews views;
    settle(views, s);
    const auto listBefore = flatten(*views.list());

    s.registerImage.set(0x1F, 0x30);  // LOAD NFB1 and NFB2 now in use
    // Once settled, one block with a changed mask is enough for a rebuild; the two-block start-up
    // does not repeat.
    EXPECT_TRUE(views.statusBlock(s));
    const auto tree = flatten(*views.tree());
    // The indexes below need these lines to exist, so the test stops here if they do not. AC VOLT
    // HIGH takes index 2, which puts the DC group at 3.
    ASSERT_GE(tree.size(), 6u);
    EXPECT_EQ(tree[3], ".DC Group");
    EXPECT_EQ(tree[4], "..LOAD NFB1 OFF");
    EXPECT_EQ(tree[5], "..LOAD NFB2 OFF");
    EXPECT_FALSE(views.timer3(s));  // no alarm changed
    EXPECT_EQ(flatten(*views.list()), listBefore);
    EXPECT_FALSE(views.statusBlock(s));  // the same masks again
}

TEST(AlarmViews, AlarmChangeRebuildsTheListOnTheNextTickAndOnlyThenTheTreeIcons) {
    auto s = SnapshotWith({{0x20, 0x0F}});
    AlarmViews views;
    settle(views, s);
    EXPECT_EQ(flatten(*views.list()), (std::vector<std::string>{"Normal"}));

    s.registerImage.set(0x1B, 0x02);  // BLVD OPEN
    // The masks are unchanged, so a new alarm does not make the block rebuild the tree.
    EXPECT_FALSE(views.statusBlock(s));
    EXPECT_EQ(views.tree()->icon, AlarmIcon::Normal);  // not before the list follows

    EXPECT_TRUE(views.timer3(s));
    EXPECT_EQ(flatten(*views.list()), (std::vector<std::string>{"Alarm !", ".BLVD OPEN !"}));
    EXPECT_EQ(views.tree()->icon, AlarmIcon::Alarm);
    // Children follow the group order and then the bit order: group 2 is Battery, and its child 1
    // is BLVD OPEN, bit 1 of 0x1B.
    EXPECT_EQ(views.tree()->children[2].children[1].icon, AlarmIcon::Alarm);
    // The tick remembers the alarms it has handled, so the same snapshot does not trigger a second
    // rebuild.
    EXPECT_FALSE(views.timer3(s));

    // A rectifier status change alone also counts.
    s.registerImage.set(0x2B, 0x10);
    EXPECT_TRUE(views.timer3(s));
}

TEST(AlarmViews, Timer3DoesNothingBeforeTheTreeIsBuilt) {
    AlarmViews views;
    const auto s = SnapshotWith({{0x19, 1}});
    EXPECT_FALSE(views.timer3(s));
    views.statusBlock(s);
    // One block brings the state to 1, which is still too early; a tick must neither build a list
    // nor advance the state.
    EXPECT_FALSE(views.timer3(s));
    EXPECT_EQ(views.treeBuildState(), 1);
}

TEST(AlarmViews, TextColours) {
    // The argument is the depth in the tree: root, group, alarm.
    EXPECT_EQ(AlarmTreeColour(0), AlarmTextColour::Maroon);
    EXPECT_EQ(AlarmTreeColour(1), AlarmTextColour::Blue);
    EXPECT_EQ(AlarmTreeColour(2), AlarmTextColour::Black);
    // 0xF7 sets all bits but bit 3, which has no word. Words run from bit 7 down, each with a
    // leading space.
    EXPECT_EQ(RectifierStatusWords(0xF7), " UV FF OT OV AF OUT COM");
}

}  // namespace
}  // namespace mvr::device
