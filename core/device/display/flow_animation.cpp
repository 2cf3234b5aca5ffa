/*
 * Steps the frame phases of the four flow lines from the measured values, and separately tells
 * which lines carry power. LiveFlowLines() depends on its arguments alone, while tick() keeps
 * phases and flags from one call to the next.
 */
#include "core/device/display/flow_animation.h"

namespace mvr::device {

namespace {
int forward(int phase) { return phase >= FlowAnimation::kFrameCount - 1 ? 0 : phase + 1; }
int backward(int phase) { return phase <= 0 ? FlowAnimation::kFrameCount - 1 : phase - 1; }
}  // namespace

FlowLines LiveFlowLines(int acVoltage, int loadCurrent, std::uint16_t batteryCurrent) {
    FlowLines lines;
    lines.ac = acVoltage > 50;
    // Bit 15 is the sign, so 0xFFFE is -2 and means discharging, not a large charge.
    const bool charging = batteryCurrent != 0 && !(batteryCurrent & 0x8000);
    lines.rect = lines.ac && (loadCurrent > 0 || charging);
    // Without AC the battery feeds the load, and the animation moves that line.
    lines.sys = !lines.ac || loadCurrent > 0;
    lines.batt = batteryCurrent != 0;
    lines.battDischarging = (batteryCurrent & 0x8000) != 0;
    return lines;
}

FlowFrames FlowAnimation::tick(int acVoltage, int loadCurrent, std::uint16_t batteryCurrent) {
    FlowFrames shown;
    // Taken before the phases move, so phase 0 shows frame 1 and this tick's steps appear on the
    // next one; batteryCharging is set after the update and applies at once.
    shown.ac = acPhase_ + 1;
    shown.rect = rectPhase_ + 1;
    shown.sys = sysPhase_ + 1;
    shown.batt = battPhase_ + 1;

    if (acVoltage <= 50) {
        // AC lost: the battery still feeds the load.
        sysPhase_ = forward(sysPhase_);
    } else {
        acPhase_ = forward(acPhase_);
        // flowFlags_ still holds the result of earlier ticks here, as it is updated further down;
        // with no flag set the line returns to its first frame.
        if (rectPhase_ < kFrameCount - 1 && flowFlags_ != 0) {
            ++rectPhase_;
        } else {
            rectPhase_ = 0;
        }
        if (loadCurrent > 0) {
            sysPhase_ = acPhase_;
            flowFlags_ |= kLoadFlowing;
        } else {
            flowFlags_ &= static_cast<std::uint8_t>(~kLoadFlowing);
        }
    }

    if (batteryCurrent & 0x8000) {
        // Discharging: every negative value has a positive magnitude.
        battPhase_ = backward(battPhase_);
        charging_ = false;
    } else if (batteryCurrent == 0) {
        charging_ = false;
        flowFlags_ &= static_cast<std::uint8_t>(~kCharging);
    } else {
        battPhase_ = forward(battPhase_);
        charging_ = true;
        flowFlags_ |= kCharging;
    }
    shown.batteryCharging = charging_;
    return shown;
}

}  // namespace mvr::device
