// Register batches: ACL, date and time, calibration, alarm test.
#include <gtest/gtest.h>

#include "core/forms/acl_settings.h"
#include "core/forms/alarm_test.h"
#include "core/forms/calibration.h"
#include "core/forms/date_time.h"

namespace mvr::forms {
namespace {

// Ten decimal digits are stored one per nibble, so each register reads in hex as the digits typed.
// The first two go to 0x1002 as 0x90, the next four to 0x1003 as 0x8172 and the last four to
// 0x1004 as 0x6354.
TEST(AclBatch, DeviceIdDigitsIntoNibbles) {
    AclForm f;
    f.tickDeviceId = true;
    f.deviceId = "9081726354";
    auto r = buildAclBatch(f);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), (Batch{{0x1002, 0x90}, {0x1003, 0x8172}, {0x1004, 0x6354}}));
}

TEST(AclBatch, RangeTwoAndOrder) {
    AclForm f;
    // Index 1 is range two, at 0x100A to 0x100D. A register holds two octets, the first in the
    // high byte: 10 and 1 give 0x0A01, 2 and 255 give 0x02FF.
    f.ranges[1] = {true, {"10", "1", "2", "0"}, {"10", "1", "2", "255"}};
    auto r = buildAclBatch(f);
    ASSERT_TRUE(r.ok());
    // Appended start to end; the engine sends 0x100D first.
    EXPECT_EQ(r.value(),
              (Batch{{0x100A, 0x0A01}, {0x100B, 0x0200}, {0x100C, 0x0A01}, {0x100D, 0x02FF}}));

    AclForm g;
    g.tickSpeed = true;
    g.speedIndex = 2;
    // With four registers to a range, index 4 ends at 0x1019, which takes the last two end octets,
    // 7 and 8. The speed write stays at the front of the batch.
    g.ranges[4] = {true, {"1", "2", "3", "4"}, {"5", "6", "7", "8"}};
    auto s = buildAclBatch(g);
    EXPECT_EQ(s.value().front(), (RegisterWrite{0x1001, 2}));
    EXPECT_EQ(s.value().back(), (RegisterWrite{0x1019, 0x0708}));

    EXPECT_TRUE(buildAclBatch(AclForm{}).value().empty());
}

TEST(AclBatch, BadDeviceIdOrOctetIsRefused) {
    // Nine digits, eleven digits, a letter, nothing, and a blank inside ten characters. The last
    // one has the right length, so a length check alone would let it through.
    for (const char* id : {"908172635", "90817263541", "90817a6354", "", "9081 26354"}) {
        AclForm f;
        f.tickDeviceId = true;
        f.deviceId = id;
        auto r = buildAclBatch(f);
        ASSERT_FALSE(r.ok()) << id;
        EXPECT_EQ(r.error().field, "edtDeviceID");
    }
    AclForm f;
    // 256 is the first value that no longer fits an octet. Field names count from 1, so the fourth
    // end octet of index 0 is reported as edtAclEnd1_4.
    f.ranges[0] = {true, {"10", "1", "2", "0"}, {"10", "1", "2", "256"}};
    auto r = buildAclBatch(f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "edtAclEnd1_4");
}

// A complete, valid clock, so that a test can spoil one field and know that this field caused the
// result. The day is a number, the other fields are text.
DateTimeForm clock() { return {"2031", "12", 31, "23", "58", "59"}; }

TEST(DateTimeBatch, SecondFirstInTheQueueSoItLeavesLast) {
    auto r = buildDateTimeBatch(clock());
    ASSERT_TRUE(r.ok());
    // A batch leaves from its back, so minute, hour, day, month and year go out first and register
    // 6, the second, closes the set.
    EXPECT_EQ(r.value(), (Batch{{6, 59}, {1, 2031}, {2, 12}, {3, 31}, {4, 23}, {5, 58}}));
    DateTimeForm plain = clock();
    plain.month = "8";
    plain.day = 7;
    // Index 2 is the month because the second occupies index 0. The unpadded "8" gives plain 8.
    EXPECT_EQ(buildDateTimeBatch(plain).value()[2], (RegisterWrite{2, 8}));
}

TEST(DateTimeBatch, EmptyFieldsSendNothingSilently) {
    // One field is blanked per round. The result is still ok but holds no writes, so a caller has
    // to test for an empty batch as well as for an error.
    for (int i = 0; i < 6; ++i) {
        DateTimeForm f = clock();
        switch (i) {
            case 0:
                f.year.clear();
                break;
            case 1:
                f.month.clear();
                break;
            case 2:
                // The day is a number, so 0 plays the part of the empty text.
                f.day = 0;
                break;
            case 3:
                f.hour.clear();
                break;
            case 4:
                f.minute.clear();
                break;
            case 5:
                f.second.clear();
                break;
        }
        auto r = buildDateTimeBatch(f);
        ASSERT_TRUE(r.ok()) << i;
        EXPECT_TRUE(r.value().empty()) << i;
    }
}

TEST(DateTimeBatch, ValuesOutsideTheClockAreRefused) {
    DateTimeForm month = clock();
    month.month = "13";
    EXPECT_EQ(buildDateTimeBatch(month).error().field, "cbMonth");
    DateTimeForm text = clock();
    text.month = "ab";
    EXPECT_EQ(buildDateTimeBatch(text).error().field, "cbMonth");
    DateTimeForm negative = clock();
    negative.month = "-1";
    EXPECT_EQ(buildDateTimeBatch(negative).error().field, "cbMonth");
    DateTimeForm feb = clock();
    feb.year = "2100";
    feb.month = "2";
    // 2100 divides by 100 but not by 400 and has no 29 February; 2024 has one. The error names the
    // calendar, not the month or year box.
    feb.day = 29;
    EXPECT_EQ(buildDateTimeBatch(feb).error().field, "EngCalendar1");
    feb.year = "2024";
    EXPECT_TRUE(buildDateTimeBatch(feb).ok());
}

CalibrationForm zeros() {
    CalibrationForm f;
    for (int i = 0; i < kCalibrationCount; ++i) {
        // Complete texts in the shape of each field: two decimals at index 1, two plain digits
        // from index 5 on, one decimal elsewhere.
        f.texts[i] = i == 1 ? "00.00" : i >= 5 ? "00" : "000.0";
    }
    return f;
}

TEST(CalibrationBatch, DigitsReadAsOneNumber) {
    CalibrationForm f = zeros();
    f.ticked[0] = true;
    f.texts[0] = "230.0";
    // The point is dropped before reading: "230.0" becomes 2300, which is 0x08FC.
    EXPECT_EQ(buildCalibrationBatch(f).value(), (Batch{{0x70, 0x08FC}}));

    CalibrationForm zero = zeros();
    zero.ticked[1] = true;  // "00.00": a zero is never sent
    EXPECT_TRUE(buildCalibrationBatch(zero).value().empty());

    CalibrationForm all = zeros();
    all.ticked.fill(true);
    // Indexes 3 and 4 both write register 0x76, as 15 and 25. Both writes must stay in the batch,
    // so it cannot be keyed by register.
    all.texts = {"220.5", "54.25", "012.3", "001.5", "002.5", "24", "25"};
    // Appended in table order: the "(-)" value leaves before the "(+)" value.
    EXPECT_EQ(buildCalibrationBatch(all).value(), (Batch{{0x70, 2205},
                                                         {0x73, 5425},
                                                         {0x75, 123},
                                                         {0x76, 15},
                                                         {0x76, 25},
                                                         {0x77, 24},
                                                         {0x78, 25}}));
}

TEST(CalibrationBatch, IncompleteFieldBlocksEvenWhenUnticked) {
    CalibrationForm f = zeros();
    f.ticked[6] = true;
    f.texts[6] = "25";
    // The text has the full five characters but a blank among them; "01.5" below is one character
    // short. Either stops the whole batch, although only index 6 is ticked.
    f.texts[2] = "01 .5";
    auto r = buildCalibrationBatch(f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "edtLoadCurrent");
    f.texts[2] = "01.5";
    EXPECT_FALSE(buildCalibrationBatch(f).ok());
}

TEST(AlarmTestBatch, OnOffWrittenAfterTheSelection) {
    AlarmTestForm off;
    // Without tickTest, 0x66 is left out, but the five selection registers are still written,
    // zeros included.
    off.bits = {0, 0, 0, 0, 0};
    EXPECT_EQ(buildAlarmTestBatch(off),
              (Batch{{0x67, 0}, {0x68, 0}, {0x69, 0}, {0x6A, 0}, {0x6B, 0}}));

    AlarmTestForm on;
    on.tickTest = true;
    on.testIndex = 1;
    // Entry n goes to 0x67 + n, so the 4 lands in 0x68 and the 2 in 0x6B. 0x66 stands at the front
    // and therefore leaves after them.
    on.bits = {0, 4, 0, 0, 2};  // "DC OVER CURRENT", "RECT #2 FAIL"
    EXPECT_EQ(buildAlarmTestBatch(on),
              (Batch{{0x66, 1}, {0x67, 0}, {0x68, 4}, {0x69, 0}, {0x6A, 0}, {0x6B, 2}}));
}

}  // namespace
}  // namespace mvr::forms
