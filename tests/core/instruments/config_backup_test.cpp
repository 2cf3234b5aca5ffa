/*
 * Follows a controller's settings from snapshot to backup and back. captureConfig turns a
 * DeviceSnapshot into keyed items, toJson and fromJson carry them through a file, compareConfig
 * lines them up with the present state, and planRestore turns chosen keys into register batches or
 * whole frames. The first tests use a fixed snapshot; a later one writes to and reads from the
 * simulator's model. The last test covers TrendStore, which keeps timed samples and is separate
 * from the backup.
 */
#include "core/instruments/config_backup.h"

#include <gtest/gtest.h>

#include "core/device/device_snapshot.h"
#include "core/device/register_map.h"
#include "core/device/reply_decoders.h"
#include "core/forms/alarm_settings.h"
#include "core/forms/network_settings.h"
#include "core/forms/site_settings.h"
#include "core/instruments/trend_store.h"
#include "core/link/frames.h"
#include "sim/model/controller_model.h"
#include "tests/support/hex.h"

namespace mvr::instruments {
namespace {

namespace reg = device::reg;

// The reference controller behind most tests here. Each call builds a new snapshot, so a test can
// alter its own copy. The expected texts, differences and frames below are worked out from these
// values, so changing one means changing them too. The three in-use masks not set here count as
// zero in the restore test.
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
    // The 4 is the length of the name that follows it. These eight bytes come back unchanged in
    // the restore frame, followed by the alarm pair {1, 0}.
    s.dryContactRecords[0].row = {1, 2, 4, 'D', 'O', 'O', 'R', 1};
    s.dryContactMaps[0].alarms = {{1, 0}};
    set(reg::kDeviceId, 0x90);
    set(reg::kDeviceId + 1, 0x8172);
    set(reg::kDeviceId + 2, 0x6354);
    set(reg::aclAddedRangeStart(2), 0x0A01);
    set(reg::aclAddedRangeStart(2) + 1, 0x0200);
    set(reg::aclAddedRangeStart(2) + 2, 0x0A01);
    set(reg::aclAddedRangeStart(2) + 3, 0x02FF);
    namespace si = device::sysinfo;
    s.systemInfo[si::kFirmwareVersion] = 24;
    s.systemInfo[si::kHardwareVersion] = 3;
    s.systemInfo[si::kInstallYear] = 25;
    s.systemInfo[si::kInstallMonth] = 8;
    s.systemInfo[si::kInstallDay] = 7;
    s.systemInfo[si::kSerialPrefix] = 25;
    // The number 123 is padded to six digits behind the prefix 25, which gives the serial
    // "25000123". The backup stores the two parts as "25,123".
    s.systemInfo[si::kSerialNumber + 2] = 123;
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

// Returns the differing keys in the order compareConfig lists them. The tests compare against
// ordered lists, so a change in capture order shows up here too. The file comes first, the present
// state second.
std::vector<std::string> differing(const ConfigBackup& file, const ConfigBackup& now) {
    std::vector<std::string> keys;
    for (const CompareRow& r : compareConfig(file, now))
        if (r.differs) keys.push_back(r.key);
    return keys;
}

TEST(ConfigBackup, JsonRoundTripKeepsEveryItemWithItsText) {
    const ConfigBackup saved = captureConfig(plant(), "2026-12-20 09:05:03");
    const std::string json = toJson(saved);
    std::string error;
    const auto loaded = fromJson(json, &error);
    ASSERT_TRUE(loaded) << error;
    // verified is set because toJson wrote a digest and fromJson found that it matches the
    // contents.
    EXPECT_TRUE(loaded->verified);
    EXPECT_EQ(loaded->savedAt, "2026-12-20 09:05:03");
    EXPECT_EQ(loaded->identity.mac, "00.1A.2B.3C.4D.5E");
    EXPECT_EQ(loaded->identity.serial, "25000123");
    ASSERT_EQ(loaded->items.size(), saved.items.size());
    EXPECT_TRUE(differing(*loaded, saved).empty());
    // 34 operation points, 5 masks, 3 fields of 5 contacts, 9 network items,
    // 8 ACL items, 3 of the control-unit record.
    EXPECT_EQ(saved.items.size(), 34u + 5 + 15 + 9 + 8 + 3);
    // value is what a restore uses: registers as unsigned decimals joined by commas, masks in hex,
    // names as hex bytes. text is for the reader only. The device ID shows the difference: 0x90,
    // 0x8172 and 0x6354 are stored as 144,33138,25428 and shown as 9081726354. 65531 is the signed
    // value -5 in whole degrees, while 535 is in tenths of a volt.
    const struct {
        const char* key;
        const char* value;
        const char* text;
    } items[] = {
        {"op.FloatVoltage", "535", "53.5 V"},
        {"op.ChargeMode", "1", "Auto"},
        {"op.BatteryCapacity", "2", "100AH"},
        {"op.PeriodicDischargeStart", "6,15,10", "month 6, day 15, 10 h"},
        {"op.CompensationLowTemp", "65531", "-5.0 C"},
        {"inuse.AC", "0x0007", "AC VOLT HIGH, AC VOLT LOW, AC NFB OFF"},
        {"dry.1.name", "444F4F52", "DOOR"},
        {"acl.speed", "0", "Auto"},
        {"acl.deviceId", "144,33138,25428", "9081726354"},
        {"acl.range2", "2561,512,2561,767", "10.1.2.0 ~ 10.1.2.255"},
        {"site.serial", "25,123", "25000123"},
        {"site.installed", "25,8,7", "2025-08-07"},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.key);
        const ConfigItem* item = loaded->find(i.key);
        // find returns a null pointer for an unknown key, so the test must stop here before using
        // the item.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->value, i.value);
        EXPECT_EQ(item->text, i.text);
    }
    // The file says what it leaves out, and never holds the panel password.
    EXPECT_NE(json.find("\"not_held\""), std::string::npos);
    EXPECT_NE(json.find("measurement calibration"), std::string::npos);
    EXPECT_NE(json.find("alarm test"), std::string::npos);
    EXPECT_NE(json.find("\"digest\": \"sha256:"), std::string::npos);
}

TEST(ConfigBackup, ARegisterOutsideTheDialogsListComparesAsItIs) {
    device::DeviceSnapshot two = plant();
    two.registerImage.set(reg::kChargeMode, 2);
    const ConfigBackup file = captureConfig(two, "");
    // The value keeps the register as read, even though the dialog has no entry for 2. Storing the
    // dialog's choice instead would hide the difference from a controller holding 1.
    EXPECT_EQ(file.find("op.ChargeMode")->value, "2");
    // The dialog shows it as "Auto" and would write 1.
    EXPECT_EQ(file.find("op.ChargeMode")->text, "Auto (register holds 2)");
    EXPECT_EQ(differing(file, captureConfig(plant(), "")),
              (std::vector<std::string>{"op.ChargeMode"}));
    const auto plan = planRestore(file, plant(), {"op.ChargeMode"});
    ASSERT_TRUE(plan) << plan.error().message();
    ASSERT_EQ(plan.value().size(), 1u);
    // The restore writes the raw 2, so the register returns to what it held and not to the nearest
    // list entry.
    EXPECT_EQ(plan.value()[0].batch,
              (forms::Batch{{static_cast<std::uint16_t>(reg::kChargeMode), 2}}));
}

TEST(ConfigBackup, RefusesWhatIsNotABackupOrWasChanged) {
    const std::string good = toJson(captureConfig(plant(), "2026-12-20 09:05:03"));
    // Changes the first match in a copy of the good file. A search text that is not found fails
    // the test; otherwise the file would go on unchanged and the case would check nothing.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // The erased length is the rest of the line, its line end and four blanks of indent. The next
    // key then starts where the removed one did and the JSON still parses, so the case reaches the
    // check for missing items. This depends on toJson writing one item per line with that indent.
    auto without = [&good](const std::string& key) {
        std::string s = good;
        const std::size_t at = s.find("\"" + key + "\"");
        const std::size_t end = s.find('\n', at);
        return s.erase(at, end - at + 5);  // the line and the next line's indent
    };
    // Several of these files have more than one fault, and the reason shows which is reported
    // first. A removed item also spoils the digest but is reported as incomplete, and an unknown
    // version is named before the digest is blamed. A version 2 file must carry a digest, whereas
    // the version 1 file in the next test loads without one.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "damaged or cut short"},
        {"not an object", "[]", "damaged or cut short"},
        {"other format", "{\"format\": \"other\"}", "not an MVR-2700 configuration file"},
        {"no items", "{\"format\": \"mvr2700-configuration\", \"version\": 2, \"items\": {}}",
         "holds no configuration items"},
        {"trailing text", good + "x", "damaged or cut short"},
        {"cut short", good.substr(0, good.size() / 2), "damaged or cut short"},
        {"value edited", replaced("{\"value\": \"535\"", "{\"value\": \"545\""),
         "digest does not match"},
        {"text edited", replaced("\"53.5 V\"", "\"54.5 V\""), "digest does not match"},
        {"identity edited", replaced("\"serial\": \"25000123\"", "\"serial\": \"25000999\""),
         "digest does not match"},
        {"item removed", without("op.BlvdOff"), "incomplete: 1 items are missing (BLVD off"},
        {"digest removed", replaced("\"digest\"", "\"digest-gone\""), "carries no digest"},
        {"unknown version", replaced("\"version\": 2", "\"version\": 9"), "version 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(fromJson(c.text, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ConfigBackup, AFileWithoutDigestLoadsUnverifiedWithNothingTicked) {
    // As the first version of these files was written: values only, serial as "25-123".
    const std::string old =
        "{\"format\": \"mvr2700-configuration\", \"version\": 1, \"saved\": \"2026-01-02 "
        "03:04:05\", \"controller\": {\"serial\": \"25-123\", \"firmware\": \"V1.2\", \"mac\": "
        "\"00.1A.2B.3C.4D.5E\"}, \"items\": {\"op.FloatVoltage\": \"540\", \"net.ip\": "
        "\"192.168.50.99\"}}";
    std::string error;
    const auto file = fromJson(old, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->verified);
    // The older "25-123" is rewritten to the present form, prefix and six digits. Left as it was,
    // it would differ from the serial of the same controller.
    EXPECT_EQ(file->identity.serial, "25000123");
    ASSERT_EQ(file->items.size(), 2u);
    // The old file holds only the value 540; the display text is worked out again on loading.
    EXPECT_EQ(file->find("op.FloatVoltage")->text, "54.0 V");
    const auto rows = compareConfig(*file, captureConfig(plant(), ""));
    // Only items that the file holds can differ. The many settings this two-item file lacks are
    // not reported.
    EXPECT_EQ(differing(*file, captureConfig(plant(), "")),
              (std::vector<std::string>{"op.FloatVoltage", "net.ip"}));
    // Two items differ, yet none is preselected, because the file is not verified. The user has to
    // choose each one.
    EXPECT_TRUE(defaultRestoreKeys(*file, rows).empty());
}

TEST(ConfigBackup, IdentityItemsAreNeverTickedByThemselves) {
    const ConfigBackup file = captureConfig(plant(), "");
    device::DeviceSnapshot other = plant();
    // Same settings file, different unit: its MAC, addresses, device ID and serial change, and one
    // ordinary setting with them.
    other.networkIdentity.MacText = "00.1A.2B.3C.4D.99";
    other.networkIdentity.IpText = "192.168.50.93";
    other.networkIdentity.GatewayText = "192.168.50.254";
    other.registerImage.set(reg::kFloatVoltage, 540);
    other.registerImage.set(reg::kDeviceId + 2, 0x6355);
    other.systemInfo[device::sysinfo::kSerialNumber + 2] = 124;
    const ConfigBackup now = captureConfig(other, "");
    EXPECT_FALSE(file.identity == now.identity);
    const auto rows = compareConfig(file, now);
    EXPECT_EQ(differing(file, now),
              (std::vector<std::string>{"op.FloatVoltage", "net.mac", "net.ip", "net.gateway",
                                        "acl.deviceId", "site.serial"}));
    // Of the six differences only the voltage is preselected. The other five tell one controller
    // from another, and restoring them unasked would give this unit the addresses and serial of
    // the unit that was backed up.
    EXPECT_EQ(defaultRestoreKeys(file, rows), (std::set<std::string>{"op.FloatVoltage"}));
}

TEST(ConfigBackup, CompareShowsExactlyTheChangedItemAndRestoreWritesItBack) {
    const ConfigBackup file = captureConfig(plant(), "");
    device::DeviceSnapshot changed = plant();
    changed.registerImage.set(reg::kFloatVoltage, 540);
    // The reference has 0 in this mask, so the restore has to clear the bit again.
    changed.registerImage.set(reg::kUsedMaskDc, 0x0001);
    changed.dryContactRecords[0].row = {1, 2, 4, 'G', 'A', 'T', 'E', 1};
    changed.networkIdentity.GatewayText = "192.168.50.254";
    const ConfigBackup now = captureConfig(changed, "");

    const auto keys = differing(file, now);
    ASSERT_EQ(keys, (std::vector<std::string>{"op.FloatVoltage", "inuse.DC", "dry.1.name",
                                              "net.gateway"}));
    const auto rows = compareConfig(file, now);
    // The iterator is used without an end check because the assertion on the keys has already
    // shown that this row exists.
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const CompareRow& r) { return r.key == "op.FloatVoltage"; });
    EXPECT_EQ(row->fileText, "53.5 V");
    EXPECT_EQ(row->currentText, "54.0 V");

    // The second argument is the present state, which supplies the values for anything not ticked.
    // The plan comes out in a fixed order: operation points, masks, dry contact, network.
    const auto plan = planRestore(file, changed, {keys.begin(), keys.end()});
    ASSERT_TRUE(plan) << plan.error().message();
    ASSERT_EQ(plan.value().size(), 4u);
    const RestoreStep& op = plan.value()[0];
    ASSERT_EQ(op.batch.size(), 1u);
    EXPECT_EQ(op.batch[0], (link::RegisterWrite{reg::kFloatVoltage, 535}));
    const RestoreStep& masks = plan.value()[1];
    ASSERT_EQ(masks.batch.size(), 5u);  // all five, the unchanged ones as they are
    for (const auto& w : masks.batch) {
        // AC and rectifier keep their present 7 and 3. DC is expected to be 0, the file's value,
        // and not the 1 now in the controller; the remaining two were 0 already.
        const int expected = w.reg == reg::kUsedMaskAc          ? 7
                             : w.reg == reg::kUsedMaskRectifier ? 3
                                                                : 0;
        EXPECT_EQ(w.value, expected) << w.reg;
    }
    // 0D matches the 13 bytes after it. Near the end come the contact number, its state, the name
    // length 4 and 44 4F 4F 52, which is DOOR in ASCII, so the name GATE is replaced.
    EXPECT_EQ(test::ToHex(plan.value()[2].frame),
              "01 64 00 0D 01 07 01 01 02 04 44 4F 4F 52 01 01 00");
    const auto& net = plan.value()[3].frame;
    ASSERT_EQ(net.size(), 48u);
    EXPECT_EQ(test::ToHex(std::vector<std::uint8_t>(net.begin() + 19, net.begin() + 23)),
              "C0 A8 32 01");  // gateway .1
}

// --- against the simulator's model ----------------------------------------------

using Bytes = std::vector<std::uint8_t>;

Bytes payloadOf(sim::ControllerModel& model, const Bytes& request) {
    const Bytes reply = model.handleFrame(request);
    // Drops the two leading bytes, since the decoders expect only what follows them. A reply too
    // short to have them gives an empty payload, which keeps the iterator range valid and makes
    // the decoder's check fail.
    return reply.size() < 2 ? Bytes{} : Bytes(reply.begin() + 2, reply.end());
}

// Everything the tool reads on connecting, as the dispatcher would store it.
device::DeviceSnapshot readController(sim::ControllerModel& model) {
    device::DeviceSnapshot s;
    EXPECT_TRUE(device::decodeStatusBlock(s, payloadOf(model, test::Hex("01 04 00 01 00 7F"))));
    EXPECT_TRUE(device::decodeNetworkBlock(s, payloadOf(model, test::Hex("01 04 10 01 00 33"))));
    EXPECT_TRUE(device::decodeSystemInfo(s, payloadOf(model, test::Hex("01 64 00 02 01 01"))));
    for (std::uint8_t k = 1; k <= 5; ++k) {
        // The request is the same for every contact except for the last byte, its number from 1 to
        // 5. The length byte 03 already counts that number.
        Bytes ask = test::Hex("01 64 00 03 01 06");
        ask.push_back(k);
        EXPECT_TRUE(device::decodeDryContactDefinition(s, payloadOf(model, ask)));
    }
    EXPECT_TRUE(device::decodeNetworkIdentity(s, payloadOf(model, test::Hex("01 47 00 01 01"))));
    return s;
}

// Sends one restore step to the model, either as single register writes or as one ready frame. An
// empty reply counts as a failure. The function returns void because the ASSERT macros can only be
// used in such functions.
void apply(sim::ControllerModel& model, const RestoreStep& step) {
    // The write queue sends the last write of a batch first.
    for (auto w = step.batch.rbegin(); w != step.batch.rend(); ++w)
        ASSERT_FALSE(model.handleFrame(link::WriteRegister(w->reg, w->value)).empty());
    if (!step.isBatch()) {
        ASSERT_FALSE(model.handleFrame(step.frame).empty());
    }
}

TEST(ConfigBackup, EveryItemTheFileHoldsGoesBackToTheController) {
    // The final comparison means something only if nothing but the test's own writes changes the
    // model between two reads.
    sim::ControllerModel model(sim::ModelOptions{.logsGrow = false, .livePlant = false});
    std::string error;
    // The backup passes through JSON as well, so a value lost in writing or loading would also
    // show at the end.
    const auto file = fromJson(toJson(captureConfig(readController(model), "")), &error);
    ASSERT_TRUE(file) << error;

    // Someone changes every item the file holds, through the wire.
    const device::DeviceSnapshot before = readController(model);
    for (const ConfigItem& item : file->items) {
        const std::string& k = item.key;
        if (k.rfind("op.", 0) == 0 || k.rfind("acl.", 0) == 0) {
            // Every register of the item, one up: list items leave the dialog's list.
            const auto plan = planRestore(*file, before, {k});
            ASSERT_TRUE(plan) << k;
            // An operation or ACL key alone gives a single step, so index 0 holds all its
            // registers. The cast brings a value of 65535 plus one back to 0, which is still a
            // change.
            for (const auto& w : plan.value()[0].batch)
                model.handleFrame(
                    link::WriteRegister(w.reg, static_cast<std::uint16_t>(w.value + 1)));
        }
    }
    // Flipping the lowest bit changes a mask whatever it held before, so no mask needs a value of
    // its own.
    for (int g = 0; g < 5; ++g)
        model.handleFrame(link::WriteRegister(
            static_cast<std::uint16_t>(forms::kAlarmsInUseBase + g),
            static_cast<std::uint16_t>(before.reg(forms::kAlarmsInUseBase + g) ^ 1)));
    for (int k = 1; k <= 5; ++k) {
        // Moves on to the next of the three states, 2 wrapping round to 0, so the new state
        // differs from the old one. Name and alarm map are replaced too, because the backup holds
        // three fields for each contact.
        const int state = (static_cast<int>(forms::contactStateOf(before, k)) + 1) % 3;
        device::DryContactMap map;
        map.alarms = {{2, static_cast<std::uint8_t>(k % 3)}};
        const auto frame = forms::buildDryContactFrame(k, state, "X" + std::to_string(k), map);
        ASSERT_TRUE(frame) << frame.error().message();
        model.handleFrame(frame.value());
    }
    {
        // Starts from the identity just read and overwrites addresses, MAC and manager entries, so
        // that each network item differs from the file.
        device::NetworkIdentity id = before.networkIdentity;
        id.MacText = "00.11.22.33.44.55";
        id.IpText = "10.9.8.7";
        id.SubnetMaskText = "255.255.0.0";
        id.GatewayText = "10.9.0.1";
        for (auto& m : id.SnmpManager) {
            m.IpText = "10.9.0.50";
            m.AccessText = "GET";
        }
        forms::NetworkForm form;
        form.fields = forms::splitNetworkIdentity(id);
        form.tickIp = form.tickGateway = form.tickMask = form.tickMac = true;
        for (auto& m : form.fields.snmp) {
            m.ticked = true;
            // Each manager is left with GET alone, whatever rights it had before.
            m.get = true;
            m.set = m.trap = false;
        }
        const auto frame =
            forms::buildNetworkFrame(form, forms::splitNetworkIdentity(before.networkIdentity));
        ASSERT_TRUE(frame) << frame.error().message();
        model.handleFrame(frame.value());
    }
    {
        // The serial splits into 31 and 000456, and the date is 20 January 2019. The last argument
        // is the same text that planRestore gets below; the other tests leave it out because they
        // restore no site item.
        const auto frame = forms::buildSiteFrame({"7", "31000456", "2019", 1, 20, "123456"});
        ASSERT_TRUE(frame) << frame.error().message();
        model.handleFrame(frame.value());
    }
    const device::DeviceSnapshot changed = readController(model);
    const ConfigBackup now = captureConfig(changed, "");
    std::set<std::string> all;
    // Collects every key for the restore, including the identity items that defaultRestoreKeys
    // would leave out.
    for (const CompareRow& r : compareConfig(*file, now)) {
        EXPECT_TRUE(r.differs) << r.key << " was not changed: the round trip would not show it";
        all.insert(r.key);
    }

    // Planned against the state read after the changes, which is what the controller holds when
    // the restore begins.
    const auto plan = planRestore(*file, changed, all, "123456");
    ASSERT_TRUE(plan) << plan.error().message();
    for (const RestoreStep& step : plan.value()) apply(model, step);
    // Reads the model again instead of reusing a snapshot, so the check covers the writes as the
    // controller took them.
    const ConfigBackup after = captureConfig(readController(model), "");
    for (const CompareRow& r : compareConfig(*file, after))
        EXPECT_FALSE(r.differs) << r.key << ": file " << r.fileText << ", now " << r.currentText;
}

TEST(TrendStore, SamplesFromBothToolsAndCsv) {
    device::DeviceSnapshot s;
    s.registerImage.set(reg::kAcVoltage, 220);
    s.registerImage.set(reg::kDcVoltage, 535);
    s.registerImage.set(reg::kBatteryVoltage, 532);
    s.registerImage.set(reg::kLoadCurrent, 12);
    // 0xFFFD is -3 as a signed 16-bit number and appears as -3.0 in the CSV.
    s.registerImage.set(reg::kBatteryCurrent, 0xFFFD);
    s.registerImage.set(reg::kBatteryTemp1, 25);
    s.registerImage.set(reg::kBatteryTemp2, 125);  // sensor open
    // Room for two samples, at least 1000 ms apart.
    TrendStore store(2, 1000);
    TrendSample a = sampleFromSnapshot(s);
    a.atMs = 0;
    a.clock = "09:00:00";
    EXPECT_TRUE(store.add(a));
    a.atMs = 500;
    EXPECT_FALSE(store.add(a));  // sooner than the interval
    // Exactly one interval after the first sample is enough. The refused sample at 500 ms does not
    // restart the interval; if it did, this one would come only 500 ms later and be refused too.
    a.atMs = 1000;
    a.clock = "09:00:01";
    EXPECT_TRUE(store.add(a));
    a.atMs = 2000;
    a.clock = "09:00:02";
    // The store is full, so this sample pushes out the oldest, 09:00:00.
    EXPECT_TRUE(store.add(a));
    ASSERT_EQ(store.size(), 2u);
    // Oldest sample first, with one decimal per value. The open sensor's 125 is not written as a
    // temperature: its field stays empty but keeps its comma, so the columns still match the
    // heading.
    EXPECT_EQ(store.csv(),
              "time,ac_voltage_v,dc_voltage_v,battery_voltage_v,load_current_a,battery_current_a,"
              "battery_temp1_c,battery_temp2_c\n"
              "09:00:01,220.0,53.5,53.2,12.0,-3.0,25.0,\n"
              "09:00:02,220.0,53.5,53.2,12.0,-3.0,25.0,\n");

    // Nine leading bytes, then twelve 16-bit words with the high byte first, 33 bytes in all. The
    // first six words are date and time, the rest the measurements: 537 reads as 53.7 V and 0xFFFE
    // as -2 degrees.
    std::vector<std::uint8_t> d = test::Hex("CC CC AA AA 00 42 12 25 00");
    for (int w : {2026, 12, 20, 9, 0, 0, 221, 537, 15, 2, 24, 0xFFFE}) {
        d.push_back(static_cast<std::uint8_t>(w >> 8));
        d.push_back(static_cast<std::uint8_t>(w));
    }
    const auto u = sampleFromStatusDatagram(d);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->value(TrendSeries::DcVoltage), 53.7);
    EXPECT_EQ(u->value(TrendSeries::BatteryTemp2), -2);
    // The datagram has no word for battery voltage, so the series has no value. It must not read
    // as zero, which would look like a measurement.
    EXPECT_FALSE(u->value(TrendSeries::BatteryVoltage));
    // Twenty bytes end in the middle of the sixth word, so the datagram is refused as a whole and
    // no partial sample comes back.
    d.resize(20);
    EXPECT_FALSE(sampleFromStatusDatagram(d));
}

}  // namespace
}  // namespace mvr::instruments
