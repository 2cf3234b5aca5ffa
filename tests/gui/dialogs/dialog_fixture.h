/*
 * Gives the dialog tests a controller's data without a controller. controllerSnapshot() fills a
 * DeviceSnapshot by hand, loading the fonts first, and child() and screenshot() reach into the
 * widgets built from it. The dialog tests expect values derived from these numbers, so changing
 * one here means changing the expected texts and writes there.
 */
#pragma once
// A snapshot as a connected controller leaves it, and small widget helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "gui/common/fonts.h"
#include "tests/gui/dialogs/fake_host.h"

namespace mvr::test {

// The program's fonts, so that the pictures show what the engineer sees.
inline void useProgramFonts() {
    // A static local is initialised once per process, so repeated calls cost nothing.
    static const bool done = [] {
        gui::setupFonts();
        return true;
    }();
    (void)done;
}

inline device::DeviceSnapshot controllerSnapshot() {
    useProgramFonts();
    device::DeviceSnapshot s;
    auto& r = s.registerImage;
    // Raw register values, some scaled: 543 in 0x31 is shown as 54.3 and 5400 in 0x3C as 54.00.
    // 0xFFF6 in 0x3E is -10 as a signed 16-bit number. 0x1002 to 0x1004 hold the device ID one
    // digit per hex place, 90 8172 6354.
    const std::pair<int, int> regs[] = {
        {0x30, 3},   {0x31, 543},    {0x32, 555},      {0x33, 15},       {0x34, 7},
        {0x35, 12},  {0x36, 90},     {0x37, 10},       {0x38, 1},        {0x39, 30},
        {0x3A, 24},  {0x3B, 5640},   {0x3C, 5400},     {0x3D, 5160},     {0x3E, 0xFFF6},
        {0x3F, 0},   {0x40, 50},     {0x41, 50},       {0x43, 1},        {0x44, 3},
        {0x45, 2},   {0x47, 430},    {0x49, 460},      {0x4A, 3},        {0x4B, 0},
        {0x4C, 2},   {0x4D, 1},      {0x4E, 3},        {0x4F, 0},        {0x50, 270},
        {0x51, 170}, {0x52, 570},    {0x53, 465},      {0x54, 440},      {0x55, 60},
        {0x56, 60},  {0x57, 70},     {0x58, 570},      {0x59, 105},      {0x5A, 0},
        {0x5F, 7},   {0x1E, 0x7},    {0x1F, 0x3F},     {0x20, 0x0F},     {0x21, 0x03},
        {0x22, 0x3}, {0x27, 0x0100}, {0x66, 0},        {0x67, 1},        {0x68, 4},
        {0x1001, 2}, {0x1002, 0x90}, {0x1003, 0x8172}, {0x1004, 0x6354}, {0x1005, 1},
    };
    for (auto [reg, value] : regs) r.set(reg, value);
    s.aclRangeTexts[0] = {"10.1.2.0", "10.1.2.255"};
    s.networkIdentity.MacText = "00.1A.2B.3C.4D.5E";
    s.networkIdentity.IpText = "192.168.01.10";
    // The padded zeros matter, since the dialog shows the parts as they stand, such as "01".
    s.networkIdentity.SubnetMaskText = "255.255.255.00";
    s.networkIdentity.GatewayText = "192.168.01.01";
    for (int i = 0; i < 5; ++i) {
        s.networkIdentity.SnmpManager[i].IpText = "10.00.00." + std::to_string(20 + i);
    }
    s.networkIdentity.SnmpManager[0].AccessText = "Get Set Trap ";
    auto& info = s.systemInfo;
    // Shown as V2.4 (25-8-7).
    info[0] = 24, info[1] = 25, info[2] = 8, info[3] = 7, info[4] = 3;
    // The date 2024-02-29, a leap day.
    info[8] = 24, info[9] = 2, info[10] = 29;
    // Shown as the serial number 25000123.
    info[11] = 25, info[14] = 123;
    auto& pump = s.dryContactRecords[0].row;
    // The 4 is the length of the name that follows it.
    pump[0] = 1, pump[1] = 1, pump[2] = 4, pump[3] = 'P', pump[4] = 'U', pump[5] = 'M',
    pump[6] = 'P';
    s.dryContactMaps[0].alarms = {{1, 1}, {2, 5}};
    return s;
}

// Finds a descendant by type and object name. A missing one fails the test but still returns null,
// because a function with a result cannot use ASSERT.
template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Resizes the widget itself before the picture is taken; an existing picture of that name is
// replaced.
inline void screenshot(QWidget* w, const QString& name) {
    const QString dir = QString(MVR_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    w->adjustSize();
    EXPECT_TRUE(w->grab().save(dir + "/" + name + ".png"));
}

}  // namespace mvr::test
