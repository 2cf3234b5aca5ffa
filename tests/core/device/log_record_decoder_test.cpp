/*
 * Feeds hand-built byte records to the log decoder, first as single rows and then as steps of a
 * running transfer. Small builders join a common head, a measurement block and a tail, so the row
 * tests can compare finished cells with known bytes. The transfer tests wrap the same records in a
 * reply body and pass them to step together with a LogTransfer that step changes. Calls inside
 * such a test must therefore keep their order, because one starts from the total, position and
 * flags the one before left behind.
 */
#include "core/device/log_record_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/device/alarm_catalogue.h"
#include "core/device/event_vocabulary.h"
#include "tests/support/hex.h"

namespace mvr::device {
namespace {

using test::Hex;
using Bytes = std::vector<std::uint8_t>;
using Cells = std::vector<std::string>;

// Head of 2025-08-07 09:05:03, record index 5.
constexpr char kHead[] = "00 05 19 08 07 09 05 03";
// AC 220, DC 4.8, load 5, battery -10 A, temps +125, -125, +31.
constexpr char kMeasurements[] = "00 DC 00 30 00 05 FF F6 00 7D FF 83 00 1F";

// Turns four values into bytes by way of hex text. With values from 0 to 255 the format used here
// needs 11 characters and a terminator, well inside the buffer; snprintf would cut longer text, so
// keep the arguments to one byte each.
Bytes hexf(const char* fmt, int a, int b, int c, int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return Hex(buf);
}

Bytes alarmRecord(int group, int bit, int state, int cause) {
    // The two texts join without a blank, as "...0300 DC...", so Hex has to accept digit pairs
    // that touch. Head, measurements and tail make 8 + 14 + 4 = 26 bytes.
    Bytes r = Hex(std::string(kHead) + kMeasurements);
    const Bytes tail = hexf("%02X %02X %02X %02X", group, bit, state, cause);
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
}

// Event records have no measurements: the 8-byte head is followed by four code bytes and a 16-bit
// value, 14 bytes in all.
Bytes eventRecord(int source, int type, int item, int subItem, int value) {
    Bytes r = Hex(kHead);
    const Bytes tail = hexf("%02X %02X %02X %02X", source, type, item, subItem);
    r.insert(r.end(), tail.begin(), tail.end());
    // The value goes in high byte first, and anything above 16 bits is dropped. 0xFFF6 becomes FF
    // F6.
    r.push_back(static_cast<std::uint8_t>(value >> 8));
    r.push_back(static_cast<std::uint8_t>(value & 0xFF));
    return r;
}

// The cells that data and alarm rows share. 0x0030 is 48 tenths and shows as "04.8 V"; the battery
// current and temperatures are signed words, so 0xFFF6 is 65526 - 65536 = -10. The load is padded
// to three digits.
const Cells kMeasurementCells = {"220 V", "04.8 V", "005 A", "-10 A", "+125 C", "-125 C", "+31 C"};

TEST(LogRecordTest, DataRecordCells) {
    const auto cells =
        LogRecordDecoder::decodeDataRecord(7, Hex(std::string(kHead) + kMeasurements));
    ASSERT_TRUE(cells);
    // The first cell is the row number passed in, 7, not the index 5 stored in the record. The
    // date bytes are plain binary: 0x19 is 25, which gives the year 2025.
    Cells expected = {"007", "2025-08-07", "09:05:03"};
    expected.insert(expected.end(), kMeasurementCells.begin(), kMeasurementCells.end());
    EXPECT_EQ(*cells, expected);
    EXPECT_EQ(cells->size(), static_cast<std::size_t>(kDataColumns));

    // Small and large values at the edges of their padding.
    const auto edge = LogRecordDecoder::decodeDataRecord(
        123, Hex("00 00 00 01 02 00 00 00  00 05 03 E8 04 D2 00 00 80 00 7F FF 00 00"));
    ASSERT_TRUE(edge);
    // 0x03E8 is 1000 tenths, the point where the padded format drops its decimal, hence "1000 V".
    // 0x04D2 is 1234 and outgrows its three digits uncut, and the two middle temperatures are the
    // limits of a signed word.
    const Cells expectedEdge = {"123",    "2000-01-02", "00:00:00", "005 V",    "1000 V",
                                "1234 A", "+0 A",       "-32768 C", "+32767 C", "+0 C"};
    EXPECT_EQ(*edge, expectedEdge);
}

TEST(LogRecordTest, AlarmTexts) {
    struct Case {
        int group, bit, state, cause;
        std::string text;
    };
    // The text is the catalogue name, then for group 5 the cause in brackets, then " Recov" when
    // the state is 0. States 1 and 9 add nothing. An unknown group or bit leaves the name empty
    // but keeps the other parts, so group 0 with state 0 gives just " Recov". Cause 3 has no word
    // and leaves the brackets empty.
    const std::vector<Case> cases = {
        {5, 0, 1, 7, "RECT #1 FAIL ( UV )"},
        {5, 1, 1, 3, "RECT #2 FAIL ( )"},
        {5, 1, 1, 1, "RECT #2 FAIL ( OUT )"},
        {5, 0, 0, 0, "RECT #1 FAIL ( COM ) Recov"},
        {5, 7, 1, 6, " ( FF )"},  // rectifier bit without a name
        {2, 1, 0, 0, "DC VOLT LOW Recov"},
        {1, 2, 1, 7, "AC NFB OFF"},  // the cause only matters for rectifiers
        {4, 3, 9, 0, "BATT TEMP2 SENSOR"},
        {3, 40, 1, 0, ""},
        {9, 0, 1, 0, ""},
        {0, 0, 0, 0, " Recov"},
    };
    for (const auto& c : cases) {
        const auto cells =
            LogRecordDecoder::decodeAlarmRecord(1, alarmRecord(c.group, c.bit, c.state, c.cause));
        ASSERT_TRUE(cells);
        // The size must hold before the next lines take iterators up to position 10 and read cell
        // 10.
        ASSERT_EQ(cells->size(), static_cast<std::size_t>(kAlarmColumns));
        EXPECT_EQ(Cells(cells->begin() + 3, cells->begin() + 10), kMeasurementCells);
        EXPECT_EQ((*cells)[10], c.text) << c.group << "/" << c.bit;
    }
}

// Checks how the codes of an event become words. Sources 0 and 9 both fall back to "Etc". For
// alarm types such as 2 and 5 the item is a bit in the alarm catalogue, so type 2 item 4 is "LOAD
// NFB1 OFF". Types without a name show their number, yet may still have named sub-items, as type
// 40 does.
TEST(LogRecordTest, EventVocabulary) {
    struct Case {
        int source, type, item, subItem, value;
        // Source, type, item, sub-item and value as text. Comparison is exact, so a trailing blank
        // as in "Energy Mode " counts.
        Cells columns;  // 3-7
    };
    // The value's format depends on the codes. Usually it is a signed word, 0xFFF6 giving "-10",
    // but under type 31 item 29 the same word gives "65526". ACL address parts print two octets,
    // 0xC0A8 as "192.168". Device IDs print each hex digit as a decimal number, so 0x00AB becomes
    // 0, 0, 10, 11 and reads "001011". ACL addresses take four sub-items apiece from 2 on: 21 - 2
    // = 19 is the fourth part of the fifth address, "ACL IP5 END2".
    const std::vector<Case> cases = {
        {9, 31, 31, 3, 0xC0A8, {"Etc", "Operate Set", "ACL Set", "ACL IP1 START2", "192.168"}},
        {1, 2, 4, 4, 0xFFF6, {"RS232", "DC ALARM", "LOAD NFB1 OFF", "Limit", "-10"}},
        {2,
         31,
         29,
         12,
         0xFFF6,
         {"TCP/IP", "Operate Set", "BQL Alarm", "Battery Current Alarm", "65526"}},
        {3, 31, 31, 32, 0x5678, {"LCD", "Operate Set", "ACL Set", "Device ID2", "5678"}},
        {4, 31, 31, 31, 0x00AB, {"UDP", "Operate Set", "ACL Set", "Device ID1", "001011"}},
        {5, 31, 31, 1, 0xFFFF, {"SNMP", "Operate Set", "ACL Set", "ACL Enable", "65535"}},
        {6, 31, 31, 21, 0x0A01, {"USB", "Operate Set", "ACL Set", "ACL IP5 END2", "10.1"}},
        {0, 31, 31, 18, 0x0000, {"Etc", "Operate Set", "ACL Set", "ACL IP5 START1", "0.0"}},
        {1, 31, 31, 40, 2, {"RS232", "Operate Set", "ACL Set", "Ethernet Speed", "2"}},
        {1, 21, 7, 2, 3, {"RS232", "Firmware Download", "1", "Stop", "3"}},
        {1, 22, 0, 2, 0, {"RS232", "Device Environment", "1", "Nok", "0"}},
        {1, 23, 0, 3, 0, {"RS232", "LOG History Init", "1", "Event Log", "0"}},
        {1, 32, 9, 1, 0, {"RS232", "Date Time Set", "1", "", "0"}},
        {1, 5, 1, 1, 1, {"RS232", "RECT ALARM", "RECT #2 FAIL", "Enable", "1"}},
        {1, 6, 9, 6, 0, {"RS232", "BMS ALARM", "9", "Alarm Name", "0"}},
        {1, 7, 2, 3, 0, {"RS232", "7", "2", "Detect Time Delay", "0"}},
        {1, 1, 40, 1, 0, {"RS232", "AC ALARM", "", "Enable", "0"}},
        {1, 31, 30, 1, 0, {"RS232", "Operate Set", "Alarm Test", "Test Start", "0"}},
        {1, 31, 30, 9, 0, {"RS232", "Operate Set", "Alarm Test", "Test End", "0"}},
        {1, 31, 11, 3, 0, {"RS232", "Operate Set", "FACTORY Reset", "구성정보 초기화", "0"}},
        {1, 31, 11, 2, 0, {"RS232", "Operate Set", "FACTORY Reset", "2", "0"}},
        {1, 31, 4, 5, 30, {"RS232", "Operate Set", "EQ MODE Set", "EQ Period", "30"}},
        {1,
         31,
         6,
         13,
         0,
         {"RS232", "Operate Set", "Battery Test Set", "Batt Test Alarm Stop", "0"}},
        {1, 31, 7, 1, 0, {"RS232", "Operate Set", "Energy Mode Set", "Energy Mode ", "0"}},
        {1, 31, 8, 6, 0, {"RS232", "Operate Set", "Temp Comp Set", "Temp Comp Center", "0"}},
        {1, 31, 9, 1, 0, {"RS232", "Operate Set", "LVD Set", "LLVD OFF ", "0"}},
        {1, 31, 12, 1, 1, {"RS232", "Operate Set", "Sound Set", "ON/OFF", "1"}},
        {1, 31, 15, 1, 0, {"RS232", "Operate Set", "Symmetry Status", "Info Change", "0"}},
        {1, 31, 16, 1, 0, {"RS232", "Operate Set", "Battery Mode", "MODE", "0"}},
        {1, 31, 18, 2, 0, {"RS232", "Operate Set", "Load Shunt", "Shunt Amp", "0"}},
        {1, 31, 19, 4, 0, {"RS232", "Operate Set", "AC MODE", "3Phase 380V Comm", "0"}},
        {1, 31, 21, 2, 0, {"RS232", "Operate Set", "Load Capacity", "Load Capa Delay", "0"}},
        {1, 31, 22, 1, 0, {"RS232", "Operate Set", "Temperature Use", "Use Change", "0"}},
        {1, 31, 27, 1, 0, {"RS232", "Operate Set", "27", "Rect Control", "0"}},
        {1, 31, 26, 1, 0, {"RS232", "Operate Set", "26", "", "0"}},
        {1, 31, 1, 1, 0, {"RS232", "Operate Set", "Charge Mode", "", "0"}},
        {1, 31, 29, 1, 0x8000, {"RS232", "Operate Set", "BQL Alarm", "Dischagre", "32768"}},
        {1, 33, 1, 14, 0, {"RS232", "Slope Set", "1", "Battery1 Cell 4 Volt", "0"}},
        {1, 33, 1, 15, 0, {"RS232", "Slope Set", "1", "Battery2 Cell 1 Volt", "0"}},
        {1, 33, 1, 8, 0, {"RS232", "Slope Set", "1", "Battery Amp(-)", "0"}},
        {1, 33, 2, 1, 0, {"RS232", "Slope Set", "1", "", "0"}},
        {1, 24, 1, 2, 0, {"RS232", "RECT Info Set", "1", "Unit Use/Unuse", "0"}},
        {1, 25, 2, 4, 0, {"RS232", "Digital Input Set", "2", "Map Change", "0"}},
        {1, 26, 3, 1, 0, {"RS232", "Dry Contact Set", "3", "Name", "0"}},
        {1, 27, 3, 5, 0, {"RS232", "Controller Info Set", "3", "Site Name", "0"}},
        {1, 30, 1, 4, 0, {"RS232", "Ac Fuse Info Set", "1", "4", "0"}},
        {1, 40, 2, 4, 0, {"RS232", "40", "2", "Map Change", "0"}},
        {1, 44, 2, 1, 0, {"RS232", "44", "2", "Use Change", "0"}},
        {1, 47, 0, 1, 0, {"RS232", "47", "0", "MODE", "0"}},
        {1, 49, 0, 3, 0, {"RS232", "49", "0", "Shunt Volt", "0"}},
        {1, 50, 3, 9, 0, {"RS232", "50", "3", "Battery Temp", "0"}},
        {1, 50, 3, 8, 0, {"RS232", "50", "3", "DI8", "0"}},
        {1, 51, 0, 4, 0, {"RS232", "51", "0", "Symm4", "0"}},
        {1, 51, 0, 8, 0, {"RS232", "51", "0", "Amp Offset", "0"}},
        {1, 60, 0, 0, 0, {"RS232", "Controller Reset", "0", "", "0"}},
        {1, 70, 0, 0, 0, {"RS232", "Watchdog Reset", "0", "", "0"}},
        {1, 99, 7, 1, 0x8001, {"RS232", "99", "7", "", "-32767"}},
    };
    for (const auto& c : cases) {
        const auto cells = LogRecordDecoder::decodeEventRecord(
            42, eventRecord(c.source, c.type, c.item, c.subItem, c.value));
        ASSERT_TRUE(cells);
        ASSERT_EQ(cells->size(), static_cast<std::size_t>(kEventColumns));
        EXPECT_EQ((*cells)[0], "042");
        EXPECT_EQ((*cells)[1], "2025-08-07");
        EXPECT_EQ((*cells)[2], "09:05:03");
        // Columns 0 to 2 are the same for all rows and were checked above; the rest must match the
        // table row in full, with no extra column.
        EXPECT_EQ(Cells(cells->begin() + 3, cells->end()), c.columns)
            << c.type << "/" << c.item << "/" << c.subItem;
    }
}

// Tries each length below the full record, from empty upwards. An alarm record begins with the
// layout of a data record, so the same prefixes serve both decoders: the data decoder accepts one
// as soon as it holds head and measurements, 8 + 14 = 22 bytes, and ignores what follows.
TEST(LogRecordTest, ShortRecordsAreRejected) {
    const Bytes alarm = alarmRecord(1, 0, 1, 0);
    const Bytes event = eventRecord(1, 2, 3, 4, 5);
    for (std::size_t n = 0; n < alarm.size(); ++n) {
        const Bytes prefix(alarm.begin(), alarm.begin() + n);
        EXPECT_FALSE(LogRecordDecoder::decodeAlarmRecord(1, prefix)) << n;
        EXPECT_EQ(LogRecordDecoder::decodeDataRecord(1, prefix).has_value(), n >= kDataRecordSize);
    }
    for (std::size_t n = 0; n < event.size(); ++n)
        EXPECT_FALSE(
            LogRecordDecoder::decodeEventRecord(1, Bytes(event.begin(), event.begin() + n)));
}

// A 0x41 sub-command-2 reply body around a record.
Bytes recordReply(int kind, const Bytes& record) {
    // The second byte counts what comes after it: the kind, the sub-command and the record. For an
    // alarm record that is 26 + 2 = 28. It is one byte, so a record here may have at most 253
    // bytes.
    Bytes b = {0x00, static_cast<std::uint8_t>(record.size() + 2), static_cast<std::uint8_t>(kind),
               0x02};
    b.insert(b.end(), record.begin(), record.end());
    return b;
}

TEST(TransferStepTest, ThreeRecordAlarmTransfer) {
    // Three records in total, starting at record 1, with both activity flags set.
    LogTransfer t{LogKind::Alarm, 3, 1, true, true};
    // Position times 100 divided by the total, rounded down: 100 / 3 = 33, 200 / 3 = 66, 300 / 3 =
    // 100.
    const std::vector<int> gauges = {33, 66, 100};
    for (int i = 1; i <= 3; ++i) {
        // The loop counter is also the alarm bit, so cell 10 has a different name in each round
        // and shows that this very record was decoded.
        const auto step = LogRecordDecoder::step(t, recordReply(1, alarmRecord(2, i, 1, 0)));
        EXPECT_EQ(step.window, HistoryWindow::AlarmData);
        EXPECT_EQ(step.gaugePercent, gauges[i - 1]);
        EXPECT_EQ(step.totalLabel, "전체 : 3");
        ASSERT_TRUE(step.decoded);
        // The row carries the position from before the step; the advance to the next record
        // happens afterwards.
        EXPECT_EQ(step.rowNumber, i);
        EXPECT_EQ(step.cells[0], "00" + std::to_string(i));
        EXPECT_EQ(step.cells[10], std::string(AlarmCatalogue::name(AlarmGroup::DC, i)));
        if (i < 3) {
            EXPECT_FALSE(step.completed);
            EXPECT_EQ(t.LogCurrent, i + 1);
            ASSERT_EQ(step.buttons.size(), 2u);
            for (const auto& b : step.buttons) {
                EXPECT_EQ(b.objectName, "bbtClose");
                EXPECT_FALSE(b.enabled);
            }
        } else {
            EXPECT_TRUE(step.completed);
            EXPECT_EQ(step.completionMessage, "3개 데이터\r저장됨!!");
            // The list is compared by index, so the order of the button changes is part of the
            // check as well as their states.
            const std::vector<std::pair<std::string, bool>> expected = {{"bbtReqStop", false},
                                                                        {"bbtNewInfo", true},
                                                                        {"bbtClose", true},
                                                                        {"bbtFileSave", true},
                                                                        {"bbtFileOpen", true}};
            ASSERT_EQ(step.buttons.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(step.buttons[k].window, HistoryWindow::AlarmData);
                EXPECT_EQ(step.buttons[k].objectName, expected[k].first);
                EXPECT_EQ(step.buttons[k].enabled, expected[k].second);
            }
        }
    }
    // Finishing clears the total and both flags. The completion message still says 3, so its count
    // is that of the transfer before the reset.
    EXPECT_EQ(t.LogTotal, 0);
    EXPECT_FALSE(t.LogActive);
    EXPECT_FALSE(t.DialogPollActive);

    // A late duplicate after the end: progress only, and no division by the zero total.
    const auto late = LogRecordDecoder::step(t, recordReply(1, alarmRecord(2, 1, 1, 0)));
    EXPECT_FALSE(late.decoded);
    EXPECT_EQ(late.gaugePercent, 0);
    EXPECT_EQ(late.totalLabel, "전체 : 0");
    EXPECT_TRUE(late.buttons.empty());
}

TEST(TransferStepTest, EventTransferCompletesInTheEventWindow) {
    LogTransfer t{LogKind::Event, 1, 1, true, true};
    // With a total of 1, the first record is also the last, and the step that decodes it also
    // completes the transfer.
    const auto step = LogRecordDecoder::step(t, recordReply(3, eventRecord(1, 60, 0, 0, 0)));
    EXPECT_EQ(step.window, HistoryWindow::Event);
    ASSERT_TRUE(step.completed);
    EXPECT_EQ(step.cells[4], "Controller Reset");
    EXPECT_EQ(step.completionMessage, "1개 데이터\r저장됨!!");
    // Completion touches two buttons in this window, against five in the alarm window.
    ASSERT_EQ(step.buttons.size(), 2u);
    EXPECT_EQ(step.buttons[0].objectName, "bbtClose");
    EXPECT_EQ(step.buttons[1].objectName, "bbtFileSave");
    EXPECT_TRUE(step.buttons[0].enabled && step.buttons[1].enabled);
}

TEST(TransferStepTest, InactiveZeroTotalAndShortRecords) {
    // Not active: the progress is shown, nothing else.
    LogTransfer idle{LogKind::Data, 4, 2, false, false};
    auto step =
        LogRecordDecoder::step(idle, recordReply(2, Hex(std::string(kHead) + kMeasurements)));
    // Position 2 of 4 gives 2 * 100 / 4 = 50, and the position does not move.
    EXPECT_EQ(step.gaugePercent, 50);
    EXPECT_FALSE(step.decoded);
    EXPECT_EQ(idle.LogCurrent, 2);

    // Active with a total of 0 never divides and decodes nothing.
    LogTransfer zero{LogKind::Data, 0, 1, true, true};
    step = LogRecordDecoder::step(zero, recordReply(2, Hex(std::string(kHead) + kMeasurements)));
    EXPECT_EQ(step.gaugePercent, 0);
    EXPECT_FALSE(step.decoded);
    // A zero total does not end the transfer; the active flag stays set.
    EXPECT_TRUE(zero.LogActive);

    // A short record is not a row: the same record is asked again.
    LogTransfer t{LogKind::Data, 5, 3, true, true};
    // Only the 8-byte head arrives, without measurements. Position 3 must survive, because the
    // next request is worked out from it.
    step = LogRecordDecoder::step(t, recordReply(2, Hex(kHead)));
    EXPECT_TRUE(step.rejected);
    EXPECT_FALSE(step.decoded);
    EXPECT_EQ(t.LogCurrent, 3);
    EXPECT_TRUE(step.buttons.empty());
    // Two bytes cannot even hold the kind and sub-command, so this has to be rejected before
    // either is read.
    step = LogRecordDecoder::step(t, Hex("00 02"));
    EXPECT_TRUE(step.rejected);

    // A data record in a data transfer has ten columns.
    step = LogRecordDecoder::step(t, recordReply(2, Hex(std::string(kHead) + kMeasurements)));
    // Row 3 decodes normally after two rejections, which shows they left the transfer usable.
    ASSERT_TRUE(step.decoded);
    EXPECT_EQ(step.cells.size(), static_cast<std::size_t>(kDataColumns));
    EXPECT_EQ(step.cells[0], "003");
}

}  // namespace
}  // namespace mvr::device
