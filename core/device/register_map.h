#pragma once
// The controller's register map: the two polled read blocks and the registers
// the dialogs write.  Every register number used anywhere lives here.
#include <cstdint>

#include "core/link/requests.h"

namespace mvr::device::reg {

// Polled windows (the image has 128 entries per window).
inline constexpr int kStatusWindowBase = 0x0000;
inline constexpr int kNetworkWindowBase = 0x1000;
inline constexpr int kWindowSize = 128;

// The two polled blocks, as the requests in core/link read them.
inline constexpr int kStatusBlockStart = link::layout(link::Block::Status).start;  // 0x0001
inline constexpr int kStatusBlockCount = link::layout(link::Block::Status).count;  // 127
inline constexpr int kStatusBlockByteCount = link::layout(link::Block::Status).replyByteCount;
inline constexpr int kNetworkBlockStart = link::layout(link::Block::Network).start;  // 0x1001
inline constexpr int kNetworkBlockCount = link::layout(link::Block::Network).count;  // 51
inline constexpr int kNetworkBlockByteCount = link::layout(link::Block::Network).replyByteCount;

// --- status window ---
inline constexpr int kYear = 0x01;
inline constexpr int kMonth = 0x02;
inline constexpr int kDay = 0x03;
inline constexpr int kHour = 0x04;
inline constexpr int kMinute = 0x05;
inline constexpr int kSecond = 0x06;
inline constexpr int kAcVoltage = 0x07;       // volts
inline constexpr int kDcVoltage = 0x0A;       // tenths
inline constexpr int kBatteryVoltage = 0x0B;  // tenths
inline constexpr int kLoadCurrent = 0x0C;     // amperes
inline constexpr int kBatteryCurrent = 0x0D;  // signed, + charging
inline constexpr int kBatteryTemp1 = 0x0E;    // signed, 125 = sensor open
inline constexpr int kBatteryTemp2 = 0x0F;
inline constexpr int kControllerTemp = 0x10;  // signed
inline constexpr int kAlarmWordAc = 0x19;     // one word per AlarmGroup, AC first
inline constexpr int kAlarmWordDc = 0x1A;
inline constexpr int kAlarmWordBattery = 0x1B;
inline constexpr int kAlarmWordEnvironment = 0x1C;
inline constexpr int kAlarmWordRectifier = 0x1D;
inline constexpr int kUsedMaskAc = 0x1E;  // used masks, same order and bits
inline constexpr int kUsedMaskDc = 0x1F;
inline constexpr int kUsedMaskBattery = 0x20;
inline constexpr int kUsedMaskEnvironment = 0x21;  // bits 2, 3: temperature sensors fitted
inline constexpr int kUsedMaskRectifier = 0x22;    // bits 0, 1: rectifiers in use
inline constexpr int kDaValue = 0x24;
inline constexpr int kChargeCurrentLimiting = 0x25;  // non-zero = active
inline constexpr int kOutputRefVoltage = 0x26;       // tenths up to 1000, hundredths above
inline constexpr int kDryContacts = 0x27;            // low byte alarm bits, high byte used bits
inline constexpr int kEthernetStatus = 0x28;
inline constexpr int kTcpPacketCounters = 0x29;  // high byte RX, low byte TX
inline constexpr int kRectifier1Status = 0x2A;
inline constexpr int kRectifier2Status = 0x2B;
inline constexpr int kChargeMode = 0x30;
inline constexpr int kFloatVoltage = 0x31;
inline constexpr int kEqualiseVoltage = 0x32;
inline constexpr int kEqualiseChargeCurrent = 0x33;
inline constexpr int kEqualiseEndCurrent = 0x34;
inline constexpr int kEqualiseEndTime = 0x35;
inline constexpr int kEqualisePeriod = 0x36;
inline constexpr int kChargeCurrentLimit = 0x37;  // 0-40 in steps of 5, hundredths of C
inline constexpr int kTempCompUsed = 0x38;
inline constexpr int kTempCompSlope = 0x39;
inline constexpr int kTempCompCells = 0x3A;
inline constexpr int kTempCompVoltHigh = 0x3B;
inline constexpr int kTempCompVoltMiddle = 0x3C;
inline constexpr int kTempCompVoltLow = 0x3D;
inline constexpr int kTempCompLowTemp1 = 0x3E;
inline constexpr int kTempCompLowTemp2 = 0x3F;
inline constexpr int kTempCompHighTemp1 = 0x40;
inline constexpr int kTempCompHighTemp2 = 0x41;
inline constexpr int kResetCommand = 0x42;  // written by the reset dialogs
inline constexpr int kAlarmSound = 0x43;
inline constexpr int kBatteryCapacity = 0x44;  // index 0-4: 40, 65, 100, 150, 200 Ah
inline constexpr int kDataLogPeriod = 0x45;
inline constexpr int kBlvdOffVoltage = 0x47;
inline constexpr int kManualDischargeTest = 0x48;
inline constexpr int kDischargeTestVoltage = 0x49;
inline constexpr int kDischargeTestTime = 0x4A;  // minutes
inline constexpr int kPeriodicDischarge = 0x4B;
inline constexpr int kPeriodicDischargeMonth = 0x4C;
inline constexpr int kPeriodicDischargeDay = 0x4D;
inline constexpr int kPeriodicDischargeHour = 0x4E;
inline constexpr int kBqlBatteryCutOff = 0x4F;
inline constexpr int kAcHighLimit = 0x50;
inline constexpr int kAcLowLimit = 0x51;
inline constexpr int kDcHighLimit = 0x52;
inline constexpr int kDcLowLimit = 0x53;
inline constexpr int kBatteryLowLimit = 0x54;
inline constexpr int kBatteryOverTemp1 = 0x55;
inline constexpr int kBatteryOverTemp2 = 0x56;
inline constexpr int kControllerOverTemp = 0x57;
inline constexpr int kDcOverVoltageProtect = 0x58;
inline constexpr int kDcOverCurrent = 0x59;
inline constexpr int kDcUnderCurrent = 0x5A;
inline constexpr int kStringDeviationVoltage = 0x5B;
inline constexpr int kBqlDiagnosisTime = 0x5F;  // hours
inline constexpr int kDischargeCounterShown = 0x60;
inline constexpr int kDischargeCount = 0x61;
inline constexpr int kAcRestoreCounterShown = 0x62;
inline constexpr int kNormalCounterShown = 0x64;
inline constexpr int kAlarmTestInUse = 0x66;
inline constexpr int kAlarmTestAc = 0x67;  // selection per group, AC .. Rectifier
inline constexpr int kAlarmTestDc = 0x68;
inline constexpr int kAlarmTestBattery = 0x69;
inline constexpr int kAlarmTestEnvironment = 0x6A;
inline constexpr int kAlarmTestRectifier = 0x6B;
inline constexpr int kAcRestoreCountHigh = 0x6C;
inline constexpr int kAcRestoreCountLow = 0x6D;
inline constexpr int kNormalCountHigh = 0x6E;
inline constexpr int kNormalCountLow = 0x6F;
inline constexpr int kCalibrationFirst = 0x70;  // measurement calibration 0x70-0x78
inline constexpr int kCalibrationLast = 0x78;

// Settings written by the operation-settings dialog.
inline constexpr int kOperationSettingsFirst = 0x30;
inline constexpr int kOperationSettingsLast = 0x5F;

// Follow-up write after a battery-capacity change.
inline constexpr int kCapacityFollowUpValue = 10;

// --- network window ---
inline constexpr int kEthernetSpeed = 0x1001;  // 0 Auto, 1 10M, 2 100M, 3 1G
inline constexpr int kDeviceId = 0x1002;       // low byte of 0x1002, then 0x1003, 0x1004
inline constexpr int kAclEnabled = 0x1005;
inline constexpr int kAclAddedRangesBase = 0x1006;    // range n: start at base + 4(n-1), end +2
inline constexpr int kAclDefaultRangesBase = 0x101A;  // default ranges 1-4
inline constexpr int kTcpConnectionFlag = 0x102A;
inline constexpr int kTcpResetCount = 0x102B;
inline constexpr int kWatchdogCount = 0x102C;
inline constexpr int kAclDefaultRange5 = 0x102D;  // start 0x102D-0x102E, end 0x102F-0x1030
inline constexpr int kAclRangeCount = 5;

// First register of an added (n = 1-5) or default access-list range's start address.
constexpr int aclAddedRangeStart(int n) { return kAclAddedRangesBase + 4 * (n - 1); }
constexpr int aclDefaultRangeStart(int n) {
    return n == 5 ? kAclDefaultRange5 : kAclDefaultRangesBase + 4 * (n - 1);
}

}  // namespace mvr::device::reg
