// What scripts read from the command line: watch formats, plain CSV, progress
// lines, and the options that choose them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cli/options.h"
#include "core/cli/plain_csv.h"
#include "core/cli/progress.h"
#include "core/cli/sample_format.h"
#include "core/device/device_snapshot.h"
#include "core/device/register_map.h"
#include "core/history/text_log.h"

namespace {

using namespace mvr::cli;
namespace reg = mvr::device::reg;

TEST(CliScriptingOptions, FormatPlainAndQuiet) {
    const std::vector<std::string> tcp = {"--tcp", "10.0.0.5"};
    // Puts the TCP target in front of each case, so an error can only come from the arguments
    // under test and not from a missing link.
    auto parse = [&](std::vector<std::string> rest) {
        std::vector<std::string> args = tcp;
        args.insert(args.end(), rest.begin(), rest.end());
        return ParseOptions(args);
    };
    EXPECT_EQ(parse({"watch", "--format", "csv"}).format, SampleFormat::Csv);
    EXPECT_EQ(parse({"watch", "--format", "json"}).format, SampleFormat::Json);
    EXPECT_EQ(parse({"watch"}).format, SampleFormat::Text);
    EXPECT_TRUE(parse({"log", "data", "--out", "d.csv", "--plain"}).plain);
    EXPECT_TRUE(parse({"--quiet", "log", "data", "--out", "d.xlsx"}).quiet);
    const struct {
        std::vector<std::string> args;
        const char* error;
    } errors[] = {
        {{"watch", "--format", "xml"}, "--format needs text, csv or json"},
        {{"watch", "--format"}, "--format needs text, csv or json"},
        {{"status", "--format", "csv"}, "--format is for watch"},
        {{"log", "data", "--out", "d.xlsx", "--plain"}, "--plain is for log ... --out FILE.csv"},
        {{"status", "--plain"}, "--plain is for log ... --out FILE.csv"},
    };
    for (const auto& e : errors) {
        // The whole message is compared here, not a piece of it, so rewording an error means
        // changing this table.
        const Options o = parse(e.args);
        EXPECT_EQ(o.command, Command::None) << e.error;
        EXPECT_EQ(o.error, e.error);
    }
    // A UDP log accepts --plain as well, provided that it is written to a .csv file.
    const Options udp =
        ParseOptions({"--udp", "10.0.0.5", "udp", "log", "--out", "u.csv", "--plain"});
    EXPECT_EQ(udp.command, Command::UdpLog);
    EXPECT_TRUE(udp.plain);
}

mvr::device::DeviceSnapshot sampleSnapshot() {
    mvr::device::DeviceSnapshot s;
    const std::pair<int, int> regs[] = {
        {reg::kYear, 2025},
        {reg::kMonth, 8},
        {reg::kDay, 7},
        {reg::kHour, 9},
        {reg::kMinute, 5},
        {reg::kSecond, 3},
        {reg::kAcVoltage, 221},
        {reg::kDcVoltage, 535},
        {reg::kBatteryVoltage, 536},
        {reg::kLoadCurrent, 38},
        {reg::kBatteryCurrent, 0xFFFB},
        {reg::kBatteryTemp1, 125},
        {reg::kBatteryTemp2, 26},
        {reg::kControllerTemp, 34},
        {reg::kAlarmWordAc, 0x0003},  // AC VOLT HIGH, AC VOLT LOW
    };
    for (const auto& [r, v] : regs) s.registerImage.set(r, v);
    // Must follow the register writes, because the texts are built from the registers and the Text
    // format prints them.
    s.statusTexts = mvr::device::BuildStatusTexts(s.registerImage);
    return s;
}

TEST(CliSampleFormat, TextCsvAndJsonLines) {
    const auto s = sampleSnapshot();
    EXPECT_EQ(SampleHeader(SampleFormat::Text), "");
    EXPECT_EQ(SampleHeader(SampleFormat::Json), "");
    EXPECT_EQ(SampleHeader(SampleFormat::Csv),
              "time,acVoltage,dcVoltage,batteryVoltage,loadCurrent,batteryCurrent,"
              "batteryTemperature1,batteryTemperature2,controllerTemperature,alarms\n");
    // The open sensor is an empty field, the alarm list one quoted-free field.
    EXPECT_EQ(SampleLine(SampleFormat::Csv, s),
              "2025-08-07T09:05:03,221,53.5,53.6,38,-5,,26,34,AC VOLT HIGH; AC VOLT LOW\n");
    // The open sensor is null here, where CSV leaves the field empty. Each sample is one complete
    // object on its own line, so a reader can parse line by line.
    EXPECT_EQ(SampleLine(SampleFormat::Json, s),
              "{\"schema\": \"mvr2700-sample/1\", \"time\": \"2025-08-07T09:05:03\", "
              "\"acVoltage\": 221, \"dcVoltage\": 53.5, \"batteryVoltage\": 53.6, "
              "\"loadCurrent\": 38, \"batteryCurrent\": -5, \"batteryTemperature1\": null, "
              "\"batteryTemperature2\": 26, \"controllerTemperature\": 34, "
              "\"alarms\": [\"AC VOLT HIGH\", \"AC VOLT LOW\"]}\n");
    const auto& t = s.statusTexts;
    // A text sample must equal the line the text log writes, plus a line break, so the expected
    // value comes from the log's own formatter.
    EXPECT_EQ(
        SampleLine(SampleFormat::Text, s),
        mvr::history::FormatLogLine({t.ControllerDateText, t.ControllerTimeText, t.LogValueTexts}) +
            "\n");
}

TEST(CliPlainCsv, NumbersWithoutUnitsOthersAsText) {
    const struct {
        const char* cell;
        const char* plain;  // nullptr: not a number
    } cases[] = {
        {"095 V", "95"},    {"53.8 V", "53.8"}, {"-5 A", "-5"},          {"+27 C", "27"},
        {"001", "1"},       {"0", "0"},         {"-0 A", "0"},           {"-0.5 A", "-0.5"},
        {"000.50", "0.50"}, {"3 분", "3"},      {"2025-08-07", nullptr}, {"09:05:03", nullptr},
        {"1F", nullptr},    {"54.0V", nullptr}, {"0x001F", nullptr},     {"AC NFB OFF", nullptr},
        {"", nullptr},      {"5 ", nullptr},    {"1.", nullptr},         {"5 A B", nullptr},
    };
    for (const auto& c : cases) {
        // A number is an optional sign, digits and an optional fraction, followed by nothing or by
        // one blank and one unit. Leading zeros go but one stays before a point, so 000.50 becomes
        // 0.50. The minus goes from a plain zero but stays in -0.5. Dates, hexadecimal values, a
        // unit without a blank and a trailing blank are refused.
        const auto got = PlainNumber(c.cell);
        if (c.plain) {
            ASSERT_TRUE(got.has_value()) << c.cell;
            EXPECT_EQ(*got, c.plain) << c.cell;
        } else {
            EXPECT_FALSE(got.has_value()) << c.cell << " -> " << got.value_or("");
        }
    }

    mvr::history::HistoryTable table;
    table.title = "MVR-2700 Alarm Log Data";
    // The sixth heading is empty and the rows have five cells, so the output has no sixth column.
    table.headings = {"Ord", "DATE", "AC(V)", "BT1(C)", "Alarm", ""};
    table.rows = {{"001", "2025-08-07", "095 V", "+27 C", "AC VOLT LOW"},
                  {"002", "2025-08-07", "221 V", "---", "BATT TEMP1 SENSOR"},
                  {"003", "2025-08-07", "220 V", "-3 C", "5 A"}};
    // "5 A" among alarm names keeps its column text; "---" is an empty number.
    EXPECT_EQ(PlainCsv(table),
              "Ord,DATE,AC(V),BT1(C),Alarm\r\n"
              "1,2025-08-07,95,27,AC VOLT LOW\r\n"
              "2,2025-08-07,221,,BATT TEMP1 SENSOR\r\n"
              "3,2025-08-07,220,-3,5 A\r\n");
}

TEST(CliProgress, PlainLinesEveryFewSecondsWhenNotATerminal) {
    ProgressLine p("log", false, 5000);
    EXPECT_EQ(p.update(0, 0, 0), "");  // count not known yet
    // The first line with a known total comes at once. After that a line needs 5000 since the last
    // one: 4000 is too early, 5100 is just enough.
    EXPECT_EQ(p.update(0, 200, 100), "log: 0/200 (0%)\n");
    EXPECT_EQ(p.update(40, 200, 4000), "");
    EXPECT_EQ(p.update(90, 200, 5100), "log: 90/200 (45%)\n");
    // The interval has passed but the count is still 90, so the line says that it is waiting
    // instead of repeating the percentage.
    EXPECT_EQ(p.update(90, 200, 10200), "log: 90/200, waiting for the controller\n");
    EXPECT_EQ(p.update(90, 200, 12000), "");
    EXPECT_EQ(p.update(200, 200, 12100), "log: 200/200 (100%)\n");  // the end at once
    // The end was already reported, so nothing more is printed however much time passes.
    EXPECT_EQ(p.update(200, 200, 30000), "");
}

TEST(CliProgress, BarInPlaceOnATerminal) {
    ProgressLine p("firmware", true);
    // The bar is 40 places wide, so 25 of 100 fills 10 of them. The carriage return makes each
    // update overwrite the one before.
    EXPECT_EQ(p.update(25, 100, 0), "\rfirmware [##########                              ] 25/100");
    // The same count gives an empty string, so the terminal is not redrawn for nothing.
    EXPECT_EQ(p.update(25, 100, 10), "");
    // The line break comes with the finished bar, so that later output starts on a fresh line.
    EXPECT_EQ(p.update(100, 100, 20),
              "\rfirmware [########################################] 100/100\n");
}

}  // namespace
