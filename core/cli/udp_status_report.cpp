/*
 * Prints one UDP status page as plain lines or as a JSON object. The text form lists the link,
 * then the texts and lamps as the page holds them. The JSON form pairs texts, looked up by control
 * name, with values scaled from the page's status words and settings, and uses null where a value
 * does not apply. It ends with the page's own texts and lamps under their control names. Both
 * forms name lamps through lampName, so they use the same words.
 */
#include "core/cli/udp_status_report.h"

#include <utility>

#include "core/cli/json.h"
#include "core/cli/quantities.h"
#include "core/device/alarm_catalogue.h"

namespace mvr::cli {
namespace {

using device::AlarmCatalogue;

// The return after the switch covers a value outside the enumeration, which then reads as "off",
// like Silver.
const char* lampName(udp::Lamp l) {
    switch (l) {
        case udp::Lamp::Silver:
            return "off";
        case udp::Lamp::Red:
            return "alarm";
        case udp::Lamp::Lime:
            return "on";
    }
    return "off";
}

// The relay lamps of W26, bit by bit.
constexpr const char* kRelayKeys[] = {"acFail", "dcFail", "batteryFail", "moduleFail",
                                      "integratedAlarm"};
// The words the unit rows show for their fault flags.
constexpr std::pair<int, const char*> kUnitFlags[] = {{2, "AF"}, {4, "UV"}, {5, "OT"},
                                                      {6, "FF"}, {7, "OV"}, {0, "Etc"}};
// Battery capacities in Ah, indexed by W40: 0 is 40 Ah and 4 is 200 Ah. The range check where it
// is used has to follow the length of this array.
constexpr int kCapacities[] = {40, 65, 100, 150, 200};

// The value is a long long because the counters built from two words can reach 4294967295, more
// than a 32-bit int holds.
Json counted(const std::string& text, long long value) {
    return Json::object().set("text", text).set("value", value);
}

Json flag(const std::string& text, bool on) {
    return Json::object().set("text", text).set("value", on);
}

// Bits count from 0 at the low end, so bit(0x10, 4) is true.
bool bit(unsigned word, int n) { return (word >> n) & 1u; }

}  // namespace

std::string UdpStatusReportText(const udp::StatusPage& page) {
    std::string out = "link: " + page.linkText + "\n";
    for (const auto& [name, text] : page.texts) out += name + ": " + text + "\n";
    for (const auto& [name, lamp] : page.lamps) out += name + ": " + lampName(lamp) + "\n";
    return out;
}

std::string UdpStatusReportJson(const udp::StatusPage& page) {
    // w is indexed by status word number, so w[6] is W6; g holds the settings, which have numbers
    // of their own. The two are easy to mix up below, where one object can draw on both.
    const auto& w = page.words;
    const auto& g = page.settings;
    auto t = [&page](const char* name) { return page.text(name); };
    Json out = Json::object();
    out.set("schema", kUdpStatusSchema);
    out.set("clock", Json::object()
                         .set("date", t("edtDate"))
                         .set("time", t("edtTime"))
                         .set("iso", t("edtDate") + "T" + t("edtTime")));
    out.set("measurements",
            Json::object()
                .set("acVoltage", MeasurementJson(MeasurementKind::Volts, t("edtACV"), w[6]))
                .set("dcVoltage", MeasurementJson(MeasurementKind::TenthVolts, t("edtDCV"), w[7]))
                .set("loadCurrent", MeasurementJson(MeasurementKind::Amperes, t("edtLCA"), w[8]))
                .set("batteryCurrent",
                     MeasurementJson(MeasurementKind::SignedAmperes, t("edtBCA"), w[9]))
                .set("batteryTemperature1",
                     MeasurementJson(MeasurementKind::SensorCelsius, t("edtBT1"), w[10]))
                .set("batteryTemperature2",
                     MeasurementJson(MeasurementKind::SensorCelsius, t("edtBT2"), w[11])));

    // Only the high byte of W22 is used, in tenths: 0x1500 gives 0x15, which is 21, and so version
    // 2.1.
    out.set("firmware",
            Json::object().set("text", t("edtVer")).set("version", Json::fixed(w[22] >> 8, 1)));
    // The highest speed bit wins when several are set: with bits 1 and 2 both on the result is
    // 1000. With none set the speed is 0, which is written as null below.
    const int speed = bit(w[24], 2) ? 1000 : bit(w[24], 1) ? 100 : bit(w[24], 0) ? 10 : 0;
    Json ethernet = Json::object()
                        .set("text", page.linkText)
                        .set("linkUp", bit(w[24], 4))
                        .set("fullDuplex", bit(w[24], 3))
                        .set("speedMbps", speed ? Json(speed) : Json());
    // The two frame counters share W25, received in the high byte and sent in the low byte, so
    // 0x0307 is 3 received and 7 sent. Without bit 5 both keys are absent, not zero.
    if (bit(w[24], 5)) {
        ethernet.set("tcpFramesReceived", w[25] >> 8).set("tcpFramesSent", w[25] & 0xFF);
    }
    out.set("ethernet", std::move(ethernet));

    Json relays = Json::object();
    // The position in kRelayKeys is the bit number, so reordering the names would relabel the
    // relays. The loop count has to match the length of that array.
    for (int i = 0; i < 5; ++i) relays.set(kRelayKeys[i], bit(w[26], i));
    out.set("relays", std::move(relays));

    // The lamps walk the alarm catalogue: group n is status word W12 + n, its
    // enable word W17 + n, and lamp bit b is catalogue name b of the group.
    Json active = Json::array(), states = Json::object(), enabled = Json::object();
    for (const auto& a : AlarmCatalogue::all()) {
        const int group = AlarmCatalogue::index(a.group);
        const bool on = bit(w[static_cast<std::size_t>(17 + group)], a.bit);
        // An alarm counts only while its enable bit is set. A raised bit with its enable bit clear
        // reads false in alarmStates and is left out of alarms; alarmEnabled lets a reader tell
        // that from an alarm that is enabled but quiet.
        const bool alarm = on && bit(w[static_cast<std::size_t>(12 + group)], a.bit);
        if (alarm) active.push(std::string(a.name));
        states.set(AlarmKey(a.name), alarm);
        enabled.set(AlarmKey(a.name), on);
    }
    out.set("alarms", std::move(active));
    out.set("alarmStates", std::move(states));
    out.set("alarmEnabled", std::move(enabled));

    Json units = Json::array();
    for (int u = 0; u < 2; ++u) {
        const std::string n = std::to_string(u + 1);
        const bool present = bit(w[27], u);
        // Each unit has one flag word but a pair of measurement words: unit 1 uses W28 with W30
        // and W31, unit 2 uses W29 with W32 and W33.
        const int flags = w[static_cast<std::size_t>(28 + u)];
        const int volts = w[static_cast<std::size_t>(30 + 2 * u)];
        const int amps = w[static_cast<std::size_t>(31 + 2 * u)];
        Json f = Json::object();
        // An absent unit shows every named flag as false and null for its voltage and current,
        // while rawFlags still carries the word as received.
        for (const auto& [b, name] : kUnitFlags) f.set(name, present && bit(flags, b));
        units.push(
            Json::object()
                .set("unit", u + 1)
                .set("present", present)
                .set("dcVoltage", Quantity(t(("edtUV" + n).c_str()),
                                           present ? Json::fixed(volts, 1) : Json(), "V", volts))
                .set("dcCurrent", Quantity(t(("edtUC" + n).c_str()),
                                           present ? Json::fixed(amps, 1) : Json(), "A", amps))
                .set("alarm", t(("edtUA" + n).c_str()))
                .set("flags", std::move(f))
                .set("rawFlags", flags));
    }
    out.set("rectifiers", std::move(units));

    const int capacity = w[40] <= 4 ? kCapacities[w[40]] : 0;
    // W38 is a percentage of the capacity, and the division drops the fraction: 100 Ah at 15 gives
    // 15 A, 65 Ah at 15 gives 9 A. A W38 of 0 is written as null below, not as a limit of 0 A.
    const long long limit = static_cast<long long>(capacity) * w[38] / 100;
    // Values are converted to base units while the last argument keeps the number as stored. A
    // discharge test time of 30 minutes becomes 1800 s with 30 beside it, and a voltage of 540
    // becomes 54.0 V.
    out.set(
        "operation",
        Json::object()
            .set("chargeMode", Json::object().set("text", t("edtChMode")).set("raw", w[34]))
            .set("batteryTest", g[14] != 0)
            .set("setVoltage", Quantity(t("edtSetV"), Json::fixed(w[35], 1), "V", w[35]))
            .set("floatVoltage", Quantity(t("edtFLV"), Json::fixed(w[36], 1), "V", w[36]))
            .set("equalizeVoltage", Quantity(t("edtEQV"), Json::fixed(w[37], 1), "V", w[37]))
            .set("temperatureCompensation", flag(t("edtTemp"), w[39] != 0))
            .set("batteryCapacity",
                 Quantity(t("edtB_Capa"), capacity ? Json(capacity) : Json(), "Ah", w[40]))
            .set("chargeCurrentLimit",
                 Quantity(t("edtChLimit"), w[38] ? Json(limit) : Json(), "A", w[38]))
            .set("dischargeTestVoltage",
                 Quantity(t("edtDisVolt"), Json::fixed(g[15], 1), "V", g[15]))
            .set("dischargeTestTime",
                 Quantity(t("edtDisMin"), Json(static_cast<long long>(g[16]) * 60), "s", g[16]))
            // Tenths of a millivolt: 30 is 3.0 mV, 0.0030 V.
            .set("compensationSlope", Quantity(t("edtCompVolt"), Json::fixed(g[33], 4), "V", g[33]))
            .set("compensationCells", counted(t("edtCompCell"), g[34])));

    // The scales differ within this group: the DC voltage points are in tenths, so 1430 is 143.0
    // V, while the AC voltages, the temperatures and the over-current point are whole units.
    out.set(
        "alarmPoints",
        Json::object()
            .set("acHigh", Quantity(t("edtACH"), Json(w[41]), "V", w[41]))
            .set("acLow", Quantity(t("edtACL"), Json(w[42]), "V", w[42]))
            .set("dcHigh", Quantity(t("edtDCH"), Json::fixed(w[43], 1), "V", w[43]))
            .set("dcLow", Quantity(t("edtDCL"), Json::fixed(w[44], 1), "V", w[44]))
            .set("batteryHighTemperature1", Quantity(t("edtBOT1"), Json(w[45]), kCelsius, w[45]))
            .set("batteryHighTemperature2", Quantity(t("edtBOT2"), Json(w[46]), kCelsius, w[46]))
            .set("dcOverVoltage", Quantity(t("edtDCOVP"), Json::fixed(w[47], 1), "V", w[47]))
            .set("dcOverCurrent", Quantity(t("edtDCOC"), Json(w[48]), "A", w[48])));

    // Each counter spans two words, high word first: W49 of 1 and W50 of 2 give 65538. The cast
    // comes before the multiplication because a high word of 32768 or more would overflow a 32-bit
    // int. The diagnosis time is stored in hours, so 2 becomes 7200 s.
    out.set(
        "bql",
        Json::object()
            .set("disconnectOnAlarm", flag(t("edtBqlAction"), g[42] != 0))
            .set("diagnosisTime",
                 Quantity(t("edtBqlHour"), Json(static_cast<long long>(g[31]) * 3600), "s", g[31]))
            .set("acReturnCount",
                 counted(t("edtBqlAcCnt"), static_cast<long long>(w[49]) * 65536 + w[50]))
            .set("batteryCurrentCount",
                 counted(t("edtBqlBaCnt"), static_cast<long long>(w[51]) * 65536 + w[52])));

    out.set("watchdog", Json::object()
                            .set("tcpConnected", flag(t("edtTcpFlag"), w[53] != 0))
                            .set("tcpResetCount", counted(t("edtTcpComFailCnt"), w[54]))
                            .set("watchdogCount", counted(t("edtWatchdogCnt"), w[55])));

    // The addresses and device ID come from the page's own fields, whereas the MAC and the
    // Ethernet speed are looked up among the control texts.
    out.set("network", Json::object()
                           .set("mac", t("edtMAC"))
                           .set("ip", page.ipText)
                           .set("subnetMask", page.maskText)
                           .set("gateway", page.gatewayText)
                           .set("deviceId", page.deviceIdText)
                           .set("ethernetSpeed", t("edtEthSpeed")));
    Json ranges = Json::array(), defaults = Json::array();
    for (int i = 0; i < 5; ++i) {
        // The control name joins the range number and 1 for the start or 2 for the end, so range 3
        // reads edtACL_DIP31 and edtACL_DIP32. The temporary string behind c_str() lives until the
        // lookup has returned.
        const std::string n = std::to_string(i + 1);
        ranges.push(Json::object()
                        .set("start", page.aclStart[static_cast<std::size_t>(i)])
                        .set("end", page.aclEnd[static_cast<std::size_t>(i)]));
        defaults.push(Json::object()
                          .set("start", t(("edtACL_DIP" + n + "1").c_str()))
                          .set("end", t(("edtACL_DIP" + n + "2").c_str())));
    }
    out.set("acl", Json::object()
                       .set("enabled", t("edtACLEn"))
                       .set("inUse", page.aclUse != 0)
                       .set("ranges", std::move(ranges))
                       .set("defaultRanges", std::move(defaults)));

    // The page's own texts and lamps by control name, as the window shows them.
    Json texts = Json::object();
    for (const auto& [name, text] : page.texts) texts.set(name, text);
    Json lamps = Json::object();
    for (const auto& [name, lamp] : page.lamps) lamps.set(name, lampName(lamp));
    out.set("link", page.linkText);
    out.set("texts", std::move(texts));
    out.set("lamps", std::move(lamps));
    return out.dump();
}

}  // namespace mvr::cli
