/*
 * Gives names to the register addresses through which the plant, the alarms and the UDP service
 * share their state. There are two blocks, 0x01 to 0x78 and 0x1001 to 0x1030. Several constants
 * are the base of a run that the code reaches by adding an index, so the registers of such a run
 * must stay adjacent and in order.
 */
#pragma once
// Register numbers the model gives meaning to.  The simulator keeps its own
// list, written from the controller's register map, so that it checks the
// tools' map instead of sharing its mistakes.
#include <cstdint>

namespace mvr::sim::regs {

inline constexpr std::uint16_t kYear = 0x01;  // 0x01-0x06: the clock
inline constexpr std::uint16_t kSecond = 0x06;
// Whole volts, unlike the DC and battery voltages below, which are tenths of a volt.
inline constexpr std::uint16_t kAcVoltage = 0x07;
inline constexpr std::uint16_t kDcVoltage = 0x0A;
inline constexpr std::uint16_t kBatteryVoltage = 0x0B;
inline constexpr std::uint16_t kLoadCurrent = 0x0C;
// Signed: negative while the battery discharges.
inline constexpr std::uint16_t kBatteryCurrent = 0x0D;
inline constexpr std::uint16_t kBatteryTemp1 = 0x0E;
inline constexpr std::uint16_t kBatteryTemp2 = 0x0F;
inline constexpr std::uint16_t kControllerTemp = 0x10;
inline constexpr std::uint16_t kAlarmWords = 0x19;  // 0x19-0x1D, AC first
// One mask per alarm group; a clear bit hides that alarm. The fifth mask, 0x22, also says which
// rectifiers are in use.
inline constexpr std::uint16_t kUsedMasks = 0x1E;   // 0x1E-0x22
inline constexpr std::uint16_t kDaValue = 0x24;
inline constexpr std::uint16_t kCurrentLimiting = 0x25;
inline constexpr std::uint16_t kReferenceVoltage = 0x26;
// Bits 0-4 are the relay states, bits 8-12 the contacts in use.
inline constexpr std::uint16_t kDryContacts = 0x27;
inline constexpr std::uint16_t kEthernetStatus = 0x28;
inline constexpr std::uint16_t kTcpCounters = 0x29;
// Must stay directly before the second status: unit u is reached as kRect1Status + u.
inline constexpr std::uint16_t kRect1Status = 0x2A;
inline constexpr std::uint16_t kRect2Status = 0x2B;
// 1 floats and 2 equalises, with automatic moves between them; 4 equalises without such moves.
inline constexpr std::uint16_t kChargeMode = 0x30;
inline constexpr std::uint16_t kFloatVoltage = 0x31;
inline constexpr std::uint16_t kEqualiseVoltage = 0x32;
inline constexpr std::uint16_t kEqualiseCurrent = 0x33;
inline constexpr std::uint16_t kEqualiseEndCurrent = 0x34;
// Percent of the battery capacity; 0 means no limit.
inline constexpr std::uint16_t kChargeLimit = 0x37;
inline constexpr std::uint16_t kTempCompUsed = 0x38;
inline constexpr std::uint16_t kTempCompSlope = 0x39;
inline constexpr std::uint16_t kTempCompCells = 0x3A;
inline constexpr std::uint16_t kCommand = 0x42;
// An index from 0 to 4 into the plant's capacity table, not ampere-hours.
inline constexpr std::uint16_t kCapacity = 0x44;
inline constexpr std::uint16_t kDataLogPeriod = 0x45;
inline constexpr std::uint16_t kBlvdVoltage = 0x47;
inline constexpr std::uint16_t kDischargeTest = 0x48;
inline constexpr std::uint16_t kDischargeTestVoltage = 0x49;
inline constexpr std::uint16_t kDischargeTestMinutes = 0x4A;
inline constexpr std::uint16_t kAcHigh = 0x50;
inline constexpr std::uint16_t kAcLow = 0x51;
inline constexpr std::uint16_t kDcHigh = 0x52;
inline constexpr std::uint16_t kDcLow = 0x53;
inline constexpr std::uint16_t kBatteryLow = 0x54;
inline constexpr std::uint16_t kBatteryHighTemp1 = 0x55;
inline constexpr std::uint16_t kBatteryHighTemp2 = 0x56;
inline constexpr std::uint16_t kDcOverVoltage = 0x58;
inline constexpr std::uint16_t kDcOverCurrent = 0x59;
inline constexpr std::uint16_t kBqlRelease = 0x5C;
inline constexpr std::uint16_t kDischargeCount = 0x61;
inline constexpr std::uint16_t kAlarmTest = 0x66;
inline constexpr std::uint16_t kAlarmTestBits = 0x67;  // 0x67-0x6B
inline constexpr std::uint16_t kAcRestoreHigh = 0x6C;
inline constexpr std::uint16_t kAcRestoreLow = 0x6D;
inline constexpr std::uint16_t kNormalHigh = 0x6E;
inline constexpr std::uint16_t kNormalLow = 0x6F;
inline constexpr std::uint16_t kCalibrationFirst = 0x70;
inline constexpr std::uint16_t kCalibrationLast = 0x78;

inline constexpr std::uint16_t kEthernetSpeed = 0x1001;
inline constexpr std::uint16_t kDeviceId = 0x1002;  // low byte, then 0x1003, 0x1004
inline constexpr std::uint16_t kAclEnabled = 0x1005;
// Five ranges of four words: word w of range r is at kAclRanges + 4 * r + w, which ends at 0x1019.
inline constexpr std::uint16_t kAclRanges = 0x1006;  // 0x1006-0x1019
inline constexpr std::uint16_t kAclRangesLast = 0x1019;
// Ranges 1-4 lie together, but the fifth sits apart, so the status reply reads them in two loops.
inline constexpr std::uint16_t kDefaultRanges = 0x101A;  // 1-4: 0x101A-0x1029
inline constexpr std::uint16_t kTcpFlag = 0x102A;
inline constexpr std::uint16_t kTcpResetCount = 0x102B;
inline constexpr std::uint16_t kWatchdogCount = 0x102C;
inline constexpr std::uint16_t kDefaultRange5 = 0x102D;  // 0x102D-0x1030

}  // namespace mvr::sim::regs
