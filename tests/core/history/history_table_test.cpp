/*
 * Pins what the history viewers show and export, with HistoryKind as the key that selects window
 * layout, export title and file stem. Layout headings and widths are parallel lists matched by
 * index. The date helpers turn record text into a CivilDate and that into a spreadsheet day number
 * and back, refusing what is not a real day. Column fitting works on the finished table of
 * headings and rows.
 */
#include "core/history/history_table.h"

#include <gtest/gtest.h>

namespace mvr::history {
namespace {

TEST(HistoryLayout, HeadingsAndWidthsPerViewer) {
    const auto alarm = LayoutFor(HistoryKind::AlarmLog);
    EXPECT_EQ(alarm.className, "TfrmHistory");
    // The caption ends in a blank and is compared byte for byte, so trimming it breaks this check.
    EXPECT_EQ(alarm.caption, "이력 데이터 ");
    EXPECT_EQ(alarm.width, 900);
    EXPECT_EQ(alarm.height, 565);
    EXPECT_EQ(alarm.columnWidths, (std::vector<int>{27, 73, 61, 62, 65, 60, 63, 65, 61, 57, 246}));
    EXPECT_EQ(alarm.headings,
              (std::vector<std::string>{"Ord", "DATE", "TIME", "AC(V)", "DC(V)", "LC(A)", "BC(A)",
                                        "BT1(C)", "BT2(C)", "RT(C)", "Alarm"}));
    EXPECT_TRUE(alarm.hasLegendButton);

    // The data log shares the window but its last column carries no heading.
    const auto data = LayoutFor(HistoryKind::DataLog);
    EXPECT_EQ(data.headings.size(), 11u);
    // The blank heading keeps its place in the list. Dropping it would leave ten headings against
    // eleven widths.
    EXPECT_EQ(data.headings[10], "");
    EXPECT_EQ(data.columnWidths, alarm.columnWidths);

    const auto udp = LayoutFor(HistoryKind::UdpAlarmLog);
    EXPECT_EQ(udp.headings[10], "Alarm");
    // Only the last three widths differ from the alarm log: 70, 64 and 234 in place of 61, 57 and
    // 246.
    EXPECT_EQ(udp.columnWidths, (std::vector<int>{27, 73, 61, 62, 65, 60, 63, 65, 70, 64, 234}));

    const auto event = LayoutFor(HistoryKind::EventLog);
    EXPECT_EQ(event.className, "TfrmEventHistory");
    EXPECT_EQ(event.width, 856);
    EXPECT_EQ(event.columnWidths, (std::vector<int>{27, 73, 61, 62, 142, 184, 173, 65}));
    EXPECT_EQ(event.headings, (std::vector<std::string>{"Ord", "DATE", "TIME", "Set", "Event1",
                                                        "Event2", "Event3", "Value"}));
    EXPECT_FALSE(event.hasLegendButton);
}

TEST(HistoryExportNames, TitleAndFileStemPerViewer) {
    struct Case {
        HistoryKind kind;
        const char* title;
        const char* stem;
    };
    const Case cases[] = {
        {HistoryKind::AlarmLog, "MVR-2700 Alarm Log Data", "MVR-2700 Alarm Log(142530)"},
        // The data log is exported under the alarm log's words.
        {HistoryKind::DataLog, "MVR-2700 Alarm Log Data", "MVR-2700 Alarm Log(142530)"},
        {HistoryKind::EventLog, "MVR-2700 Event Log Data", "MVR-2700 Event Log(142530)"},
        {HistoryKind::UdpAlarmLog, "MVR-2700 Log Data", "MVR-2700(142530)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportTitle(c.kind), c.title);
        // The stem carries hour, minute and second without separators. Alarm and data logs share
        // their words, so exports of both in the same second get the same stem and need
        // NumberedFileName to tell them apart.
        EXPECT_EQ(ExportFileStem(c.kind, 14, 25, 30), c.stem);
    }
    // Each part is padded to two digits: 0, 5, 9 gives 000509.
    EXPECT_EQ(ExportFileStem(HistoryKind::AlarmLog, 0, 5, 9), "MVR-2700 Alarm Log(000509)");
}

TEST(HistoryExportNames, NumberedNamesNeverRepeat) {
    // Number 1 adds nothing to the name; from 2 on the number stands in brackets before the
    // extension. The extension may come with or without its dot, and the result has just one.
    EXPECT_EQ(NumberedFileName("MVR-2700(142530)", "xlsx", 1), "MVR-2700(142530).xlsx");
    EXPECT_EQ(NumberedFileName("MVR-2700(142530)", ".xlsx", 2), "MVR-2700(142530) (2).xlsx");
    EXPECT_EQ(NumberedFileName("a", "txt", 11), "a (11).txt");
}

TEST(HistoryLogType, MapsTheMenuItems) {
    EXPECT_EQ(KindForLogType(device::LogKind::Alarm), HistoryKind::AlarmLog);
    EXPECT_EQ(KindForLogType(device::LogKind::Data), HistoryKind::DataLog);
    EXPECT_EQ(KindForLogType(device::LogKind::Event), HistoryKind::EventLog);
    // 0 and 4 match no log type, so the result is empty and a caller has to test it before use.
    EXPECT_FALSE(KindForLogType(static_cast<device::LogKind>(0)));
    EXPECT_FALSE(KindForLogType(static_cast<device::LogKind>(4)));
    EXPECT_EQ(LogTypeFor(HistoryKind::EventLog), device::LogKind::Event);
}

TEST(HistoryDates, ParseOnlyRealDates) {
    EXPECT_EQ(ParseRecordDate("2025-08-07"), (CivilDate{2025, 8, 7}));
    // Slashes are accepted too, as long as both separators are the same.
    EXPECT_EQ(ParseRecordDate("2024/02/29"), (CivilDate{2024, 2, 29}));
    // Each text breaks one rule: fixed two-digit month, month range, leap year, matching
    // separators, digits only, exact length, days in the month.
    for (const char* bad : {"", "2025-8-07", "2025-13-01", "2025-02-29", "2025-08/07", "20a5-08-07",
                            "2025-00-10", "2025-08-07 ", "2000-04-31"}) {
        EXPECT_FALSE(ParseRecordDate(bad)) << bad;
    }
    // Month and day are padded, so the text can be read back by ParseRecordDate.
    EXPECT_EQ(FormatRecordDate({2025, 8, 7}), "2025-08-07");
}

TEST(HistoryDates, SpreadsheetDayNumbers) {
    struct Case {
        CivilDate date;
        long serial;
    };
    // Day 1 is 1 January 1900. Serial 60 belongs to no real date, so 28 February is 59 and 1 March
    // is 61, and later serials run one ahead of a true day count.
    const Case cases[] = {
        {{1900, 1, 1}, 1},     {{1900, 2, 28}, 59},   {{1900, 3, 1}, 61},
        {{2000, 1, 1}, 36526}, {{2025, 8, 7}, 45876}, {{2099, 12, 31}, 73050},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialFromDate(c.date), c.serial) << FormatRecordDate(c.date);
        EXPECT_EQ(DateFromSerial(c.serial), c.date) << c.serial;
    }
    // Numbering starts at 1, so zero and negative numbers give no date.
    EXPECT_FALSE(DateFromSerial(0));
    EXPECT_FALSE(DateFromSerial(60));  // the 1900 system's 29 February that never was
    EXPECT_FALSE(DateFromSerial(-3));
}

TEST(HistoryWidths, FitTheContentsNotTheTitle) {
    HistoryTable t;
    t.title = "MVR-2700 Alarm Log Data";
    t.headings = {"Ord", "DATE", "Event2"};
    // The second row has two cells for three columns. A short row must be accepted and simply adds
    // nothing to the third width.
    t.rows = {{"001", "2025-08-07", "구성정보 초기화"}, {"002", "2025-08-08"}};
    const auto w = FittedColumnWidths(t);
    ASSERT_EQ(w.size(), 3u);
    // Width is the widest cell or heading plus 2. Counting the 23-character title would have made
    // this column 25.
    EXPECT_DOUBLE_EQ(w[0], 5.0);   // "Ord" / "001" plus room; the long title is not counted
    EXPECT_DOUBLE_EQ(w[1], 12.0);  // "2025/08/07"
    EXPECT_DOUBLE_EQ(w[2], 17.0);  // seven Hangul letters of two units, a blank, room
    EXPECT_EQ(DisplayWidth("AB"), 2);
    // Counted in display units, not bytes: these three letters take nine bytes in UTF-8 but six
    // units on screen.
    EXPECT_EQ(DisplayWidth("초기화"), 6);
}

}  // namespace
}  // namespace mvr::history
