/*
 * Checks how the operation settings form becomes register writes and how register values become
 * form fields again. Each item has a tick, a typed text and a list index; buildOperationBatch
 * walks the item table it is given, encodes the ticked items and returns either a batch or the
 * first error. That table decides which items count and in what order they are written, so one
 * form type serves several dialogs. displayOpRegister works in the other direction, from one
 * register value to the field shown.
 */
#include "core/forms/operation_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace mvr::forms {
namespace {

// Keeps the order of the writes, so comparing the result checks the sequence as well as the set.
std::vector<std::uint16_t> registersOf(const Batch& b) {
    std::vector<std::uint16_t> r;
    for (const auto& w : b) r.push_back(w.reg);
    return r;
}

TEST(OperationEncoding, TypedTextsBecomeRegisterValues) {
    struct Case {
        OpEncoding encoding;
        const char* text;
        // An int, so that a register value such as 0xFFFB stays positive and cannot be mistaken
        // for the -1 marker.
        int expected;  // -1: conversion error
    } cases[] = {
        {OpEncoding::Tenths, "54.3", 543},    {OpEncoding::Tenths, "0.0", 0},
        {OpEncoding::Tenths, "44", 440},      {OpEncoding::Tenths, "3.05", 30},
        {OpEncoding::Tenths, "", -1},         {OpEncoding::Tenths, "5x", -1},
        {OpEncoding::Tenths, "-1.0", -1},     {OpEncoding::Whole, "15", 15},
        {OpEncoding::Whole, " 7 ", 7},        {OpEncoding::Whole, "1.5", -1},
        {OpEncoding::Whole, "70000", -1},     {OpEncoding::WholeReal, "3.9", 3},
        {OpEncoding::WholeReal, "105", 105},  {OpEncoding::Signed, "-5", 0xFFFB},
        {OpEncoding::Signed, "-5.7", 0xFFFB}, {OpEncoding::Signed, "50.0", 50},
        {OpEncoding::Signed, "0.0", 0},       {OpEncoding::Signed, "-40000", -1},
        {OpEncoding::Tenths, "inf", -1},      {OpEncoding::Tenths, "nan", -1},
    };
    for (const Case& c : cases) {
        auto r = encodeOpValue(c.encoding, "spinX", c.text);
        if (c.expected < 0) {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error().field, "spinX");
            EXPECT_NE(r.error().message().find(c.text), std::string::npos);
        } else {
            ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message();
            EXPECT_EQ(r.value(), c.expected) << c.text;
        }
    }
}

TEST(OperationBatch, TickedItemsInTableOrderOnly) {
    OperationForm f;
    f[OpItem::FloatVoltage] = {true, "54.3"};
    f[OpItem::DataLogPeriod].ticked = true;
    f[OpItem::DataLogPeriod].index = 4;  // "1 Hour"
    f[OpItem::BqlAlarmRelease].ticked = true;
    f[OpItem::BqlAlarmRelease].index = 0;  // "해제 "
    // This text would be a conversion error if it were read, so the test also proves that unticked
    // items are skipped before encoding.
    f[OpItem::EqualiseVoltage] = {false, "not read because unticked"};
    auto r = buildOperationBatch(f, kPointSettingItems, 1);
    ASSERT_TRUE(r.ok());
    // Appended in table order; the engine sends the last appended (0x5C) first.
    EXPECT_EQ(r.value().writes, (Batch{{0x31, 543}, {0x45, 5}, {0x5C, 1}}));
    EXPECT_FALSE(r.value().capacityChanged);
}

TEST(OperationBatch, ListsWithoutSelectionAndCommands) {
    OperationForm f;
    f[OpItem::ChargeMode].ticked = true;       // controller reported mode 6: no selection
    f[OpItem::BqlAlarmRelease].ticked = true;  // ticked but "해제 " not selected
    auto r = buildOperationBatch(f, kPointSettingItems, 0x1234);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().writes.empty());

    // For the discharge test, list index 0 writes the third argument of buildOperationBatch
    // unchanged and index 1 writes 2. Unlike the lists above, a missing selection still produces a
    // write, with value 0.
    const std::pair<int, std::uint16_t> tests[] = {{0, 0x1234}, {1, 2}, {-1, 0}};
    for (auto [index, value] : tests) {
        OperationForm t;
        t[OpItem::ManualDischargeTest].ticked = true;
        t[OpItem::ManualDischargeTest].index = index;
        auto b = buildOperationBatch(t, kPointSettingItems, 0x1234);
        EXPECT_EQ(b.value().writes, (Batch{{0x48, value}})) << index;
    }
    OperationForm modes;
    modes[OpItem::ChargeMode].ticked = true;
    // The three list entries write 1, 3 and 4. Mode 2 cannot be chosen here; when the controller
    // reports it, the display test below shows it as the first entry, like mode 1.
    const std::uint16_t expected[] = {1, 3, 4};
    for (int i = 0; i < 3; ++i) {
        modes[OpItem::ChargeMode].index = i;
        EXPECT_EQ(buildOperationBatch(modes, kPointSettingItems, 1).value().writes,
                  (Batch{{0x30, expected[i]}}));
    }
}

TEST(OperationBatch, FirstBadFieldStopsEverything) {
    OperationForm f;
    f[OpItem::FloatVoltage] = {true, "54.0"};
    // Both this text and the empty one below are invalid. The error names the item that comes
    // first in the table, and the valid float voltage is not sent on its own, because a failed
    // result carries no batch.
    f[OpItem::EqChargeCurrent] = {true, "12.5"};
    f[OpItem::AcVoltHigh] = {true, ""};
    auto r = buildOperationBatch(f, kPointSettingItems, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "spinEqChargeCurrent");
}

TEST(OperationDisplay, RegistersShownOnOpening) {
    EXPECT_EQ(displayOpRegister(OpItem::ChargeMode, 6).index, -1);
    EXPECT_EQ(displayOpRegister(OpItem::ChargeMode, 6, true).index, 0);  // TCP dialog: "Auto"
    EXPECT_EQ(displayOpRegister(OpItem::ChargeMode, 1).index, 0);
    EXPECT_EQ(displayOpRegister(OpItem::ChargeMode, 2).index, 0);
    EXPECT_EQ(displayOpRegister(OpItem::ChargeMode, 3).index, 1);
    EXPECT_EQ(displayOpRegister(OpItem::ChargeMode, 4).index, 2);
    // A limit of 35 is index 7 and 40 is index 8; a value off the list, such as 13, falls back to
    // index 8 too.
    EXPECT_EQ(displayOpRegister(OpItem::ChargeCurrentLimit, 35).index, 7);
    EXPECT_EQ(displayOpRegister(OpItem::ChargeCurrentLimit, 40).index, 8);
    EXPECT_EQ(displayOpRegister(OpItem::ChargeCurrentLimit, 13).index, 8);
    EXPECT_EQ(displayOpRegister(OpItem::CompensationUse, 7).index, 1);
    // The list index is the register value minus one, so 0 selects nothing.
    EXPECT_EQ(displayOpRegister(OpItem::DataLogPeriod, 1).index, 0);
    EXPECT_EQ(displayOpRegister(OpItem::DataLogPeriod, 0).index, -1);
    EXPECT_EQ(displayOpRegister(OpItem::BatteryCapacity, 9).index, -1);
    // Read as signed 16 bits: 0xFFF6 is -10.
    EXPECT_EQ(displayOpRegister(OpItem::CompensationLowTemp, 0xFFF6).text, "-10");
    EXPECT_EQ(displayOpRegister(OpItem::CompensationHighTemp, 50).text, "50");
    EXPECT_EQ(displayOpRegister(OpItem::FloatVoltage, 543).text, "54.3");
    EXPECT_EQ(displayOpRegister(OpItem::FloatVoltage, 0).text, "0.0");  // shown unclamped
    EXPECT_EQ(displayOpRegister(OpItem::EqChargeCurrent, 0).whole, 0);
    EXPECT_EQ(displayOpRegister(OpItem::ManualDischargeTest, 1).index, -1);
}

TEST(OperationForm, SelectAllWritesThirtySixRegistersAndNoDischargeTest) {
    OperationForm f;
    for (OpItem item : kPointSettingItems) {
        OpField& field = f[item];
        if (auto d = defaultOpField(item)) field = *d;
        // An item without a default gets both a text and an index, so whichever of the two its
        // encoding reads is valid and the batch does not stop there.
        if (field.text.empty() && field.index < 0) {
            // The hidden items keep what was loaded.
            field.text = "1";
            field.index = 0;
        }
        // Select-all leaves the discharge test (0x48) and the alarm release (0x5C) unticked; the
        // loop below makes sure neither is written, since both are commands and not settings.
        field.ticked = selectAllTicks(item);
    }
    auto r = buildOperationBatch(f, kPointSettingItems, 0x00AA);
    ASSERT_TRUE(r.ok()) << r.error().message();
    const Batch& w = r.value().writes;
    EXPECT_EQ(w.size(), 36u);
    EXPECT_TRUE(r.value().capacityChanged);  // so the engine follows up with (0x37, 10)
    for (const auto& e : w) {
        EXPECT_NE(e.reg, 0x48);
        EXPECT_NE(e.reg, 0x5C);
    }
    // This is the table's order, not ascending register order: 0x44 comes between 0x36 and 0x37.
    // The indexes used below depend on it, w[7] being 0x44.
    const std::vector<std::uint16_t> expected = {
        0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x44, 0x37, 0x38, 0x39, 0x3A,
        0x3F, 0x40, 0x43, 0x45, 0x47, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
        0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5F};
    EXPECT_EQ(registersOf(w), expected);
    // The defaults as written.
    EXPECT_EQ(w[0], (RegisterWrite{0x30, 3}));
    EXPECT_EQ(w[7], (RegisterWrite{0x44, 3}));
    EXPECT_EQ(w[8], (RegisterWrite{0x37, 10}));
    EXPECT_EQ(w[13], (RegisterWrite{0x40, 50}));
    EXPECT_EQ(w[20], (RegisterWrite{0x4C, 5}));
    EXPECT_EQ(w[21], (RegisterWrite{0x4D, 1}));
    EXPECT_EQ(w[22], (RegisterWrite{0x4E, 3}));
}

TEST(OperationForm, TcpDialogItemsAndLabels) {
    OperationForm f;
    f[OpItem::FloatVoltage] = {true, "53.5"};
    f[OpItem::BqlDiagnosisTime] = {true, "24"};
    // Ticked and valid, yet it must not show up in the batch: the table decides, not the tick
    // alone.
    f[OpItem::AcVoltHigh] = {true, "270"};  // not an item of the TCP dialog
    auto r = buildOperationBatch(f, kTcpBatteryTestItems, 1);
    EXPECT_EQ(r.value().writes, (Batch{{0x31, 535}, {0x5F, 24}}));

    EXPECT_EQ(chargeCurrentLabel(3, 2), "15A");
    EXPECT_EQ(chargeCurrentLabel(4, 8), "80A");
    EXPECT_EQ(chargeCurrentLabel(0, 1), "2A");
    // With no selection for the first index the label falls back to 0A instead of reading outside
    // a table.
    EXPECT_EQ(chargeCurrentLabel(-1, 2), "0A");
    // No year is passed, so February stops at 28.
    EXPECT_EQ(startDayMaximum(2), 28);
    EXPECT_EQ(startDayMaximum(11), 30);
    EXPECT_EQ(startDayMaximum(12), 31);
    EXPECT_EQ(voltageMaximum(0), 56.0);
    EXPECT_EQ(voltageMaximum(1), 60.0);
    EXPECT_EQ(voltageMaximum(2), 60.0);
}

TEST(OperationDisplay, CompensationGroupShowsItsFiveRegisters) {
    // Voltages are in hundredths here, 5640 giving 56.40 V, while the float voltage register above
    // counts tenths. The two temperatures are signed whole degrees.
    const CompensationDisplay d = compensationDisplay({5640, 5400, 5160, 0xFFF6, 50});
    EXPECT_EQ(d.texts,
              (std::array<std::string, 5>{"56.40 V", "54.00 V", "51.60 V", "-10 C", "50 C"}));
    EXPECT_EQ(d.reference, "25");
}

// What the backup and the UDP dialog take from the item table.
TEST(OperationItemTable, BackupKeysAndUdpWords) {
    std::vector<std::string> keys;
    for (const OpItemInfo& spec : kOpItems) {
        const bool command =
            spec.encoding == OpEncoding::TestCommand || spec.encoding == OpEncoding::ReleaseOnly;
        // Checked in both directions: a command must have no backup key, and every other item must
        // have one.
        EXPECT_EQ(spec.backupKey == nullptr, command) << spec.field;
        if (spec.backupKey) keys.push_back(spec.backupKey);
    }
    // Sorting puts equal keys side by side, which adjacent_find needs to detect a duplicate.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(keys.size(), 34u);
    EXPECT_EQ(opItemInfo(OpItem::CompensationLowTemp).udpWord, 39);
    // The second argument selects the upper voltage limit quoted in the caption, 56.0 for 0 and
    // 60.0 for 1, in line with voltageMaximum.
    EXPECT_EQ(opItemCaption(OpItem::FloatVoltage, 0), "부동(FL) 전압 (43.0 ~ 56.0V)");
    EXPECT_EQ(opItemCaption(OpItem::FloatVoltage, 1), "부동(FL) 전압 (43.0 ~ 60.0V)");
}

}  // namespace
}  // namespace mvr::forms
