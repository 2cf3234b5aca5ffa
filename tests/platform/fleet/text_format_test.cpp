// The probe page kept family by family: whatever changes between probes of a
// target, the page is the client library's serialization of that probe's
// families, byte for byte.
#include "platform/fleet/text_format.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mvr::fleet;

namespace {

// A reading with an absent value among the present ones: the second battery temperature is empty.
// Contacts and rectifiers hold labels as well as values, so the steps below can change either.
PlantReading plant() {
    PlantReading r;
    r.acInputVoltage = 230;
    r.dcOutputVoltage = 53.5;
    r.batteryCurrent = -12;
    r.batteryTemperature = {25.0, std::nullopt};
    r.chargeMode = 1;
    r.alarmWords = {0x0001, 0, 0x0004, 0, 0};
    r.alarmUsed = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    r.dryContacts = {{1, "AC FAIL", true, false}, {2, "DOOR", true, true}};
    RectifierReading u;
    u.unit = 1;
    u.inUse = true;
    u.voltage = 53.4;
    u.current = 20.5;
    u.faults = {{"AF", false}, {"OV", false}};
    u.id = "17";
    r.rectifiers = {u};
    r.info = {{"firmware", "2.4"}, {"serial", "01000123"}};
    return r;
}

// A failed probe has the status families alone, so the set of families shrinks and grows again as
// up changes.
std::vector<MetricFamilyData> page(const PlantReading& r, bool up, double seconds) {
    auto families = ProbeStatusMetrics(up, seconds);
    if (up) {
        auto more = ControllerMetrics(r);
        families.insert(families.end(), more.begin(), more.end());
    }
    return families;
}

}  // namespace

TEST(TextFormatCache, EveryPageIsTheSerializationOfItsOwnFamilies) {
    using Change = std::function<void(PlantReading&)>;
    struct Step {
        const char* what;
        bool up;
        Change change;
    } steps[] = {
        {"first probe", true, [](PlantReading&) {}},
        {"nothing changed", true, [](PlantReading&) {}},
        {"one voltage", true, [](PlantReading& r) { r.dcOutputVoltage = 53.4; }},
        {"an alarm comes", true, [](PlantReading& r) { r.alarmWords[1] = 0x0010; }},
        {"a contact renamed", true, [](PlantReading& r) { r.dryContacts[1].name = "DOOR \"A\""; }},
        {"a sensor opens", true, [](PlantReading& r) { r.batteryTemperature[0].reset(); }},
        {"zero turns negative", true, [](PlantReading& r) { r.batteryCurrent = -0.0; }},
        {"down", false, [](PlantReading&) {}},
        {"up again", true, [](PlantReading&) {}},
        {"a second unit", true,
         [](PlantReading& r) {
             // push_back accepts a reference to the vector's own element, even when it has to
             // reallocate. The copy then gets its own unit number, so that the two rectifiers stay
             // distinct.
             r.rectifiers.push_back(r.rectifiers[0]);
             r.rectifiers[1].unit = 2;
         }},
        {"the charge mode", true, [](PlantReading& r) { r.chargeMode = 3; }},
    };
    // One cache and one reading serve all the steps, and the changes add up: each page follows on
    // what the cache kept from the one before, which is where a stale line would show.
    TextFormatCache cache;
    PlantReading r = plant();
    double seconds = 0.002;
    for (const Step& s : steps) {
        s.change(r);
        // The duration differs at each step, so even the step without a change has a new value to
        // write.
        seconds += 0.001;
        const auto families = page(r, s.up, seconds);
        EXPECT_EQ(cache.format(families), ToTextFormat(families)) << s.what;
    }
}

TEST(TextFormatCache, TargetsKeepTheirOwnPages) {
    PlantReading a = plant();
    PlantReading b = plant();
    b.acInputVoltage = 0;
    b.alarmWords[0] = 0;
    TextFormatCache ca, cb;
    // The second round formats the same families again, now with caches that have been filled.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ca.format(page(a, true, 0.01)), ToTextFormat(page(a, true, 0.01)));
        EXPECT_EQ(cb.format(page(b, true, 0.02)), ToTextFormat(page(b, true, 0.02)));
    }
    // Both pages use 0.01 s here, so the difference comes from the readings.
    EXPECT_NE(ca.format(page(a, true, 0.01)), cb.format(page(b, true, 0.01)));
}
