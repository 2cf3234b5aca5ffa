/*
 * Steps the flow animation tick by tick and compares the frame numbers of its four lines. A
 * FlowAnimation keeps its phases between ticks, so the results depend on all earlier calls on the
 * same object. Frames run from 1 to 11 and wrap, and a line without flow holds still.
 */
#include "core/device/display/flow_animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvr::device {
namespace {

struct Seen {
    std::vector<int> ac, rect, sys, batt;
};

Seen run(FlowAnimation& flow, int ticks, int ac, int load, std::uint16_t battery) {
    Seen seen;
    // Inputs stay constant for the whole run. The object is passed by reference, so a second run
    // goes on where the first one stopped.
    for (int i = 0; i < ticks; ++i) {
        const FlowFrames f = flow.tick(ac, load, battery);
        seen.ac.push_back(f.ac);
        seen.rect.push_back(f.rect);
        seen.sys.push_back(f.sys);
        seen.batt.push_back(f.batt);
    }
    return seen;
}

TEST(FlowAnimation, AcFailedBatteryDischarging) {
    FlowAnimation flow;
    // The battery current is a raw 16-bit word, and its sign gives the direction.
    const Seen seen = run(flow, 4, 0, 12, 0xFFF6);  // -10 A
    EXPECT_EQ(seen.ac, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(seen.rect, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(seen.sys, (std::vector<int>{1, 2, 3, 4}));
    // Discharging runs the battery line backwards, so frame 1 is followed by 11.
    EXPECT_EQ(seen.batt, (std::vector<int>{1, 11, 10, 9}));
    EXPECT_FALSE(flow.tick(0, 12, 0xFFF6).batteryCharging);
}

TEST(FlowAnimation, AcPresentChargingRunsForwardAndWraps) {
    FlowAnimation flow;
    // 13 ticks are enough to pass frame 11 and see the wrap back to 1.
    const Seen seen = run(flow, 13, 230, 20, 5);
    EXPECT_EQ(seen.ac, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));
    // The rectifier line starts one tick late: nothing flowed before the first tick.
    EXPECT_EQ(seen.rect, (std::vector<int>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}));
    EXPECT_EQ(seen.sys, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));
    EXPECT_EQ(seen.batt, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}));
    EXPECT_EQ(flow.flowFlags(), FlowAnimation::kCharging | FlowAnimation::kLoadFlowing);
    EXPECT_TRUE(flow.tick(230, 20, 5).batteryCharging);
}

TEST(FlowAnimation, IdleBatteryAndNoLoadStopTheirLinesAndClearTheFlags) {
    FlowAnimation flow;
    // Three ticks show battery frames 1 to 3 and leave the phase ready for 4.
    run(flow, 3, 230, 20, 5);
    const Seen seen = run(flow, 3, 230, 0, 0);
    EXPECT_EQ(flow.flowFlags(), 0);
    // A tick returns the current frame before it advances, so the stopped line shows 4, the frame
    // it had already reached, and stays there.
    EXPECT_EQ(seen.batt, (std::vector<int>{4, 4, 4}));
    EXPECT_FALSE(flow.tick(230, 0, 0).batteryCharging);
    // With nothing flowing the rectifier line falls back to its first frame.
    EXPECT_EQ(flow.rectPhase(), 0);
}

TEST(FlowAnimation, LinesThatCarryPower) {
    EXPECT_EQ(LiveFlowLines(230, 20, 5), (FlowLines{true, true, true, true, false}));
    EXPECT_EQ(LiveFlowLines(230, 0, 0), (FlowLines{true, false, false, false, false}));
    // An AC reading of 50 is too low to count as present. The discharging battery keeps the third
    // and fourth lines live even with a load of 0, and the fifth is live in this case alone.
    EXPECT_EQ(LiveFlowLines(50, 0, 0xFFF6), (FlowLines{false, false, true, true, true}));
}

}  // namespace
}  // namespace mvr::device
