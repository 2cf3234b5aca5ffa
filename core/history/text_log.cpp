/*
 * Builds the text log in memory: a fixed legend, then one line for each sample taken from the
 * device's status texts. SampleOf copies the texts, FormatLogLine joins them into a line, and
 * TextLog collects the lines until append() reports that the limit is passed. JoinCrLf turns the
 * collected lines into the file's content; writing it out is left to the caller.
 */
#include "core/history/text_log.h"

#include <cstdio>

#include "core/device/device_snapshot.h"

namespace mvr::history {

namespace {

std::string Rule(const char* name) { return std::string(21, '-') + name + std::string(78, '-'); }

// Neighbouring literals without a comma between them join into one entry, so the column names form
// a single line. With these 13 lines in place, 987 samples fill the log to 1000 and the next one
// makes append() return true.
std::vector<std::string> BuildLegend() {
    return {
        Rule("Alarm1"),
        "Alarm1 //0x0001 : AC_OV,    0x0002 : AC_UV,   0x0004 : AC_NFB_OFF ",
        Rule("Alarm2"),
        "Alarm2 //0x0001 : DC_OV,    0x0002 : DC_UV,   0x0004 : DC_OC,   0x0008 : DC_OVP ",
        "           //0x0010 : LOAD_NFB1_OFF, 0x0020 : LOAD_NFB2_OFF ",
        Rule("Alarm3"),
        "Alarm3 //0x0001 : BATT_LOW_VOLT, 0x0002 : BLVD_OPEN, 0x0004 : BATT_NFB_OFF, 0x0008 : "
        "BATT_QUALITY_LOW ",
        Rule("Alarm4"),
        "Alarm4 //0x0001 : BATT1_OT, 0x0002 : BATT2_OT,  0x0004 : BATT1_SENSOR, 0x0008 : "
        "BATT2_SENSOR ",
        Rule("Alarm5"),
        "Alarm5 //0x0001 : RECT1_F,  0x0002 : RECT2_F ",
        std::string(106, '-'),
        "    Date/Time; "
        " ACV; "
        " DC Volt; "
        " Batt Volt; "
        " DC Amp; "
        " Batt Amp; "
        " BTemp1; "
        " BTemp2; "
        " RTemp; "
        " Alarm1; "
        " Alarm2; "
        " Alarm3; "
        " Alarm4; "
        " Alarm5; ",
    };
}

}  // namespace

const std::vector<std::string>& LogLegend() {
    static const std::vector<std::string> kLegend = BuildLegend();
    return kLegend;
}

TextLogSample SampleOf(const device::StatusTexts& texts) {
    TextLogSample s;
    s.dateText = texts.ControllerDateText;
    s.timeText = texts.ControllerTimeText;
    // Bounded by both arrays; a value without a source text stays empty.
    for (std::size_t i = 0; i < s.values.size() && i < texts.LogValueTexts.size(); ++i) {
        s.values[i] = texts.LogValueTexts[i];
    }
    return s;
}

std::string FormatLogLine(const TextLogSample& sample) {
    std::string line = "[" + sample.dateText + "  " + sample.timeText + "] ; ";
    // Empty values still get their separator, which keeps the later ones under their legend
    // columns.
    for (const auto& v : sample.values) {
        line += v;
        line += " ; ";
    }
    return line;
}

std::string TextLogFileStem(int year, int month, int day, int hour, int minute, int second) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "MVR-2700_%04d%02d%02d%02d%02d%02d", year, month, day, hour,
                  minute, second);
    return buf;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& l : lines) size += l.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

void TextLog::addLegend() {
    const auto& legend = LogLegend();
    lines_.insert(lines_.end(), legend.begin(), legend.end());
}

bool TextLog::append(std::string line) {
    // The line is stored before the test, so it is part of what the caller writes out even when
    // the result is true.
    lines_.push_back(std::move(line));
    return lines_.size() > kTextLogMaxLines;
}

void TextLog::restart() {
    lines_.clear();
    addLegend();
}

}  // namespace mvr::history
