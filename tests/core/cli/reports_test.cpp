// The command line's JSON: exact numbers in base units beside the texts,
// booleans for alarms and lamps, meaningful keys for the UDP page.
#include <gtest/gtest.h>

#include <string>

#include "core/cli/json.h"
#include "core/cli/quantities.h"
#include "core/cli/status_report.h"
#include "core/cli/udp_status_report.h"
#include "core/device/device_snapshot.h"
#include "core/device/register_map.h"

namespace {

using namespace mvr::cli;
namespace reg = mvr::device::reg;

// Line breaks and indents read as one blank, so pieces can span lines.
bool has(const std::string& json, const std::string& piece) {
    std::string flat;
    // A line break and the indent after it become one blank, so the pieces searched for must have
    // a single blank there. Blanks elsewhere, including those inside texts, are kept.
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\n') {
            flat += json[i];
            continue;
        }
        while (i + 1 < json.size() && json[i + 1] == ' ') ++i;
        flat += ' ';
    }
    return flat.find(piece) != std::string::npos;
}

TEST(CliJson, FixedDecimalsAreExactAndStringsEscaped) {
    const struct {
        // The number times ten to the power of decimals. The sign must survive a whole part of
        // zero: -5 with one decimal is -0.5, though the integer division -5 / 10 gives 0. Trailing
        // zeros stay, so 30 with four decimals is 0.0030.
        long long scaled;
        int decimals;
        const char* text;
    } cases[] = {{540, 1, "54.0"},  {-55, 1, "-5.5"}, {5, 1, "0.5"},      {-5, 1, "-0.5"},
                 {30, 4, "0.0030"}, {0, 1, "0.0"},    {5412, 2, "54.12"}, {7, 0, "7"}};
    for (const auto& c : cases)
        EXPECT_EQ(Json::fixed(c.scaled, c.decimals).dump(-1), c.text) << c.scaled;
    Json o = Json::object().set("a", "x\"y\n\x01").set("b", nullptr).set("c", false);
    o.set("a", 1);  // replaced in place, order kept
    EXPECT_EQ(o.dump(-1), "{\"a\": 1, \"b\": null, \"c\": false}");
    EXPECT_EQ(Json("x\"y\n\x01").dump(-1), "\"x\\\"y\\n\\u0001\"");
}

TEST(CliJson, ValuesInBaseUnitsFromTheRegisters) {
    const struct {
        MeasurementKind kind;
        // The register as read, 16 bits wide. Signed kinds take it as two's complement: 0xFFFB is
        // 65531 - 65536 = -5, and 0xFF83 is -125.
        int raw;
        const char* value;
    } cases[] = {
        {MeasurementKind::Volts, 221, "221"},
        {MeasurementKind::TenthVolts, 540, "54.0"},
        {MeasurementKind::SignedAmperes, 0xFFFB, "-5"},  // discharging
        {MeasurementKind::Celsius, 0xFFF6, "-10"},
        {MeasurementKind::SensorCelsius, 25, "25"},
        {MeasurementKind::SensorCelsius, 125, "null"},     // sensor open, not 125 degrees
        {MeasurementKind::SensorCelsius, 0xFF83, "null"},  // -125
        {MeasurementKind::SensorCelsius, 124, "124"},
    };
    // For the sensor kind 125 and -125 mark an open sensor instead of a temperature, while 124,
    // right beside the limit, is still a number.
    for (const auto& c : cases)
        EXPECT_EQ(MeasurementValue(c.kind, c.raw).dump(-1), c.value) << c.raw;
    // An open sensor loses its value but keeps its text and raw number, and gains a flag that
    // tells this null from other ones.
    EXPECT_EQ(MeasurementJson(MeasurementKind::SensorCelsius, "+125 C", 125).dump(-1),
              "{\"text\": \"+125 C\", \"value\": null, \"unit\": \"°C\", \"raw\": 125, "
              "\"sensorOpen\": true}");
}

TEST(CliJson, AlarmKeysFromTheCatalogueNames) {
    // Keys are derived from the alarm names: the first word in small letters, later words
    // capitalised, blanks and "#" dropped. Rewording a catalogue name therefore changes the key
    // that scripts read.
    EXPECT_EQ(AlarmKey("AC VOLT HIGH"), "acVoltHigh");
    EXPECT_EQ(AlarmKey("RECT #1 FAIL"), "rect1Fail");
    EXPECT_EQ(AlarmKey("LOAD NFB2 OFF"), "loadNfb2Off");
    EXPECT_EQ(AlarmKey("BATT TEMP1 SENSOR"), "battTemp1Sensor");
}

TEST(CliStatusJson, SchemaValuesAndAlarmBooleans) {
    mvr::device::DeviceSnapshot s;
    s.registerImage.set(reg::kDcVoltage, 535);
    s.registerImage.set(reg::kBatteryCurrent, 0xFFFB);
    s.registerImage.set(reg::kBatteryTemp1, 125);
    // Taken as tenths this would be 541.2, which is above 100.0, so it is read as hundredths and
    // reported as 54.12.
    s.registerImage.set(reg::kOutputRefVoltage, 5412);   // hundredths above 100.0
    s.registerImage.set(reg::kAlarmWordAc + 1, 0x0002);  // DC VOLT LOW
    // Bit 0 stands for unit 1, whose record is at index 0. Unit 2 has a voltage in its record but
    // no bit here.
    s.registerImage.set(reg::kUsedMaskRectifier, 0x0001);
    s.rectifierRecords[0].DcVoltage = 541;
    s.rectifierRecords[0].DcCurrent = 0;
    s.rectifierRecords[0].Flags = 0x0004;  // AF
    s.rectifierRecords[1].DcVoltage = 541;
    // The texts are made from the register image, so this must come after the register writes;
    // otherwise the texts and the numbers in the report would disagree.
    s.statusTexts = mvr::device::BuildStatusTexts(s.registerImage);
    const std::string j = StatusReportJson(s);
    EXPECT_TRUE(has(j, "\"schema\": \"mvr2700-status/1\"")) << j;
    EXPECT_TRUE(has(j,
                    "\"dcVoltage\": {\"text\": \"53.5 V\", \"value\": 53.5, \"unit\": \"V\", "
                    "\"raw\": 535}"))
        << j;
    // The raw number stays unsigned, 65531, beside the signed value -5, so both readings of the
    // register are in the output.
    EXPECT_TRUE(has(j,
                    "\"batteryCurrent\": {\"text\": \"-5 A\", \"value\": -5, \"unit\": \"A\", "
                    "\"raw\": 65531}"))
        << j;
    EXPECT_TRUE(has(j,
                    "\"batteryTemperature1\": {\"text\": \"+125 C\", \"value\": null, "
                    "\"unit\": \"°C\", \"raw\": 125, \"sensorOpen\": true}"))
        << j;
    EXPECT_TRUE(has(j, "\"value\": 54.12, \"unit\": \"V\", \"raw\": 5412}")) << j;
    EXPECT_TRUE(has(j, "\"alarms\": [\"DC VOLT LOW\"]")) << j;
    EXPECT_TRUE(has(j, "\"dcVoltHigh\": false, \"dcVoltLow\": true, \"dcOverCurrent\": false"))
        << j;
    // Unit 1 in use with an AC-fail flag; unit 2 not in use: no value, though its record has one.
    EXPECT_TRUE(has(j,
                    "\"dcVoltage\": {\"text\": \"54.1V\", \"value\": 54.1, \"unit\": \"V\", "
                    "\"raw\": 541}"))
        << j;
    EXPECT_TRUE(has(j, "\"flags\": {\"SB\": false, \"AF\": true,")) << j;
    EXPECT_TRUE(has(j,
                    "\"dcVoltage\": {\"text\": \"---\", \"value\": null, \"unit\": \"V\", "
                    "\"raw\": 541}"))
        << j;
}

TEST(CliUdpStatusJson, MeaningfulKeysLampsAsBooleansTextsKept) {
    mvr::udp::StatusPage page;
    auto& w = page.words;
    w[7] = 541;
    w[9] = 0xFFFB;
    w[10] = 125;
    // Each alarm has a bit in an active word and one in an enable word, and is reported when both
    // are set. Word 13 has its bit set without an enable bit, so dcVoltHigh stays false.
    w[12] = 0x0001;  // AC VOLT HIGH active ...
    w[17] = 0x0001;  // ... and enabled
    w[13] = 0x0001;  // DC VOLT HIGH active but not enabled: no alarm
    w[26] = 0x0002;  // DC fail relay
    w[27] = 0x0002;  // unit 2 present only
    // Bit 1 is unit 2, and word 32 is its voltage. Unit 1 is therefore reported as not present
    // with a null value, unit 2 as 54.0.
    w[32] = 540;
    w[38] = 10;
    w[40] = 3;  // 150 Ah
    // The two settings use different units and both are reported in seconds: 3 minutes give 180
    // and 7 hours give 25200.
    page.settings[16] = 3;
    page.settings[31] = 7;
    page.texts["edtDCV"] = "54.1 V";
    page.texts["edtBT1"] = "Open";
    page.texts["edtChLimit"] = "15 A";
    page.lamps["spACH"] = mvr::udp::Lamp::Red;
    const std::string j = UdpStatusReportJson(page);
    EXPECT_TRUE(has(j, "\"schema\": \"mvr2700-udp-status/1\"")) << j;
    EXPECT_TRUE(has(j,
                    "\"dcVoltage\": {\"text\": \"54.1 V\", \"value\": 54.1, \"unit\": \"V\", "
                    "\"raw\": 541}"))
        << j;
    // No text was set for this field, yet its value is there: numbers come from the words and do
    // not depend on the page's texts.
    EXPECT_TRUE(has(j, "\"batteryCurrent\": {\"text\": \"\", \"value\": -5,")) << j;
    EXPECT_TRUE(has(j, "\"batteryTemperature1\": {\"text\": \"Open\", \"value\": null,")) << j;
    EXPECT_TRUE(has(j, "\"alarmStates\": {\"acVoltHigh\": true, \"acVoltLow\": false")) << j;
    EXPECT_TRUE(has(j, "\"dcVoltHigh\": false")) << j;
    EXPECT_TRUE(has(j, "\"alarms\": [\"AC VOLT HIGH\"]")) << j;
    EXPECT_TRUE(has(j, "\"relays\": {\"acFail\": false, \"dcFail\": true,")) << j;
    EXPECT_TRUE(has(j, "\"present\": false, \"dcVoltage\": {\"text\": \"\", \"value\": null")) << j;
    EXPECT_TRUE(has(j, "\"present\": true, \"dcVoltage\": {\"text\": \"\", \"value\": 54.0")) << j;
    // Raw and value differ here: raw 10 stands beside 15 A, which is 10 percent of the 150 Ah
    // chosen by word 40.
    EXPECT_TRUE(has(j,
                    "\"chargeCurrentLimit\": {\"text\": \"15 A\", \"value\": 15, \"unit\": "
                    "\"A\", \"raw\": 10}"))
        << j;
    EXPECT_TRUE(has(j, "\"dischargeTestTime\": {\"text\": \"\", \"value\": 180, \"unit\": \"s\""))
        << j;
    EXPECT_TRUE(has(j, "\"diagnosisTime\": {\"text\": \"\", \"value\": 25200, \"unit\": \"s\""))
        << j;
    // The texts come out sorted by key and not in the order they were set, where edtDCV was first.
    EXPECT_TRUE(has(j, "\"texts\": {\"edtBT1\": \"Open\", \"edtChLimit\": \"15 A\"")) << j;
    // A lamp is reported by its meaning and not its colour: Red becomes "alarm".
    EXPECT_TRUE(has(j, "\"lamps\": {\"spACH\": \"alarm\"}")) << j;
}

}  // namespace
