/*
 * Renders one device snapshot as one line of a sample stream, in a format the caller picks by
 * name. The CSV header and row both walk Measurements(), which keeps each value under its own
 * column, with the time first and the alarms last. The text form passes the controller's own texts
 * to the history log formatter, while CSV and JSON take their values from the raw registers. No
 * state is kept between calls, so it is up to the caller to print the header once, ahead of the
 * rows.
 */
#include "core/cli/sample_format.h"

#include "core/cli/json.h"
#include "core/cli/quantities.h"
#include "core/cli/status_report.h"
#include "core/history/text_log.h"

namespace mvr::cli {
namespace {

std::string isoTime(const device::DeviceSnapshot& s) {
    return s.statusTexts.ControllerDateText + "T" + s.statusTexts.ControllerTimeText;
}

std::string alarmList(const device::DeviceSnapshot& s) {
    std::string out;
    // The separator has no comma, so two names such as "DC VOLT LOW; BLVD OPEN" stay one unquoted
    // CSV field.
    for (const auto& a : ActiveAlarmNames(s)) out += (out.empty() ? "" : "; ") + a;
    return out;
}

// RFC 4180: quoted when it holds a comma, a quote or a line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::optional<SampleFormat> ParseSampleFormat(std::string_view name) {
    if (name == "text") return SampleFormat::Text;
    if (name == "csv") return SampleFormat::Csv;
    if (name == "json") return SampleFormat::Json;
    return std::nullopt;
}

std::string SampleHeader(SampleFormat format) {
    if (format != SampleFormat::Csv) return {};
    std::string out = "time";
    for (const auto& m : Measurements()) out += std::string(",") + m.key;
    return out + ",alarms\n";
}

std::string SampleLine(SampleFormat format, const device::DeviceSnapshot& s) {
    const auto& t = s.statusTexts;
    switch (format) {
        case SampleFormat::Text:
            return history::FormatLogLine(
                       {t.ControllerDateText, t.ControllerTimeText, t.LogValueTexts}) +
                   "\n";
        case SampleFormat::Csv: {
            std::string out = isoTime(s);
            for (const auto& m : Measurements()) {
                const Json v = MeasurementValue(m.kind, s.reg(m.reg));
                // A measurement without a value dumps as null and becomes an empty field, so the
                // later columns do not shift.
                const std::string text = v.dump(-1);
                out += "," + (text == "null" ? std::string() : text);
            }
            return out + "," + csvField(alarmList(s)) + "\n";
        }
        case SampleFormat::Json: {
            Json line = Json::object();
            line.set("schema", kSampleSchema).set("time", isoTime(s));
            for (const auto& m : Measurements())
                line.set(m.key, MeasurementValue(m.kind, s.reg(m.reg)));
            Json alarms = Json::array();
            for (const auto& a : ActiveAlarmNames(s)) alarms.push(a);
            line.set("alarms", std::move(alarms));
            return line.dump(-1) + "\n";
        }
    }
    return {};
}

}  // namespace mvr::cli
