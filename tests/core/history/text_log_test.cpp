/*
 * Checks the text log from decoded registers to the finished file. Status texts become a
 * TextLogSample, FormatLogLine turns that into one line, TextLog collects lines under the legend,
 * and JoinCrLf makes the file contents. append reports when the log is full but does not start
 * over by itself; the caller takes the lines and then calls restart.
 */
#include "core/history/text_log.h"

#include <gtest/gtest.h>

#include "core/device/device_snapshot.h"

namespace mvr::history {
namespace {

TEST(TextLogLegend, IsTheThirteenLinesByteForByte) {
    const std::string rule1 =
        "---------------------Alarm1---------------------------------------------------------------"
        "---------------";
    // Neighbouring literals join into one string, so the commas separate the thirteen entries, not
    // the source lines. Double and trailing blanks are part of the expected bytes.
    const std::vector<std::string> expected{
        rule1,
        "Alarm1 //0x0001 : AC_OV,    0x0002 : AC_UV,   0x0004 : AC_NFB_OFF ",
        "---------------------Alarm2---------------------------------------------------------------"
        "---------------",
        "Alarm2 //0x0001 : DC_OV,    0x0002 : DC_UV,   0x0004 : DC_OC,   0x0008 : DC_OVP ",
        "           //0x0010 : LOAD_NFB1_OFF, 0x0020 : LOAD_NFB2_OFF ",
        "---------------------Alarm3---------------------------------------------------------------"
        "---------------",
        "Alarm3 //0x0001 : BATT_LOW_VOLT, 0x0002 : BLVD_OPEN, 0x0004 : BATT_NFB_OFF, 0x0008 : "
        "BATT_QUALITY_LOW ",
        "---------------------Alarm4---------------------------------------------------------------"
        "---------------",
        "Alarm4 //0x0001 : BATT1_OT, 0x0002 : BATT2_OT,  0x0004 : BATT1_SENSOR, 0x0008 : "
        "BATT2_SENSOR ",
        "---------------------Alarm5---------------------------------------------------------------"
        "---------------",
        "Alarm5 //0x0001 : RECT1_F,  0x0002 : RECT2_F ",
        "--------------------------------------------------------------------------------------"
        "--------------------",
        "    Date/Time;  ACV;  DC Volt;  Batt Volt;  DC Amp;  Batt Amp;  BTemp1;  BTemp2;  RTemp; "
        " Alarm1;  Alarm2;  Alarm3;  Alarm4;  Alarm5; ",
    };
    EXPECT_EQ(LogLegend(), expected);
    // The dashes counted: 21 + name + 78, and a closing rule of 106.
    EXPECT_EQ(rule1.size(), 105u);
    EXPECT_EQ(rule1.find("Alarm1"), 21u);
    // Index 11 is the closing rule, one dash longer than the named rules; the column headings
    // follow at index 12.
    EXPECT_EQ(LogLegend()[11], std::string(106, '-'));
}

TEST(TextLogLine, JoinsClockAndThirteenValues) {
    TextLogSample s;
    s.dateText = "2025-08-07";
    s.timeText = "14:25:30";
    // The values are finished texts with their units, in the order of the legend's last line:
    // eight measurements, then the five alarm words.
    s.values = {"220 V", "53.5 V", "53.4 V", "25 A",   "-5 A",   "+25 C", "+26 C",
                "+30 C", "0x0000", "0x0002", "0x0000", "0x0001", "0x0000"};
    EXPECT_EQ(FormatLogLine(s),
              "[2025-08-07  14:25:30] ; 220 V ; 53.5 V ; 53.4 V ; 25 A ; -5 A ; +25 C ; +26 C ; "
              "+30 C ; 0x0000 ; 0x0002 ; 0x0000 ; 0x0001 ; 0x0000 ; ");

    // Before any status block the texts are empty.
    std::string empty = "[  ] ; ";
    // An empty value still writes its separator, so the columns keep their positions.
    for (int i = 0; i < 13; ++i) empty += " ; ";
    EXPECT_EQ(FormatLogLine(TextLogSample{}), empty);
}

TEST(TextLogLine, SampledFromTheDecodedStatusBlock) {
    device::RegisterImage image{};
    // Raw register values: 535 is in tenths and prints as 53.5 V, while 0xFFFB is a signed 16-bit
    // number and prints as -5 A.
    image.set(0x07, 220);
    image.set(0x0A, 535);
    image.set(0x0D, 0xFFFB);
    image.set(0x19, 0x0004);
    const auto texts = device::BuildStatusTexts(image);
    const std::string line = FormatLogLine(SampleOf(texts));
    // rfind from position 0 can match only at the start, so this is a prefix test. The clock is
    // taken from the decoded texts because the image sets no clock registers.
    EXPECT_EQ(line.rfind("[" + texts.ControllerDateText + "  " + texts.ControllerTimeText +
                             "] ; 220 V ; 53.5 V ; ",
                         0),
              0u)
        << line;
    // The separators on both sides make sure that a whole value matches and not the tail of a
    // longer one.
    EXPECT_NE(line.find(" ; -5 A ; "), std::string::npos) << line;
    EXPECT_NE(line.find(" ; 0x0004 ; "), std::string::npos) << line;
}

TEST(TextLogFile, NameAndLineEnds) {
    // Month, day and time are padded to two digits, which keeps the stem at one length and makes
    // names sort by time.
    EXPECT_EQ(TextLogFileStem(2025, 8, 7, 9, 5, 3), "MVR-2700_20250807090503");
    // Every line gets its own CR LF, the empty one and the last one included, and trailing blanks
    // stay. No lines give an empty text, not a lone line end.
    EXPECT_EQ(JoinCrLf({"a", "", "b c "}), "a\r\n\r\nb c \r\n");
    EXPECT_EQ(JoinCrLf({}), "");
}

TEST(TextLogRollOver, The1001stLineIsDueAndRestartBringsTheLegendBack) {
    TextLog log;
    log.addLegend();
    ASSERT_EQ(log.lines().size(), 13u);
    // 13 legend lines and 987 data lines make 1000, and append returns false up to that point.
    for (int i = 0; i < 987; ++i) ASSERT_FALSE(log.append("line"));
    EXPECT_EQ(log.lines().size(), 1000u);
    // The line that returns true has already been stored. A caller saves all 1001 lines and only
    // then calls restart, which discards them.
    EXPECT_TRUE(log.append("line"));
    EXPECT_EQ(log.lines().size(), 1001u);  // 13 legend lines and 988 data lines
    const std::string file = JoinCrLf(log.lines());
    std::size_t crlf = 0;
    // The search resumes two characters on, past the pair just found.
    for (std::size_t p = file.find("\r\n"); p != std::string::npos; p = file.find("\r\n", p + 2)) {
        ++crlf;
    }
    EXPECT_EQ(crlf, 1001u);
    log.restart();
    EXPECT_EQ(log.lines(), LogLegend());
    // Unlike restart, clear leaves no legend behind, so addLegend is needed before logging again.
    log.clear();
    EXPECT_TRUE(log.lines().empty());
}

TEST(TextLogIntervals, EightItemsFromTwoSecondsToAnHour) {
    // The loop runs over the table's size and indexes this list, so the two have to be extended
    // together.
    const int expected[8] = {2000, 10000, 60000, 120000, 300000, 600000, 1800000, 3600000};
    for (std::size_t i = 0; i < kTextLogIntervals.size(); ++i) {
        EXPECT_EQ(kTextLogIntervals[i].milliseconds, expected[i]) << i;
    }
    EXPECT_STREQ(kTextLogIntervals[0].caption, "2sec");
    EXPECT_STREQ(kTextLogIntervals[7].caption, "1Hour");
}

}  // namespace
}  // namespace mvr::history
