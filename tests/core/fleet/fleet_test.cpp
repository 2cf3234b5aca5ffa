// The exporter's pure side: probe targets, the reading of a controller in base
// units from either link, and the metric families built from it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/cli/jobs.h"
#include "core/device/register_map.h"
#include "core/fleet/controller_metrics.h"
#include "core/fleet/plant_reading.h"
#include "core/fleet/probe_target.h"
#include "core/link/frames.h"
#include "core/link/request_driver.h"
#include "sim/model/controller_model.h"

using namespace mvr;
using namespace mvr::fleet;

namespace {

// A whole status read of the model, as the exporter does it over a link.
device::DeviceSnapshot readOver(sim::ControllerModel& model) {
    // Stands in for the link: each frame the driver writes is answered by the model at once. The
    // reply is parked in pending instead of being handed back from inside writeFrame, so the
    // driver is not re-entered while it is still sending.
    struct Loop final : link::FrameSink {
        sim::ControllerModel* model = nullptr;
        std::vector<std::uint8_t> pending;
        void writeFrame(std::span<const std::uint8_t> b) override {
            // The model takes a frame without the envelope's two trailing check bytes, so they are
            // cut off here, and SerialEnvelope adds fresh ones to the reply.
            const std::vector<std::uint8_t> frame(b.begin(), b.end() - 2);
            pending = link::SerialEnvelope(model->handleFrame(frame));
        }
    } loop;
    // Must be set before start, because a written frame goes straight through this pointer.
    loop.model = &model;
    device::DeviceSnapshot snapshot;
    link::RequestDriver driver(loop, {link::LinkMode::Serial, 100, 0});
    cli::StatusJob job(snapshot);
    driver.start(job, 0);
    // The second condition ends the loop when the last bytes drew no new request. Without it a
    // stalled driver would be fed empty input forever; the check after the loop reports that case.
    while (driver.running() && !loop.pending.empty()) {
        // The reply is taken out and pending cleared before onBytes, since onBytes may write the
        // next request and so refill pending. Clearing afterwards would throw that new reply away.
        auto reply = std::move(loop.pending);
        loop.pending.clear();
        driver.onBytes(reply, 0);
    }
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(driver.done()) << driver.failureText();
    return snapshot;
}

// The result points into the vector passed in, so it is valid only while that vector lives
// unchanged. Null means no family has the name.
const MetricFamilyData* findFamily(const std::vector<MetricFamilyData>& all,
                                   const std::string& name) {
    for (const auto& f : all)
        if (f.name == name) return &f;
    return nullptr;
}

// A sample matches when it carries every label asked for; further labels it has are ignored, and
// with no labels given the first sample wins. A missing family and a missing sample both give
// nullopt, which is how the tests below assert that a value is not exported.
std::optional<double> sampleValue(
    const std::vector<MetricFamilyData>& all, const std::string& name,
    const std::vector<std::pair<std::string, std::string>>& labels = {}) {
    const MetricFamilyData* f = findFamily(all, name);
    if (!f) return std::nullopt;
    for (const auto& s : f->samples) {
        bool match = true;
        for (const auto& l : labels) {
            bool found = false;
            for (const auto& have : s.labels) found = found || have == l;
            match = match && found;
        }
        if (match) return s.value;
    }
    return std::nullopt;
}

}  // namespace

// Ports must be 1 to 65535 and digits only, so 0, 65536 and 50x all fail. A serial path needs the
// third slash that makes it absolute, and a path with a parent step or with shell characters is
// refused as well.
TEST(ProbeTarget, AcceptsTheThreeFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        const char* key;  // canonical key, or a part of the error
    } cases[] = {
        {"tcp://10.1.2.3:5020", true, "tcp://10.1.2.3:5020"},
        {"udp://plant-17.example.net:8192", true, "udp://plant-17.example.net:8192"},
        {"serial:///dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", true,
         "serial:///dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"},
        {"", false, "no target"},
        {"10.1.2.3:5020", false, "scheme"},
        {"http://10.1.2.3:80", false, "unknown scheme"},
        {"tcp://10.1.2.3", false, "port"},
        {"tcp://10.1.2.3:0", false, "port"},
        {"tcp://10.1.2.3:65536", false, "port"},
        {"tcp://10.1.2.3:50x", false, "port"},
        {"tcp://-bad:502", false, "host"},
        {"tcp://a b:502", false, "host"},
        {"tcp://:502", false, "host"},
        {"serial://dev/ttyUSB0", false, "serial device"},
        {"serial:///dev/../etc/passwd", false, "serial device"},
        {"serial:///dev/tty;rm -rf", false, "serial device"},
    };
    for (const auto& c : cases) {
        const TargetParse p = ParseProbeTarget(c.text);
        // Fatal, because the next check dereferences the target whenever the case expects one.
        ASSERT_EQ(p.target.has_value(), c.ok) << c.text << ": " << p.error;
        if (c.ok)
            EXPECT_EQ(p.target->key(), c.key);
        else
            EXPECT_NE(p.error.find(c.key), std::string::npos) << c.text << ": " << p.error;
    }
}

TEST(PlantReading, SerialTcpReadGivesTheModelsValuesInBaseUnits) {
    sim::ModelOptions o;
    // The checks below read the model's registers after the snapshot was taken, so they hold only
    // if its values do not move in between.
    o.livePlant = false;
    o.rectifierFaults = {0x20, 0};  // unit 1 over-temperature
    o.sensorOpen = {false, true};
    sim::ControllerModel model(o);
    // Has to come before the read: the missing AC input is what makes the battery current negative
    // and raises the AF fault expected further down.
    model.setAcPresent(false);
    const PlantReading r = ReadingFromSnapshot(readOver(model));

    EXPECT_EQ(r.acInputVoltage, model.reg(0x07));
    // Both voltage registers count tenths, so 535 would read 53.5 V. The AC voltage above is in
    // whole volts, and the battery current below is a signed whole number.
    EXPECT_EQ(r.dcOutputVoltage, model.reg(0x0A) / 10.0);
    EXPECT_EQ(r.batteryVoltage, model.reg(0x0B) / 10.0);
    EXPECT_EQ(r.batteryCurrent, static_cast<std::int16_t>(model.reg(0x0D)));
    // Makes sure the comparison above really exercised the sign: with a positive current it would
    // pass even if the signed conversion were missing.
    ASSERT_LT(*r.batteryCurrent, 0);  // discharging without AC
    EXPECT_EQ(r.batteryTemperature[0], static_cast<std::int16_t>(model.reg(0x0E)));
    EXPECT_FALSE(r.batteryTemperature[1]);  // open: absent, not 125
    for (int g = 0; g < 5; ++g) EXPECT_EQ(r.alarmWords[g], model.reg(0x19 + g)) << g;
    ASSERT_EQ(r.rectifiers.size(), 2u);
    for (int u = 0; u < 2; ++u) {
        // The reading counts rectifiers from 0 and the model from 1, hence u + 1; the dry contacts
        // at the end of this test are offset the same way.
        EXPECT_EQ(r.rectifiers[u].voltage, model.rectifier(u + 1).dcVoltage / 10.0);
        EXPECT_EQ(r.rectifiers[u].current, model.rectifier(u + 1).dcCurrent / 10.0);
    }
    // A name that is not in the list fails the test instead of just returning false. Otherwise the
    // EXPECT_FALSE below would also pass for a fault that had been renamed or dropped.
    auto fault = [&](int unit, const std::string& name) {
        for (const auto& [n, set] : r.rectifiers[unit].faults)
            if (n == name) return set;
        ADD_FAILURE() << name;
        return false;
    };
    EXPECT_TRUE(fault(0, "OT"));
    EXPECT_TRUE(fault(0, "AF"));  // no AC input
    EXPECT_FALSE(fault(1, "OT"));
    ASSERT_EQ(r.dryContacts.size(), 5u);
    EXPECT_EQ(r.dryContacts[0].name, model.dryContact(1).name);
}

// Reads one model twice, once by a full register exchange and once from its single status reply,
// and expects the same reading. The model must keep its values between the two reads.
TEST(PlantReading, UdpStatusReplyAgreesWithTheSerialTcpRead) {
    sim::ModelOptions o;
    o.livePlant = false;
    // The fault sits on the second unit here, so the metric checks also prove that index 1 is
    // exported with the unit label 2.
    o.rectifierFaults = {0, 0x20};
    sim::ControllerModel model(o);
    const PlantReading viaTcp = ReadingFromSnapshot(readOver(model));
    const auto viaUdp = ReadingFromUdpStatus(model.statusReply());
    ASSERT_TRUE(viaUdp);
    EXPECT_EQ(viaUdp->acInputVoltage, viaTcp.acInputVoltage);
    EXPECT_EQ(viaUdp->dcOutputVoltage, viaTcp.dcOutputVoltage);
    EXPECT_EQ(viaUdp->loadCurrent, viaTcp.loadCurrent);
    EXPECT_EQ(viaUdp->batteryCurrent, viaTcp.batteryCurrent);
    EXPECT_EQ(viaUdp->batteryTemperature, viaTcp.batteryTemperature);
    EXPECT_EQ(viaUdp->chargeMode, viaTcp.chargeMode);
    EXPECT_EQ(viaUdp->alarmWords, viaTcp.alarmWords);
    EXPECT_EQ(viaUdp->alarmUsed, viaTcp.alarmUsed);
    EXPECT_EQ(viaUdp->bqlSinceAcRestoreSeconds, viaTcp.bqlSinceAcRestoreSeconds);
    EXPECT_EQ(viaUdp->bqlNormalOperationSeconds, viaTcp.bqlNormalOperationSeconds);
    ASSERT_EQ(viaUdp->rectifiers.size(), 2u);
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(viaUdp->rectifiers[u].inUse, viaTcp.rectifiers[u].inUse);
        EXPECT_EQ(viaUdp->rectifiers[u].voltage, viaTcp.rectifiers[u].voltage);
        EXPECT_EQ(viaUdp->rectifiers[u].current, viaTcp.rectifiers[u].current);
    }
    const auto metrics = ControllerMetrics(*viaUdp);
    EXPECT_EQ(sampleValue(metrics, "mvr2700_rectifier_fault", {{"unit", "2"}, {"fault", "OT"}}),
              1.0);
    EXPECT_EQ(sampleValue(metrics, "mvr2700_rectifier_fault", {{"unit", "1"}, {"fault", "OT"}}),
              0.0);

    // One byte too few must refuse the whole reply instead of giving a partly filled reading.
    auto shortReply = model.statusReply();
    shortReply.pop_back();
    EXPECT_FALSE(ReadingFromUdpStatus(shortReply));
}

TEST(PlantReading, RectifierWithoutValidMeasurementsOrNotInUseHasNoValues) {
    device::DeviceSnapshot s;
    // Bit 0 stands for unit 1, so 0x01 leaves the second rectifier out.
    s.registerImage.set(device::reg::kUsedMaskRectifier, 0x01);  // unit 2 not in use
    // Both records carry plausible measurements, so their absence from the reading must come from
    // the fault word or the used mask, not from missing data.
    s.rectifierRecords[0] = {1, 535, 120, 40, 0x0100, 1, 2, 5};  // communication failure
    s.rectifierRecords[1] = {2, 535, 120, 40, 0x0004, 1, 2, 6};
    const PlantReading r = ReadingFromSnapshot(s);
    ASSERT_EQ(r.rectifiers.size(), 2u);
    EXPECT_TRUE(r.rectifiers[0].inUse);
    EXPECT_FALSE(r.rectifiers[0].voltage);
    EXPECT_FALSE(r.rectifiers[0].temperature);
    const auto metrics = ControllerMetrics(r);
    EXPECT_EQ(sampleValue(metrics, "mvr2700_rectifier_fault", {{"unit", "1"}, {"fault", "COMM"}}),
              1.0);
    // A unit not in use still exports its in_use sample as 0, but no measurements and no faults,
    // even though its record has a fault bit set.
    EXPECT_EQ(sampleValue(metrics, "mvr2700_rectifier_in_use", {{"unit", "2"}}), 0.0);
    EXPECT_FALSE(sampleValue(metrics, "mvr2700_rectifier_voltage_volts", {{"unit", "2"}}));
    EXPECT_FALSE(sampleValue(metrics, "mvr2700_rectifier_fault", {{"unit", "2"}}));
}

// Each known mode has a sample in every export, with 1 for the current mode and 0 for the rest. An
// unknown code such as 9 matches none, so all samples are 0. The state must stay the first label,
// since the loop reads it by position.
TEST(ControllerMetrics, ChargeModeIsAStateSetWithAtMostOneStateSet) {
    struct Case {
        int code;
        const char* state;  // the one at 1, or nullptr
    } cases[] = {
        {1, "auto_float"}, {2, "auto_equalise"}, {4, "manual_equalise"}, {6, "bql"}, {9, nullptr}};
    for (const auto& c : cases) {
        PlantReading r;
        r.chargeMode = c.code;
        const auto metrics = ControllerMetrics(r);
        const MetricFamilyData* f = findFamily(metrics, "mvr2700_charge_mode");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->samples.size(), ChargeModeStates().size());
        for (const auto& s : f->samples) {
            const bool isThis = c.state && s.labels.at(0).second == c.state;
            EXPECT_EQ(s.value, isThis ? 1.0 : 0.0) << c.code << " " << s.labels.at(0).second;
        }
    }
}

TEST(ControllerMetrics, EveryMetricIsDocumentedWithItsSource) {
    sim::ModelOptions o;
    o.livePlant = false;
    sim::ControllerModel model(o);
    auto families = ControllerMetrics(ReadingFromSnapshot(readOver(model)));
    auto udp = ControllerMetrics(*ReadingFromUdpStatus(model.statusReply()));
    auto probe = ProbeStatusMetrics(true, 0.01);
    // Families from both kinds of reading and from the probe itself are joined, so that a metric
    // exported by just one of them is looked up too.
    families.insert(families.end(), udp.begin(), udp.end());
    families.insert(families.end(), probe.begin(), probe.end());
    std::ifstream in(std::string(MVR_SOURCE_DIR) + "/docs/METRICS.md");
    std::stringstream doc;
    doc << in.rdbuf();
    // A file that could not be opened also gives an empty string; stopping here avoids one failure
    // for each metric name.
    ASSERT_FALSE(doc.str().empty());
    std::set<std::string> names;
    for (const auto& f : families) {
        const std::string name(f.name);
        // A name that came from several sources is checked once, and its labels are taken from the
        // first family that has it.
        if (!names.insert(name).second) continue;
        // The backticks are part of the search, so a name that is only the beginning of a longer
        // documented one does not count as found.
        EXPECT_NE(doc.str().find("`" + name + "`"), std::string::npos) << name;
        for (const auto& s : f.samples)
            for (const auto& [label, value] : s.labels)
                EXPECT_NE(doc.str().find("`" + label + "`"), std::string::npos)
                    << f.name << " " << label;
    }
}

TEST(ControllerMetrics, AReusedBufferHoldsExactlyWhatAFreshBuildHolds) {
    // Pages of different shapes written one after another into one buffer:
    // nothing of a bigger page may survive into a smaller one.
    sim::ModelOptions o;
    o.livePlant = false;
    sim::ControllerModel model(o);
    const PlantReading full = ReadingFromSnapshot(readOver(model));
    ASSERT_FALSE(full.rectifiers.empty());
    ASSERT_FALSE(full.info.empty());
    PlantReading fewer = full;
    fewer.rectifiers.resize(1);
    // Seven digits instead of one make the unit label longer than the text a previous page left in
    // its place.
    fewer.rectifiers[0].unit = 1234567;
    fewer.rectifiers[0].id.clear();
    fewer.batteryTemperature[0].reset();
    fewer.dryContacts.clear();
    fewer.info.resize(1);
    fewer.acInputVoltage.reset();
    const PlantReading udp = *ReadingFromUdpStatus(model.statusReply());
    // A null reading means the page has probe status metrics only. The order alternates between
    // larger and smaller pages, so both shrinking and growing are covered.
    struct Page {
        bool up;
        const PlantReading* reading;
    } pages[] = {{true, &full}, {true, &fewer},   {false, nullptr}, {true, &udp},
                 {true, &full}, {false, nullptr}, {true, &fewer}};
    // Declared outside the loop on purpose: each page is written over the remains of the one
    // before. Inside the loop each page would start from an empty buffer and the test would prove
    // nothing.
    std::vector<MetricFamilyData> buffer;
    for (const Page& p : pages) {
        // The expected page puts the probe families first and the controller families after them.
        // The comparison goes by position, so WriteProbeMetrics must keep this order.
        std::vector<MetricFamilyData> fresh = ProbeStatusMetrics(p.up, 0.25);
        if (p.reading) {
            auto more = ControllerMetrics(*p.reading);
            fresh.insert(fresh.end(), more.begin(), more.end());
        }
        // The count returned says how many families belong to this page. The buffer's own size is
        // not compared, so only entries below n may be relied on.
        const std::size_t n = WriteProbeMetrics(p.up, 0.25, p.reading, buffer);
        ASSERT_EQ(n, fresh.size());
        for (std::size_t i = 0; i < n; ++i) {
            const MetricFamilyData& a = buffer[i];
            const MetricFamilyData& b = fresh[i];
            ASSERT_EQ(a.name, b.name);
            EXPECT_EQ(a.help, b.help);
            EXPECT_EQ(a.kind, b.kind);
            // Unlike the families, the samples have no separate count, so the vector itself must
            // have exactly the right size.
            ASSERT_EQ(a.samples.size(), b.samples.size()) << a.name;
            for (std::size_t k = 0; k < a.samples.size(); ++k) {
                EXPECT_EQ(a.samples[k].labels, b.samples[k].labels) << a.name;
                EXPECT_EQ(a.samples[k].value, b.samples[k].value) << a.name;
            }
        }
    }
    // A unit number of any size is written as it is.
    auto page = ControllerMetrics(fewer);
    EXPECT_EQ(sampleValue(page, "mvr2700_rectifier_in_use", {{"unit", "1234567"}}),
              fewer.rectifiers[0].inUse ? 1.0 : 0.0);
}
