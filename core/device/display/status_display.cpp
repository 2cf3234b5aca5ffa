/*
 * Builds the texts, visibility switches and raw animation values of the status view from one
 * decoded snapshot. StatusBlockDisplay reads the registers, passes them to the small text
 * functions and returns a filled StatusDisplay; nothing is kept between calls. Texts are built
 * even when their visibility flag is false, so a widget can copy both without checking one against
 * the other. The snapshot's date and time texts must be rebuilt before the call, because they are
 * copied as they stand.
 */
#include "core/device/display/status_display.h"

#include "core/device/formatters.h"
#include "core/device/register_map.h"

namespace mvr::device {

namespace {

std::string decimal(long long v) { return FormatDecimal(v); }

// The high word sits at highReg and the low word in the register after it: 1 and 2 give 65538.
// Widening before the multiplication matters, since a high word of 0x8000 or more times 65536
// would overflow a 32-bit int.
long long counter32(const DeviceSnapshot& s, int highReg) {
    return static_cast<long long>(s.reg(highReg)) * 65536 + s.reg(highReg + 1);
}

bool bit(int word, int n) { return (word >> n) & 1; }

}  // namespace

// Current limiting takes precedence over a discharge test, and both over the mode register. A mode
// code without a case gives an empty text, so chargeModeLabel then ends after its colon.
std::string ChargeModeText(const DeviceSnapshot& s) {
    if (s.reg(reg::kChargeCurrentLimiting) != 0) return "충전전류제한";
    if (s.reg(reg::kManualDischargeTest) != 0) return "축전지 방전시험";
    switch (s.reg(reg::kChargeMode)) {
        case 1:
            return "자동/FL모드";
        case 2:
            return "자동/EQ모드";
        case 3:
            return "수동/FL모드";
        case 4:
            return "수동/EQ모드";
        case 6:
            return "BQL 모드";
        default:
            return "";
    }
}

std::string TemperatureLabel(const std::string& prefix, std::uint16_t raw) {
    // FormatSigned puts "+" or "-" in front even for 0, so substr(1) is the bare magnitude and
    // cannot run past the end. Raw 0x007D and 0xFF83 both leave "125".
    const std::string text = FormatSigned(raw);
    // 125 and -125 both mean the sensor is not connected.
    if (text.substr(1) == "125") return prefix + "Open";
    return prefix + text + " C";
}

// Raw 535 reads "53.5 V" and 5350 reads "53.50 V". From 10000 on the hundredths formatter falls
// back to the plain number, "10000 V".
std::string SetVoltageLabel(std::uint16_t raw) {
    // The controller sends tenths up to 100.0 V and hundredths above.
    return "Output Ref. : " +
           (raw < 1001 ? FormatTenthsUnit(raw, 'V') : FormatHundredthsUnit(raw, 'V'));
}

// Status 0x3A has bits 5, 4, 3 and 1 set; with counters 0x0305 the text is " Link Up : Full-Duplex
// 100M, TCP (RX:3,TX:5)". Without bit 4 the other bits are ignored.
std::string EthernetText(std::uint16_t status, std::uint16_t counters) {
    if (!bit(status, 4)) return " Link Down";
    std::string text = " Link Up : ";
    text += bit(status, 3) ? "Full-Duplex " : "Half-Duplex ";
    // Tested from the fastest down, so the highest speed wins if several bits are set; with none
    // set the text has no speed.
    if (bit(status, 2)) {
        text += "1G";
    } else if (bit(status, 1)) {
        text += "100M";
    } else if (bit(status, 0)) {
        text += "10M";
    }
    if (bit(status, 5)) {
        text += ", TCP (RX:" + decimal(counters / 256) + ",TX:" + decimal(counters % 256) + ")";
    }
    return text;
}

StatusDisplay StatusBlockDisplay(const DeviceSnapshot& s, int userLevel) {
    StatusDisplay d;
    const StatusTexts& texts = s.statusTexts;
    d.dateTimePanelText = " Date " + texts.ControllerDateText + " Time " + texts.ControllerTimeText;

    const std::string loadText = decimal(s.reg(reg::kLoadCurrent)) + " A";
    d.acLabel = "AC전압 : " + decimal(s.reg(reg::kAcVoltage)) + " V";
    d.dcVoltageLabel = "DC전압 : " + FormatTenthsUnit(s.reg(reg::kDcVoltage), 'V');
    d.dcCurrentLabel = "DC전류 : " + loadText;
    d.batteryCurrentLabel = "전류 : " + FormatSigned(s.reg(reg::kBatteryCurrent)) + " A";
    d.temperature1Label = TemperatureLabel("온도1 : ", s.reg(reg::kBatteryTemp1));
    d.temperature2Label = TemperatureLabel("온도2 : ", s.reg(reg::kBatteryTemp2));
    d.controllerTemperatureLabel =
        "제어내부 온도: " + FormatSigned(s.reg(reg::kControllerTemp)) + " C";

    d.daLabel = "DA : " + decimal(s.reg(reg::kDaValue));
    // Hidden for everyone else even when it was shown before (a super user who
    // logged out, then a user who logged in on the same window).
    d.daVisible = s.reg(reg::kChargeCurrentLimiting) != 0 && userLevel == 2;
    d.chargeModeText = ChargeModeText(s);
    d.chargeModeLabel = "충전모드 : " + d.chargeModeText;

    d.temperature1Visible = bit(s.reg(reg::kUsedMaskEnvironment), 2);
    d.temperature2Visible = bit(s.reg(reg::kUsedMaskEnvironment), 3);
    d.setVoltageLabel = SetVoltageLabel(s.reg(reg::kOutputRefVoltage));

    const int contacts = s.reg(reg::kDryContacts);
    // The used flags are in bits 8-12 and the alarm flags in bits 0-4 of the same register: 0x0302
    // means contacts 0 and 1 are used and contact 1 is in alarm.
    for (int k = 0; k < 5; ++k) {
        d.dryContacts[k].used = bit(contacts, 8 + k);
        d.dryContacts[k].alarm = bit(contacts, k);
        d.dryContacts[k].name = s.dryContactRecords[k].Name();
    }

    d.ethernetPanelText = EthernetText(s.reg(reg::kEthernetStatus), s.reg(reg::kTcpPacketCounters));

    // The first value is in minutes and the second in hours, hence the factors 60 and 3600 for the
    // seconds in brackets: 10 minutes show as 600.
    const long long minutes = s.reg(reg::kDischargeTestTime);
    const long long hours = s.reg(reg::kBqlDiagnosisTime);
    d.dischargeCountLabel = "방전시험 " + decimal(minutes) + "분 (" + decimal(minutes * 60) +
                            "초) : " + decimal(s.reg(reg::kDischargeCount));
    d.acCountLabel = "AC 복전 후 " + decimal(hours) + "시간 (" + decimal(hours * 3600) +
                     ") : " + decimal(counter32(s, reg::kAcRestoreCountHigh));
    d.opCountLabel = "평상시 운용 " + decimal(hours) + "시간 (" + decimal(hours * 3600) +
                     ") : " + decimal(counter32(s, reg::kNormalCountHigh));
    d.dischargeCountVisible = s.reg(reg::kDischargeCounterShown) != 0;
    d.acCountVisible = s.reg(reg::kAcRestoreCounterShown) != 0;
    d.opCountVisible = s.reg(reg::kNormalCounterShown) != 0;

    d.alarmTestBannerVisible = s.reg(reg::kAlarmTestInUse) != 0;

    d.acVoltage = s.reg(reg::kAcVoltage);
    d.loadCurrent = s.reg(reg::kLoadCurrent);
    // Keeps the raw 16-bit pattern: -5 A is stored as 65531, so a reader has to apply the sign
    // itself, as FormatSigned does for the label.
    d.batteryCurrent = static_cast<std::uint16_t>(s.reg(reg::kBatteryCurrent));
    return d;
}

}  // namespace mvr::device
