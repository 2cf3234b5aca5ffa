#pragma once
// What the plant diagram, the dry-contact group and the status bar show after a
// status block has been decoded: every text and visibility, as plain data.  The
// widgets copy these into their controls and decide nothing themselves.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/device/device_snapshot.h"

namespace mvr::device {

struct DryContactLamp {
    bool used = false;   // label and one of the two lamps shown
    bool alarm = false;  // alarm lamp instead of the normal lamp
    std::string name;    // label caption, the name read from the controller

    bool normalLampVisible() const { return used && !alarm; }
    bool alarmLampVisible() const { return used && alarm; }
};

struct StatusDisplay {
    // Status-bar panel 0: " Date " date " Time " time.
    std::string dateTimePanelText;

    std::string acLabel;              // Label_AC3R
    std::string dcVoltageLabel;       // Lable_DCV
    std::string dcCurrentLabel;       // Lable_DCA
    std::string batteryCurrentLabel;  // Lable_Batt
    std::string temperature1Label;    // Label_BT
    std::string temperature2Label;    // Label_BT2
    bool temperature1Visible = false;
    bool temperature2Visible = false;
    std::string controllerTemperatureLabel;  // Label_RT (hidden)
    std::string daLabel;                     // Label_DA
    // Only the super user sees the DA value, and only while charge limiting runs.
    bool daVisible = false;
    std::string chargeModeText;   // "자동/FL모드"
    std::string chargeModeLabel;  // Label_ChMode
    std::string setVoltageLabel;  // Label_SetV

    std::array<DryContactLamp, 5> dryContacts;
    std::string ethernetPanelText;  // status-bar panel 3

    std::string dischargeCountLabel;  // Label_DchCnt
    std::string acCountLabel;         // Label_AcCnt
    std::string opCountLabel;         // Label_OpCnt
    bool dischargeCountVisible = false;
    bool acCountVisible = false;
    bool opCountVisible = false;

    bool alarmTestBannerVisible = false;  // Lab_Alarm_Test

    // The values the flow animation runs on.
    int acVoltage = 0;
    int loadCurrent = 0;
    std::uint16_t batteryCurrent = 0;
};

// From the snapshot after a status-block decode (its StatusTexts already rebuilt).
// userLevel: 0 user, 1 administrator, 2 super user.
StatusDisplay StatusBlockDisplay(const DeviceSnapshot& snapshot, int userLevel);

// Single texts, for callers that need one of them alone.
std::string ChargeModeText(const DeviceSnapshot& snapshot);
std::string TemperatureLabel(const std::string& prefix, std::uint16_t raw);
std::string SetVoltageLabel(std::uint16_t raw);
std::string EthernetText(std::uint16_t status, std::uint16_t counters);

}  // namespace mvr::device
