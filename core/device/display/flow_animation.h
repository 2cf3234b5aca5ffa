#pragma once
// The power-flow animation of the plant diagram (Timer4, every 100 ms): which of
// the eleven frames of each flow line is visible and which battery picture is
// shown.  Frames run forward (1 -> 11) in the direction power flows; the battery
// line runs backwards while the battery discharges.
#include <cstdint>

namespace mvr::device {

struct FlowFrames {
    int ac = 1;                    // Image_AC1 .. Image_AC11
    int rect = 1;                  // Image_Rect1 .. Image_Rect11
    int sys = 1;                   // Image_Sys1 .. Image_Sys11
    int batt = 1;                  // Image_Batt1 .. Image_Batt11
    bool batteryCharging = false;  // Image_BattCh shown instead of Image_BattDCh
    bool operator==(const FlowFrames&) const = default;
};

// Which lines carry power now (a still line is drawn dimmed) and which way the
// battery current goes, for drawing the lines so a still picture reads right.
struct FlowLines {
    bool ac = false;
    bool rect = false;
    bool sys = false;
    bool batt = false;
    bool battDischarging = false;
    bool operator==(const FlowLines&) const = default;
};
FlowLines LiveFlowLines(int acVoltage, int loadCurrent, std::uint16_t batteryCurrent);

class FlowAnimation {
public:
    static constexpr int kFrameCount = 11;
    static constexpr std::uint8_t kCharging = 0x01;
    static constexpr std::uint8_t kLoadFlowing = 0x04;

    // One tick from the raw registers: AC volts (0x07), load current (0x0C), battery
    // current (0x0D, two's complement).  Returns the frames to show now.
    FlowFrames tick(int acVoltage, int loadCurrent, std::uint16_t batteryCurrent);

    int acPhase() const { return acPhase_; }
    int rectPhase() const { return rectPhase_; }
    int sysPhase() const { return sysPhase_; }
    int battPhase() const { return battPhase_; }
    std::uint8_t flowFlags() const { return flowFlags_; }

private:
    int acPhase_ = 0;
    int rectPhase_ = 0;
    int sysPhase_ = 0;
    int battPhase_ = 0;
    std::uint8_t flowFlags_ = 0;
    bool charging_ = false;
};

}  // namespace mvr::device
