/*
 * Checks the frames that ask the controller for alarm-log data and the decoding of its answers.
 * Requests are compared byte for byte as hex text, while replies are built by the shared fixtures
 * and decoded into display cells. The alarm wording is also tried on its own, and a reply one byte
 * short must be turned down.
 */
#include "core/udp/alarm_log.h"

#include <gtest/gtest.h>

#include "tests/core/udp/udp_fixtures.h"
#include "tests/support/hex.h"

using mvr::test::ToHex;
using namespace mvr::udp;
using mvr::udp::test::LogRecordFields;
using mvr::udp::test::LogRecordReply;

TEST(UdpAlarmLog, RequestFrames) {
    EXPECT_EQ(ToHex(BuildLogRequest({0x00, 0x07}, kLogKindCount, 0)),
              "CC CC AA AA 00 12 34 56 00 07 01 00 00");
    // After eight fixed bytes come the two sequence bytes, the kind, and the index high byte
    // first, so 0x0102 ends as 01 02.
    EXPECT_EQ(ToHex(BuildLogRequest({0x01, 0x00}, kLogKindRecord, 0x0102)),
              "CC CC AA AA 00 12 34 56 01 00 02 01 02");
}

TEST(UdpAlarmLog, RecordCells) {
    LogRecordFields f;
    f.index = 9;
    f.words = {95, 535, 42, 0xFFFB, 25, 0xFFF6, 31};
    f.group = 2;
    f.number = 3;
    f.occurred = 1;
    const auto rec = DecodeLogRecord(LogRecordReply(f));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->index, 9);
    const std::vector<std::string> expected{
        "2025-08-07", "14:05:09", "095 V", "53.5 V", "042 A",
        "-5 A",       "+25 C",    "-10 C", "+31 C",  "DC OVER VOLT PROTECT"};
    EXPECT_EQ(rec->cells, expected);

    struct Dc {
        std::uint16_t v;
        const char* text;
    } dc[] = {{7, "00.7 V"}, {53, "05.3 V"}, {535, "53.5 V"}, {0, "  0 V"}, {1000, "1000 V"}};
    for (const auto& c : dc) {
        f.words[1] = c.v;
        // Date and time fill cells 0 and 1, so words[1] lands in cell 3.
        EXPECT_EQ(DecodeLogRecord(LogRecordReply(f))->cells[3], c.text) << c.v;
    }
}

TEST(UdpAlarmLog, AlarmTexts) {
    struct Case {
        // The number counts from 0, so group 5 with number 1 reads RECT #2.
        int group, number;
        bool occurred;
        int fault;
        const char* text;
    } cases[] = {
        {5, 1, false, 4, "RECT #2 FAIL ( OV ) Recov"},
        {5, 0, true, 0, "RECT #1 FAIL ( COM )"},
        {5, 0, true, 3, "RECT #1 FAIL ( )"},
        {5, 7, true, 7, " ( UV )"},
        {2, 3, true, 0, "DC OVER VOLT PROTECT"},
        {1, 2, false, 0, "AC NFB OFF Recov"},
        {3, 3, true, 0, "BATT QUALITY LOW"},
        {4, 4, true, 0, ""},    // beyond the group's names
        {1, 200, true, 0, ""},  // beyond the table
        {9, 0, false, 0, " Recov"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogAlarmText(c.group, c.number, c.occurred, c.fault), c.text) << c.text;
}

TEST(UdpAlarmLog, ShortRepliesAreNotRead) {
    auto rec = LogRecordReply({});
    EXPECT_TRUE(DecodeLogRecord(rec));
    rec.pop_back();
    EXPECT_FALSE(DecodeLogRecord(rec));
    auto count = test::LogCountReply(300);
    EXPECT_EQ(DecodeLogCount(count), 300);
    // A count reply must not pass as a record.
    EXPECT_FALSE(DecodeLogRecord(count));
    count.pop_back();
    EXPECT_FALSE(DecodeLogCount(count));
    EXPECT_FALSE(LogReplyKind(mvr::test::Hex("CC CC AA AA 00 12 34 78")));
}
