/*
 * Checks how raw controller registers become the texts and visibility flags of the status screen.
 * Most tests build a snapshot from a few registers, pass it with a user level to
 * StatusBlockDisplay and compare the fields that come back. The temperature, output reference and
 * Ethernet formatters are also called directly, so their edge values need no snapshot.
 */
#include "core/device/display/status_display.h"

#include <gtest/gtest.h>

#include "tests/core/display/snapshot_fixture.h"

namespace mvr::device {
namespace {

using test::SnapshotWith;

TEST(StatusDisplay, TemperatureShowsOpenForAnOpenSensorEitherSign) {
    struct Case {
        std::uint16_t raw;
        const char* label;
    };
    // The word is read as signed 16 bits, and a magnitude of exactly 125 means an open sensor:
    // 0xFF83 is -125, so it shows Open just as 125 does. Neighbours such as 124 and 1125 stay
    // numbers, and zero carries a plus sign.
    const Case cases[] = {
        {125, "온도1 : Open"},     {0xFF83, "온도1 : Open"}, {124, "온도1 : +124 C"},
        {1125, "온도1 : +1125 C"}, {0xFFFB, "온도1 : -5 C"}, {0, "온도1 : +0 C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TemperatureLabel("온도1 : ", c.raw), c.label) << c.raw;
    }
    const auto d = StatusBlockDisplay(SnapshotWith({{0x0E, 125}, {0x0F, 0xFF83}, {0x10, 125}}), 0);
    EXPECT_EQ(d.temperature1Label, "온도1 : Open");
    EXPECT_EQ(d.temperature2Label, "온도2 : Open");
    // Only the diagram says "Open"; the controller's own temperature is a number.
    EXPECT_EQ(d.controllerTemperatureLabel, "제어내부 온도: +125 C");
}

TEST(StatusDisplay, ChargeModeFirstMatchWinsAndDecidesTheDaLabel) {
    struct Case {
        int limiting, dischargeTest, mode, level;
        const char* text;
        bool daVisible;
    };
    // Current limiting beats the discharge test, which beats the mode, so the first row sets all
    // three and still shows the limiting text. A mode without a text, such as 5, leaves the bare
    // prefix. DA needs both limiting and level 2: row two has only the first, row four only the
    // second.
    const Case cases[] = {
        {1, 1, 1, 2, "충전전류제한", true},
        {1, 0, 3, 1, "충전전류제한", false},  // the DA value is the super user's alone
        {0, 1, 2, 2, "축전지 방전시험", false},
        {0, 0, 1, 2, "자동/FL모드", false},
        {0, 0, 2, 0, "자동/EQ모드", false},
        {0, 0, 3, 0, "수동/FL모드", false},
        {0, 0, 4, 0, "수동/EQ모드", false},
        {0, 0, 6, 0, "BQL 모드", false},
        {0, 0, 5, 0, "", false},
    };
    for (const Case& c : cases) {
        const auto d = StatusBlockDisplay(
            SnapshotWith({{0x25, c.limiting}, {0x48, c.dischargeTest}, {0x30, c.mode}}), c.level);
        // The std::string is needed because two char pointers cannot be added.
        EXPECT_EQ(d.chargeModeLabel, std::string("충전모드 : ") + c.text) << c.mode;
        EXPECT_EQ(d.daVisible, c.daVisible) << c.limiting << c.level;
    }
}

// The scale depends on the size of the value: up to 1000 it counts tenths of a volt, above that
// hundredths. Hence 535 and 5350 both show 53.5 V, and the text drops from 100.0 to 10.01 between
// 1000 and 1001.
TEST(StatusDisplay, OutputReferenceSwitchesToHundredthsAbove1000) {
    EXPECT_EQ(SetVoltageLabel(1000), "Output Ref. : 100.0 V");
    EXPECT_EQ(SetVoltageLabel(1001), "Output Ref. : 10.01 V");
    EXPECT_EQ(SetVoltageLabel(5350), "Output Ref. : 53.50 V");
    EXPECT_EQ(SetVoltageLabel(535), "Output Ref. : 53.5 V");
}

TEST(StatusDisplay, EthernetText) {
    struct Case {
        std::uint16_t status, counters;
        const char* text;
    };
    // Bit 0x10 decides the link state: 0x2F has other bits set but not this one, so it reads Link
    // Down. The counters split into bytes, 0x0C05 giving RX 12 and TX 5, and show for 0x3A but not
    // for 0x1F, which lacks bit 0x20.
    const Case cases[] = {
        {0x3A, 0x0C05, " Link Up : Full-Duplex 100M, TCP (RX:12,TX:5)"},
        {0x1F, 0x0C05, " Link Up : Full-Duplex 1G"},
        {0x11, 0, " Link Up : Half-Duplex 10M"},
        {0x10, 0, " Link Up : Half-Duplex "},
        {0x2F, 0x0C05, " Link Down"},
        {0x00, 0, " Link Down"},
    };
    for (const Case& c : cases) EXPECT_EQ(EthernetText(c.status, c.counters), c.text) << c.status;
}

TEST(StatusDisplay, DryContactRowsFollowTheUsedAndAlarmBits) {
    // Used: 1, 3, 5.  In alarm: 1, 2 (2 is not used), 5.
    auto s = SnapshotWith({{0x27, 0x1513}});
    // Index 0 is contact 1. The dot in this name is shown as a space.
    test::SetContactName(s, 0, "RECT.FAIL");
    test::SetContactName(s, 2, "DOOR");
    const auto d = StatusBlockDisplay(s, 0);
    struct Row {
        bool label, normal, alarm;
    };
    const Row rows[] = {{true, false, true},
                        {false, false, false},
                        {true, true, false},
                        {false, false, false},
                        {true, false, true}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(d.dryContacts[k].used, rows[k].label) << k;
        EXPECT_EQ(d.dryContacts[k].normalLampVisible(), rows[k].normal) << k;
        EXPECT_EQ(d.dryContacts[k].alarmLampVisible(), rows[k].alarm) << k;
    }
    EXPECT_EQ(d.dryContacts[0].name, "RECT FAIL");
    EXPECT_EQ(d.dryContacts[2].name, "DOOR");
}

TEST(StatusDisplay, LabelsCountersBannerAndVisibilities) {
    const auto d = StatusBlockDisplay(
        SnapshotWith({{0x01, 2025}, {0x02, 8},   {0x03, 7},   {0x04, 9},      {0x05, 5},
                      {0x06, 3},    {0x07, 220}, {0x0A, 535}, {0x0C, 12},     {0x0D, 0xFFF6},
                      {0x21, 0x04}, {0x24, 77},  {0x4A, 30},  {0x5F, 12},     {0x61, 5},
                      {0x60, 1},    {0x64, 1},   {0x6C, 1},   {0x6D, 0x1170}, {0x6E, 0},
                      {0x6F, 9},    {0x66, 1}}),
        0);
    EXPECT_EQ(d.dateTimePanelText, " Date 2025-08-07 Time 09:05:03");
    EXPECT_EQ(d.acLabel, "AC전압 : 220 V");
    EXPECT_EQ(d.dcVoltageLabel, "DC전압 : 53.5 V");
    EXPECT_EQ(d.dcCurrentLabel, "DC전류 : 12 A");
    EXPECT_EQ(d.batteryCurrentLabel, "전류 : -10 A");
    EXPECT_EQ(d.daLabel, "DA : 77");
    EXPECT_TRUE(d.temperature1Visible);
    EXPECT_FALSE(d.temperature2Visible);
    EXPECT_EQ(d.dischargeCountLabel, "방전시험 30분 (1800초) : 5");
    // The count spans two registers, high word first: 1 * 65536 + 0x1170 (4464) = 70000.
    EXPECT_EQ(d.acCountLabel, "AC 복전 후 12시간 (43200) : 70000");
    EXPECT_EQ(d.opCountLabel, "평상시 운용 12시간 (43200) : 9");
    EXPECT_TRUE(d.dischargeCountVisible);
    EXPECT_FALSE(d.acCountVisible);
    EXPECT_TRUE(d.opCountVisible);
    EXPECT_TRUE(d.alarmTestBannerVisible);
    // The numeric field keeps the raw unsigned word; only the label turns 0xFFF6 into -10.
    EXPECT_EQ(d.batteryCurrent, 0xFFF6);
}

}  // namespace
}  // namespace mvr::device
