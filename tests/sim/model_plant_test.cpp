// The moving plant, its alarms and logs, and the model's UDP side.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "sim/model/controller_model.h"
#include "tests/support/hex.h"

namespace mvr::sim {
namespace {

using test::Hex;
using test::ToHex;

// Registers are unsigned 16-bit words; the cast reads them as two's complement, so 0xFFFF becomes
// -1. Register 0x0D needs this, as it goes below zero during a discharge.
std::int16_t signedReg(const ControllerModel& m, std::uint16_t r) {
    return static_cast<std::int16_t>(m.reg(r));
}

// The AC cycle is 10 s on and 20 s off. The three steps stop at 5 s (AC on), 15 s (5 s into the
// failure) and 35 s (5 s after the AC came back at 30 s).
TEST(ModelPlant, AcFailureDischargesTheBatteryAndLogsMatchingAlarms) {
    ModelOptions o;
    // No sample records, so the indices below count only alarms raised by the failure itself.
    o.alarmRecords = 0;
    o.acOkSeconds = 10;
    o.acFailSeconds = 20;
    ControllerModel m(o);
    m.advance(5000);
    EXPECT_TRUE(m.acPresent());
    EXPECT_GT(m.reg(0x07), 200);
    EXPECT_GE(signedReg(m, 0x0D), 0);
    const int floatBus = m.reg(0x0A);

    m.advance(10000);  // into the failure
    EXPECT_FALSE(m.acPresent());
    EXPECT_EQ(m.reg(0x07), 0);
    EXPECT_LT(signedReg(m, 0x0D), 0);
    EXPECT_LT(m.reg(0x0A), floatBus);
    EXPECT_TRUE(m.reg(0x19) & 0x02);      // AC VOLT LOW
    EXPECT_EQ(m.reg(0x1D) & 0x03, 0x03);  // both rectifiers without AC
    EXPECT_EQ(m.reg(0x27) & 0x01, 0x01);  // "AC FAIL" relay
    const auto& raised = m.logs().alarms();
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[0].group, 1);
    EXPECT_EQ(raised[0].bit, 1);
    EXPECT_EQ(raised[0].state, 1);
    // A record keeps the readings of its moment, so it must agree with the zero in register 0x07.
    EXPECT_EQ(raised[0].values.acVolts, 0);
    EXPECT_EQ(raised[1].group, 5);
    EXPECT_EQ(raised[1].cause, 2);  // AF

    m.advance(20000);  // AC back: the battery charges
    EXPECT_TRUE(m.acPresent());
    EXPECT_GT(signedReg(m, 0x0D), 0);
    EXPECT_EQ(m.reg(0x19), 0);
    // The end of each alarm is appended as a record of its own: three raised, then three cleared
    // from index 3 on, with state 0.
    ASSERT_EQ(m.logs().alarms().size(), 6u);
    EXPECT_EQ(m.logs().alarms()[3].state, 0);
    // The AC-restore counter restarted with the AC.
    EXPECT_LT(m.reg(0x6D), 10);
}

TEST(ModelPlant, AlarmTestOverlaysItsSelectionAndDrivesTheRelays) {
    ModelOptions o;
    // No AC failures, so every alarm bit seen below comes from the test and not from the plant.
    o.acFailSeconds = 0;
    ControllerModel m(o);
    // These frames are Modbus RTU without the CRC: unit 01, function 06 (write one register),
    // address, value. This one writes 4 to register 0x68, which the running test shows as 0x04 in
    // 0x1A; likewise 0x6B appears in 0x1D.
    m.handleFrame(Hex("01 06 00 68 00 04"));  // DC OVER CURRENT
    m.handleFrame(Hex("01 06 00 6B 00 02"));  // RECT #2 FAIL
    // Selecting alarms has no effect until register 0x66 is set to 1.
    EXPECT_EQ(m.reg(0x1A), 0);
    m.handleFrame(Hex("01 06 00 66 00 01"));
    EXPECT_EQ(m.reg(0x1A), 0x04);
    EXPECT_EQ(m.reg(0x1D), 0x02);
    // 0x1A is bits 1, 3 and 4, the three relays named here. Bit 0, the "AC FAIL" relay, must stay
    // off.
    EXPECT_EQ(m.reg(0x27) & 0x1F, 0x1A);  // DC FAIL, MODULE FAIL, MA ALARM
    // A tool that stays silent for three minutes ends the test.
    m.advance(181000);
    // 181 s is just over the three minutes. The start register and the overlaid alarm must both
    // clear without a command.
    EXPECT_EQ(m.reg(0x66), 0);
    EXPECT_EQ(m.reg(0x1A), 0);
}

TEST(ModelPlant, DischargeTestRunsForItsTimeAndStopsOnCommand) {
    ModelOptions o;
    o.acFailSeconds = 0;
    ControllerModel m(o);
    // The duration is written before the start command, so the run that follows is one minute
    // long.
    m.handleFrame(Hex("01 06 00 4A 00 01"));  // one minute
    m.handleFrame(Hex("01 06 00 48 00 01"));  // the test start code
    EXPECT_NE(m.reg(0x48), 0);
    m.advance(3000);
    EXPECT_LT(signedReg(m, 0x0D), 0);
    // With the 3 s above this makes 63 s, past the one minute set, so the test must have ended by
    // itself.
    m.advance(60000);
    EXPECT_EQ(m.reg(0x48), 0);
    EXPECT_EQ(m.reg(0x61), 1);

    m.handleFrame(Hex("01 06 00 48 00 01"));
    // Start and stop go to the same register, as 1 and 2. No time passes between them, so only the
    // command can have ended this run.
    m.handleFrame(Hex("01 06 00 48 00 02"));
    EXPECT_EQ(m.reg(0x48), 0);
}

TEST(ModelPlant, CalibrationCorrectsTheMeasurement) {
    ModelOptions o;
    // With the plant standing still, nothing but the calibration can change the readings.
    o.livePlant = false;
    ControllerModel m(o);
    // 0x08FC is 2300, the voltage in tenths, while register 0x07 holds whole volts: 230. The
    // temperature below is written in whole degrees, 0x19 = 25.
    m.handleFrame(Hex("01 06 00 70 08 FC"));  // 230.0 V
    EXPECT_EQ(m.reg(0x07), 230);
    m.handleFrame(Hex("01 06 00 78 00 19"));  // 25 C
    EXPECT_EQ(m.reg(0x0F), 25);
}

TEST(ModelPlant, DataLogFollowsItsPeriod) {
    ModelOptions o;
    o.dataRecords = 0;
    ControllerModel m(o);
    // The 2 is a code for the period, not a number of minutes: 180 s at one record a minute gives
    // the three expected, counted from an empty log.
    m.handleFrame(Hex("01 06 00 45 00 02"));  // one minute
    m.advance(180000);
    EXPECT_EQ(m.logs().count(LogKind::Data), 3);
}

TEST(ModelLogs, SampleRecordsCoverTheWholeVocabulary) {
    ModelOptions o;
    o.livePlant = false;
    // Twice the vocabulary, because each alarm can be recorded both raised and cleared and both
    // states must turn up.
    o.alarmRecords = int(2 * LogStore::alarmVocabulary().size());
    o.eventRecords = int(LogStore::eventVocabulary().size());
    ControllerModel m(o);

    std::set<std::pair<int, int>> alarms;
    std::set<int> causes, states;
    for (const auto& a : m.logs().alarms()) {
        alarms.insert({a.group, a.bit});
        states.insert(a.state);
        // The cause is gathered for group 5 only, where the samples must show all eight values, 0
        // to 7.
        if (a.group == 5) causes.insert(a.cause);
    }
    EXPECT_EQ(alarms.size(), 19u);
    EXPECT_EQ(states, (std::set<int>{0, 1}));
    EXPECT_EQ(causes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    std::set<int> sources, types;
    std::set<std::pair<int, int>> operateSubs;
    for (const auto& e : m.logs().events()) {
        sources.insert(e.source);
        types.insert(e.type);
        if (e.type == 31) operateSubs.insert({e.item, e.subItem});
    }
    EXPECT_EQ(sources, (std::set<int>{1, 2, 3, 4, 5, 6, 9}));
    for (int t : {1, 2, 3, 4, 5, 6, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 60, 70})
        EXPECT_TRUE(types.count(t)) << t;
    // Each of the 31 items must occur with sub-item 1; the three pairs after this loop check that
    // higher sub-items are sampled too.
    for (int item = 1; item <= 31; ++item) EXPECT_TRUE(operateSubs.count({item, 1})) << item;
    EXPECT_TRUE(operateSubs.count({6, 13}));
    EXPECT_TRUE(operateSubs.count({31, 40}));
    EXPECT_TRUE(operateSubs.count({11, 7}));
}

TEST(ModelLogs, ShortLogsStillSpreadAcrossGroupsAndTypes) {
    ModelOptions o;
    o.livePlant = false;
    o.alarmRecords = 10;
    o.eventRecords = 40;
    ControllerModel m(o);
    std::set<int> groups, types;
    for (const auto& a : m.logs().alarms()) groups.insert(a.group);
    for (const auto& e : m.logs().events()) types.insert(e.type);
    EXPECT_GE(groups.size(), 2u);
    // Forty events with at least thirty types: at most ten may repeat a type already seen, so a
    // short log cannot simply be the start of a list sorted by type.
    EXPECT_GE(types.size(), 30u);
    // Records are dated before the clock's start, oldest first.
    const auto& first = m.logs().alarms().front().time;
    const auto& last = m.logs().alarms().back().time;
    // Tuples compare from the year down. Minutes are left out, so the ten records must reach
    // across at least one change of hour.
    EXPECT_LT(std::make_tuple(first.year, first.month, first.day, first.hour),
              std::make_tuple(last.year, last.month, last.day, last.hour));
}

// --- UDP ---

Bytes datagram(const char* hex) { return Hex(hex); }

TEST(ModelUdp, StatusReplyCarriesTheModelAtItsOffsets) {
    ModelOptions o;
    o.livePlant = false;
    ControllerModel m(o);
    // The reply repeats the request's first seven bytes and changes only the eighth, from 53 to
    // 25.
    const Bytes reply = m.handleDatagram(datagram("CC CC AA AA 00 42 12 53 00 00 00 00"));
    ASSERT_EQ(reply.size(), 319u);
    EXPECT_EQ(ToHex(Bytes(reply.begin(), reply.begin() + 8)), "CC CC AA AA 00 42 12 25");
    // Words are big-endian. Word Wn starts at 9 + 2n, after the eight-byte envelope and one more
    // byte, so W22 is at 53. The G words count in the same way from 233.
    auto word = [&](std::size_t offset) { return reply[offset] << 8 | reply[offset + 1]; };
    EXPECT_EQ(word(9), 2025);             // W0 year
    // 0x18 is 24, read as 2.4, and 0x19 is 25.
    EXPECT_EQ(word(9 + 2 * 22), 0x1819);  // W22 firmware V2.4, year 25
    EXPECT_EQ(word(9 + 2 * 23), 0x0807);  // W23
    EXPECT_EQ(word(9 + 2 * 36), 540);     // W36 float voltage
    EXPECT_EQ(word(9 + 2 * 40), 3);       // W40 capacity index
    // Address, mask and gateway, four bytes each: 133 + 12 = 145, where the next field begins.
    EXPECT_EQ(ToHex(Bytes(reply.begin() + 133, reply.begin() + 145)),
              "C0 A8 32 5C FF FF FF 00 C0 A8 32 01");
    EXPECT_EQ(word(145), 1);  // X, ACL in use
    EXPECT_EQ(ToHex(Bytes(reply.begin() + 147, reply.begin() + 155)), "0A 00 00 01 0A 00 00 FE");
    EXPECT_EQ(ToHex(Bytes(reply.begin() + 227, reply.begin() + 233)), "90 81 72 63 54 00");
    EXPECT_EQ(word(233 + 2 * 6), 540);  // G6 float voltage
    EXPECT_EQ(word(233 + 2 * 31), 7);   // G31 BQL hours
    EXPECT_EQ(word(233 + 2 * 34), 24);  // G34 compensation cells

    // A datagram shorter than its envelope or with another header is not answered.
    EXPECT_TRUE(m.handleDatagram(datagram("CC CC AA AA 00 42")).empty());
    EXPECT_TRUE(m.handleDatagram(datagram("12 12 34 34 00 42 12 53 00 00 00 00")).empty());
}

TEST(ModelUdp, SettingsFramesAreAcknowledgedAndApplied) {
    ModelOptions o;
    o.livePlant = false;
    ControllerModel m(o);
    // An acknowledgement keeps the first command byte and sets the second to 11, so 76 54 is
    // answered by 76 11. The other settings frames follow the same pattern.
    EXPECT_EQ(ToHex(m.handleDatagram(
                  datagram("CC CC AA AA 00 98 76 54 C0 A8 32 5D FF FF 00 00 C0 A8 32 FE"))),
              "CC CC AA AA 00 98 76 11");
    EXPECT_EQ(m.network().ip[3], 0x5D);
    EXPECT_EQ(m.network().gateway[3], 0xFE);

    EXPECT_EQ(
        ToHex(m.handleDatagram(datagram("CC CC AA AA 00 98 12 34 00 07 00 3F 00 0F 00 0F 00 01"))),
        "CC CC AA AA 00 98 12 11");
    EXPECT_EQ(m.reg(0x22), 1);

    // Operation settings: only the float voltage (mask bit 1), 54.3 V.
    Bytes op = Hex("CC CC AA AA 00 98 56 78 00 02 00 00 02 1F");
    // Seventeen words follow the eight-byte header. The first is the mask, 0002; after it come
    // word 0, which is zero, and word 1, 0x021F = 543. The rest is zero fill.
    op.resize(8 + 34, 0);
    EXPECT_EQ(ToHex(m.handleDatagram(op)), "CC CC AA AA 00 98 56 11");
    EXPECT_EQ(m.reg(0x31), 543);
    // Word 0 was sent as zero with its mask bit clear, so register 0x30 must keep its 1.
    EXPECT_EQ(m.reg(0x30), 1);  // unmasked words are not applied

    // ACL: range 2 (mask 1 bit 2) and the device id (mask 2 bit 2).
    Bytes acl = Hex("CC CC AA AA 00 98 32 10");
    // The masks travel as text characters, not as binary: '4' stands for the value 4, which is bit
    // 2.
    acl.push_back('4');
    acl.push_back('4');
    acl.push_back('1');
    // Five ranges of eight bytes, a first and a last address each. Only the second is selected,
    // and it fills registers 0x100A to 0x100D: 0A01, 0200, 0A01, 02FF.
    const Bytes ranges =
        Hex("0A 00 00 01 0A 00 00 FE 0A 01 02 00 0A 01 02 FF 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    acl.insert(acl.end(), ranges.begin(), ranges.end());
    for (char c : std::string("0A0B0C0D0E")) acl.push_back(std::uint8_t(c));
    EXPECT_EQ(ToHex(m.handleDatagram(acl)), "CC CC AA AA 00 98 32 11");
    EXPECT_EQ(m.reg(0x100A), 0x0A01);
    EXPECT_EQ(m.reg(0x100D), 0x02FF);
    // The ten digits make five bytes over three registers: 0A alone in the first, then 0B0C and
    // 0D0E.
    EXPECT_EQ(m.reg(0x1002), 0x0A);
    EXPECT_EQ(m.reg(0x1003), 0x0B0C);
    EXPECT_EQ(m.reg(0x1004), 0x0D0E);
    // A device id that is not ten hex digits is not acknowledged and not applied.
    acl.back() = 'Z';
    EXPECT_TRUE(m.handleDatagram(acl).empty());
    EXPECT_EQ(m.reg(0x1004), 0x0D0E);
}

TEST(ModelUdp, AlarmLogCountAndRecords) {
    ModelOptions o;
    o.livePlant = false;
    o.alarmRecords = 3;
    ControllerModel m(o);
    EXPECT_EQ(ToHex(m.handleDatagram(datagram("CC CC AA AA 00 12 34 56 00 05 01 00 00"))),
              "CC CC AA AA 00 12 34 78 01 00 03");
    // Indices count from zero: of three records, 2 is the last, and asking for 3 gets no answer.
    const Bytes record = m.handleDatagram(datagram("CC CC AA AA 00 12 34 56 00 06 02 00 02"));
    ASSERT_EQ(record.size(), 35u);
    EXPECT_EQ(record[8], 2);
    EXPECT_EQ(record[10], 2);  // index echo
    const auto& last = m.logs().alarms()[2];
    EXPECT_EQ(record[31], last.group);
    EXPECT_EQ(record[32], last.bit);
    EXPECT_EQ(record[33], last.state);
    EXPECT_TRUE(m.handleDatagram(datagram("CC CC AA AA 00 12 34 56 00 06 02 00 03")).empty());
}

// The first word is the kind of frame: 0 starts, 1 carries data, 2 ends. The second is the packet
// number in a data frame. For the 450-byte image the start sends 2 and the end 50: two full
// packets of 200 bytes plus 50.
Bytes updateFrame(std::uint16_t a, std::uint16_t b, const Bytes& chunk = {}) {
    Bytes f = Hex("12 12 34 34 00 40 10 10");
    f.push_back(std::uint8_t(a >> 8));
    f.push_back(std::uint8_t(a));
    f.push_back(std::uint8_t(b >> 8));
    f.push_back(std::uint8_t(b));
    f.insert(f.end(), chunk.begin(), chunk.end());
    return f;
}

TEST(ModelUdp, FirmwareArrivesOnceAndInOrder) {
    ModelOptions o;
    o.livePlant = false;
    ControllerModel m(o);
    Bytes image(450);
    // Neighbouring packets differ (byte 0 is 3, byte 200 is 123), so a swapped or repeated packet
    // would show in the comparison.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 7 + 3);
    auto chunk = [&](std::size_t from, std::size_t n) {
        // Packets are padded with zeros to a multiple of four, so the last 50 bytes travel as 52.
        // The 50 in the end frame tells the real size, and the stored image must not contain the
        // padding.
        Bytes c(image.begin() + long(from), image.begin() + long(from + n));
        while (c.size() % 4) c.push_back(0);
        return c;
    };
    // The reply ends in a result word, zero for success, and a second word that gives the packet
    // number when data is accepted.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(0, 2))), "12 12 34 34 00 40 18 10 00 00 00 00");
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(1, 1, chunk(0, 200)))),
              "12 12 34 34 00 40 18 10 00 00 00 01");
    // A retry of packet 1 is acknowledged again and not stored twice.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(1, 1, chunk(0, 200)))),
              "12 12 34 34 00 40 18 10 00 00 00 01");
    // Packet 3 before packet 2 is an error.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(1, 3, chunk(400, 50)))),
              "12 12 34 34 00 40 18 10 00 03 00 01");
    // The refused packet 3 did not end the update: packet 2 is still accepted, and then packet 3
    // in its turn.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(1, 2, chunk(200, 200)))),
              "12 12 34 34 00 40 18 10 00 00 00 02");
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(1, 3, chunk(400, 50)))),
              "12 12 34 34 00 40 18 10 00 00 00 03");
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(2, 50))), "12 12 34 34 00 40 18 10 00 00 00 02");

    const FirmwareImage& fw = m.firmware();
    EXPECT_TRUE(fw.complete);
    EXPECT_EQ(fw.bytes, image);
    EXPECT_EQ(fw.length, 450u);
    // The byte sum is kept to 16 bits, hence the mask.
    EXPECT_EQ(fw.byteSum, std::accumulate(image.begin(), image.end(), 0u) & 0xFFFF);
    const auto notices = m.takeNotices();
    ASSERT_FALSE(notices.empty());
    // rfind from position 0 is a prefix test; the digits of the sum are left open.
    EXPECT_EQ(notices.back().rfind("firmware: received 450 bytes, sum 0x", 0), 0u)
        << notices.back();
}

TEST(ModelUdp, ABusyControllerRefusesTheFirstStartOnly) {
    ModelOptions o;
    o.livePlant = false;
    o.updateBusyOnce = true;
    ControllerModel m(o);
    // Result 1 means busy. The option works once, so the same start frame succeeds when it is
    // repeated.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(0, 1))), "12 12 34 34 00 40 18 10 00 01 00 00");
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(0, 1))), "12 12 34 34 00 40 18 10 00 00 00 00");
}

TEST(ModelUdp, IncompleteFirmwareIsRefusedAtTheEndFrame) {
    ModelOptions o;
    o.livePlant = false;
    ControllerModel m(o);
    m.handleDatagram(updateFrame(0, 2));
    m.handleDatagram(updateFrame(1, 1, Bytes(200, 0xAA)));
    // Two full packets were announced and only one arrived, so the end is refused with result 3.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(2, 0))), "12 12 34 34 00 40 18 10 00 03 00 02");
    // The refused end also closes the update: the data packet sent next gets result 2, the answer
    // when no update is running.
    EXPECT_FALSE(m.firmware().complete);
    // A data packet with no update started.
    EXPECT_EQ(ToHex(m.handleDatagram(updateFrame(1, 1, Bytes(200, 0)))),
              "12 12 34 34 00 40 18 10 00 02 00 01");
}

}  // namespace
}  // namespace mvr::sim
