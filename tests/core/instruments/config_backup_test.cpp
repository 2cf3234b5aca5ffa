#include "core/instruments/config_backup.h"

#include <gtest/gtest.h>

#include "core/device/device_snapshot.h"
#include "core/device/register_map.h"
#include "core/instruments/trend_store.h"
#include "tests/support/hex.h"

namespace mvr::instruments {
namespace {

namespace reg = device::reg;

device::DeviceSnapshot plant() {
    device::DeviceSnapshot s;
    auto set = [&s](int r, int v) { s.registerImage.set(r, v); };
    set(reg::kChargeMode, 1);
    set(reg::kFloatVoltage, 535);
    set(reg::kEqualiseVoltage, 555);
    set(reg::kChargeCurrentLimit, 10);
    set(reg::kBatteryCapacity, 2);
    set(reg::kDataLogPeriod, 3);
    set(reg::kTempCompLowTemp2, 0xFFFB);  // -5
    set(reg::kPeriodicDischargeMonth, 6);
    set(reg::kPeriodicDischargeDay, 15);
    set(reg::kPeriodicDischargeHour, 10);
    set(reg::kDcLowLimit, 480);
    set(reg::kUsedMaskAc, 0x0007);
    set(reg::kUsedMaskRectifier, 0x0003);
    set(reg::kDryContacts, 0x0100);  // contact 1 in use
    s.dryContactRecords[0].row = {1, 2, 4, 'D', 'O', 'O', 'R', 1};
    s.dryContactMaps[0].alarms = {{1, 0}};
    s.networkIdentity.MacText = "00.1A.2B.3C.4D.5E";
    s.networkIdentity.IpText = "192.168.50.92";
    s.networkIdentity.SubnetMaskText = "255.255.255.0";
    s.networkIdentity.GatewayText = "192.168.50.1";
    for (auto& m : s.networkIdentity.SnmpManager) {
        m.IpText = "0.0.0.0";
        m.AccessText = "GET";
    }
    return s;
}

std::vector<std::string> differing(const ConfigBackup& file, const ConfigBackup& now) {
    std::vector<std::string> keys;
    for (const CompareRow& r : compareConfig(file, now))
        if (r.differs) keys.push_back(r.key);
    return keys;
}

TEST(ConfigBackup, JsonRoundTripKeepsEveryItem) {
    const ConfigBackup saved = captureConfig(plant(), "2026-12-20 09:05:03");
    const std::string json = toJson(saved);
    std::string error;
    const auto loaded = fromJson(json, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->savedAt, "2026-12-20 09:05:03");
    EXPECT_EQ(loaded->mac, "00.1A.2B.3C.4D.5E");
    ASSERT_EQ(loaded->items.size(), saved.items.size());
    EXPECT_TRUE(differing(*loaded, saved).empty());
    // 34 operation points, 5 masks, 3 fields of 5 contacts, 9 network items.
    EXPECT_EQ(saved.items.size(), 34u + 5 + 15 + 9);
    EXPECT_EQ(saved.find("op.FloatVoltage")->value, "535");
    EXPECT_EQ(saved.find("op.PeriodicDischargeStart")->value, "6,15,10");
    EXPECT_EQ(saved.find("op.CompensationLowTemp")->value, "65531");
    EXPECT_EQ(configItemText("op.CompensationLowTemp", "65531"), "-5");
    EXPECT_EQ(configItemText("dry.1.name", saved.find("dry.1.name")->value), "DOOR");
}

TEST(ConfigBackup, RefusesWhatIsNotABackup) {
    for (const char* text : {"", "{", "[]", "{\"format\": \"other\"}",
                             "{\"format\": \"mvr2700-configuration\", \"items\": {}}",
                             "{\"format\": \"mvr2700-configuration\"} trailing"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(fromJson(text, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ConfigBackup, CompareShowsExactlyTheChangedItemAndRestoreWritesItBack) {
    const ConfigBackup file = captureConfig(plant(), "");
    device::DeviceSnapshot changed = plant();
    changed.registerImage.set(reg::kFloatVoltage, 540);
    changed.registerImage.set(reg::kUsedMaskDc, 0x0001);
    changed.dryContactRecords[0].row = {1, 2, 4, 'G', 'A', 'T', 'E', 1};
    changed.networkIdentity.GatewayText = "192.168.50.254";
    const ConfigBackup now = captureConfig(changed, "");

    const auto keys = differing(file, now);
    ASSERT_EQ(keys, (std::vector<std::string>{"op.FloatVoltage", "inuse.DC", "dry.1.name",
                                              "net.gateway"}));
    const auto rows = compareConfig(file, now);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const CompareRow& r) { return r.key == "op.FloatVoltage"; });
    EXPECT_EQ(row->fileText, "53.5");
    EXPECT_EQ(row->currentText, "54.0");

    const auto plan = planRestore(file, changed, {keys.begin(), keys.end()}, 1);
    ASSERT_TRUE(plan) << plan.error().message();
    ASSERT_EQ(plan.value().size(), 4u);
    const RestoreStep& op = plan.value()[0];
    ASSERT_EQ(op.batch.size(), 1u);
    EXPECT_EQ(op.batch[0], (link::RegisterWrite{reg::kFloatVoltage, 535}));
    const RestoreStep& masks = plan.value()[1];
    ASSERT_EQ(masks.batch.size(), 5u);  // all five, the unchanged ones as they are
    for (const auto& w : masks.batch) {
        const int expected = w.reg == reg::kUsedMaskAc          ? 7
                             : w.reg == reg::kUsedMaskRectifier ? 3
                                                                : 0;
        EXPECT_EQ(w.value, expected) << w.reg;
    }
    EXPECT_EQ(test::ToHex(plan.value()[2].frame),
              "01 64 00 0D 01 07 01 01 02 04 44 4F 4F 52 01 01 00");
    const auto& net = plan.value()[3].frame;
    ASSERT_EQ(net.size(), 48u);
    EXPECT_EQ(test::ToHex({net.begin() + 19, net.begin() + 23}), "C0 A8 32 01");  // gateway .1
}

TEST(ConfigBackup, EveryOperationPointSurvivesTheDialogsEncoding) {
    // The value saved is what the dialog would write; restoring it writes the same.
    const ConfigBackup file = captureConfig(plant(), "");
    std::set<std::string> ops;
    for (const auto& i : file.items)
        if (i.key.rfind("op.", 0) == 0) ops.insert(i.key);
    const auto plan = planRestore(file, plant(), ops, 1);
    ASSERT_TRUE(plan) << plan.error().message();
    ASSERT_EQ(plan.value().size(), 1u);
    device::DeviceSnapshot after = plant();
    for (const auto& w : plan.value()[0].batch) after.registerImage.set(w.reg, w.value);
    EXPECT_TRUE(differing(file, captureConfig(after, "")).empty());
}

TEST(TrendStore, SamplesFromBothToolsAndCsv) {
    device::DeviceSnapshot s;
    s.registerImage.set(reg::kAcVoltage, 220);
    s.registerImage.set(reg::kDcVoltage, 535);
    s.registerImage.set(reg::kBatteryVoltage, 532);
    s.registerImage.set(reg::kLoadCurrent, 12);
    s.registerImage.set(reg::kBatteryCurrent, 0xFFFD);
    s.registerImage.set(reg::kBatteryTemp1, 25);
    s.registerImage.set(reg::kBatteryTemp2, 125);  // sensor open
    TrendStore store(2, 1000);
    TrendSample a = sampleFromSnapshot(s);
    a.atMs = 0;
    a.clock = "09:00:00";
    EXPECT_TRUE(store.add(a));
    a.atMs = 500;
    EXPECT_FALSE(store.add(a));  // sooner than the interval
    a.atMs = 1000;
    a.clock = "09:00:01";
    EXPECT_TRUE(store.add(a));
    a.atMs = 2000;
    a.clock = "09:00:02";
    EXPECT_TRUE(store.add(a));
    ASSERT_EQ(store.size(), 2u);
    EXPECT_EQ(store.csv(),
              "time,ac_voltage_v,dc_voltage_v,battery_voltage_v,load_current_a,battery_current_a,"
              "battery_temp1_c,battery_temp2_c\n"
              "09:00:01,220.0,53.5,53.2,12.0,-3.0,25.0,\n"
              "09:00:02,220.0,53.5,53.2,12.0,-3.0,25.0,\n");

    std::vector<std::uint8_t> d = test::Hex("CC CC AA AA 00 42 12 25 00");
    for (int w : {2026, 12, 20, 9, 0, 0, 221, 537, 15, 2, 24, 0xFFFE}) {
        d.push_back(static_cast<std::uint8_t>(w >> 8));
        d.push_back(static_cast<std::uint8_t>(w));
    }
    const auto u = sampleFromStatusDatagram(d);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->value(TrendSeries::DcVoltage), 53.7);
    EXPECT_EQ(u->value(TrendSeries::BatteryTemp2), -2);
    EXPECT_FALSE(u->value(TrendSeries::BatteryVoltage));
    d.resize(20);
    EXPECT_FALSE(sampleFromStatusDatagram(d));
}

}  // namespace
}  // namespace mvr::instruments
