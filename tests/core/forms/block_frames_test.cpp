// Block writes: dry contact, network record, control-unit record, log erasure.
#include <gtest/gtest.h>

#include "core/forms/alarm_settings.h"
#include "core/forms/network_settings.h"
#include "core/forms/resets.h"
#include "core/forms/site_settings.h"
#include "core/link/frames.h"
#include "tests/support/hex.h"

namespace mvr::forms {
namespace {

using test::Hex;
using test::ToHex;

// The length 0x0B covers the 11 bytes after it. From the contact number on they are 02, then 02 01
// for choice 0, the name length 4, PUMP in ASCII, and 00 for no mapped alarms.
TEST(DryContactFrame, NotUsedContactWithoutMapping) {
    auto r = buildDryContactFrame(2, 0, "PUMP", {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(ToHex(r.value()), "01 64 00 0B 01 07 02 02 01 04 50 55 4D 50 00");
}

TEST(DryContactFrame, MappingGroupCodesThenBitNumbers) {
    device::DryContactMap map;
    // The pairs are not written one by one: after the count 02 come both groups, 01 02, and then
    // both bits, 01 05.
    map.alarms = {{1, 1}, {2, 5}};  // "AC VOLT LOW", "LOAD NFB2 OFF"
    auto r = buildDryContactFrame(1, 2, "", map);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(ToHex(r.value()), "01 64 00 0B 01 07 01 01 02 00 02 01 02 01 05");
    auto close = buildDryContactFrame(5, 1, "A", {});
    EXPECT_EQ(ToHex(close.value()), "01 64 00 08 01 07 05 01 01 01 41 00");
}

TEST(DryContactFrame, NameLongerThanTheRecordIsRefused) {
    // The limit is 19 characters. The error names the form's edit field, which is numbered by
    // contact.
    auto r = buildDryContactFrame(3, 1, std::string(20, 'X'), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "Dry_Edit3");
    EXPECT_TRUE(buildDryContactFrame(3, 1, std::string(19, 'X'), {}).ok());
}

TEST(AlarmsInUse, AllFiveMasksAlwaysWritten) {
    // An empty form still writes five zeros; leaving a mask out would keep the controller's old
    // bits instead of clearing them.
    EXPECT_EQ(buildAlarmsInUseBatch({}),
              (Batch{{0x1E, 0}, {0x1F, 0}, {0x20, 0}, {0x21, 0}, {0x22, 0}}));
    EXPECT_EQ(buildAlarmsInUseBatch({7, 0x3F, 0xF, 0xF, 3}).back(), (RegisterWrite{0x22, 3}));
}

// Mimics an identity as text, with padded octets and a trailing space after the access words. Only
// the second manager has access rights, so a shifted index shows up in the frame.
device::NetworkIdentity storedIdentity() {
    device::NetworkIdentity id;
    id.MacText = "00.1A.2B.3C.4D.5E";
    id.IpText = "192.168.01.10";
    id.SubnetMaskText = "255.255.255.00";
    id.GatewayText = "192.168.01.01";
    for (int i = 0; i < 5; ++i) {
        id.SnmpManager[i].IpText = "10.00.00." + std::to_string(20 + i);
        id.SnmpManager[i].AccessText = "";
    }
    id.SnmpManager[1].AccessText = "Get Trap ";
    return id;
}

TEST(NetworkFrame, OnlyTheTickedGatewayChanges) {
    const NetworkFields stored = splitNetworkIdentity(storedIdentity());
    // Get with Trap gives 5 and all three words give 7, so Set accounts for 2.
    EXPECT_EQ(stored.snmpAccess[1], 5);
    NetworkForm form;
    // The network record is written as a whole, so parts that are not ticked are filled from the
    // stored fields. Here only the gateway bytes differ from the record; each manager takes four
    // address bytes and one access byte.
    form.fields = stored;
    form.tickGateway = true;
    form.fields.gateway = {"10", "0", "0", "1"};
    auto r = buildNetworkFrame(form, stored);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(ToHex(r.value()),
              "01 47 00 2C 02 "
              "00 1A 2B 3C 4D 5E "  // MAC
              "C0 A8 01 0A "        // IP
              "FF FF FF 00 "        // mask
              "0A 00 00 01 "        // gateway
              "0A 00 00 14 00 0A 00 00 15 05 0A 00 00 16 00 0A 00 00 17 00 0A 00 00 18 00");
}

TEST(NetworkFrame, DefaultsKeepTheStoredMac) {
    const NetworkFields stored = splitNetworkIdentity(storedIdentity());
    const NetworkForm form = networkDefaults("02:00:5e:00:00:01");
    // The MAC passed in is put into the form in upper case but stays unticked, so the frame below
    // carries the stored MAC while the other parts take the default values.
    EXPECT_FALSE(form.tickMac);
    EXPECT_EQ(form.fields.mac, (MacFields{"02", "00", "5E", "00", "00", "01"}));
    auto r = buildNetworkFrame(form, stored);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(ToHex(r.value()),
              "01 47 00 2C 02 00 1A 2B 3C 4D 5E C0 A8 32 5C FF FF FF 00 C0 A8 32 01 "
              "C0 A8 32 58 07 C0 A8 32 59 00 C0 A8 32 5A 00 C0 A8 32 5B 00 C0 A8 32 5C 00");
}

TEST(NetworkFrame, NothingTickedSendsNothingEvenWithoutARecord) {
    NetworkForm form;
    // An empty frame with ok means there is nothing to send. The blank stored record is no error
    // here, because no part of it is needed.
    auto r = buildNetworkFrame(form, NetworkFields{});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().empty());
}

TEST(NetworkFrame, OctetsThatDoNotFitAByteAreRefused) {
    const NetworkFields stored = splitNetworkIdentity(storedIdentity());
    struct Case {
        const char* what;
        void (*edit)(NetworkForm&);
        const char* field;
    } cases[] = {
        {"ip 256",
         [](NetworkForm& f) {
             f.tickIp = true;
             f.fields.ip[3] = "256";
         },
         "edtIP4"},
        {"ip -1",
         [](NetworkForm& f) {
             f.tickIp = true;
             f.fields.ip[0] = "-1";
         },
         "edtIP1"},
        {"mask empty",
         [](NetworkForm& f) {
             f.tickMask = true;
             f.fields.subnetMask[1] = "";
         },
         "edtSM2"},
        {"mac 1FF",
         [](NetworkForm& f) {
             f.tickMac = true;
             f.fields.mac[5] = "1FF";
         },
         "edtMAC6"},
        {"mac G0",
         [](NetworkForm& f) {
             f.tickMac = true;
             f.fields.mac[0] = "G0";
         },
         "edtMAC1"},
        {"snmp 300",
         [](NetworkForm& f) {
             f.fields.snmp[2].ticked = true;
             f.fields.snmp[2].ip[0] = "300";
         },
         "edtSnmp3_1"},
    };
    for (const Case& c : cases) {
        NetworkForm form;
        form.fields = stored;
        c.edit(form);
        auto r = buildNetworkFrame(form, stored);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().field, c.field) << c.what;
    }
    // A record never read: a ticked gateway alone cannot be sent.
    NetworkForm form;
    form.tickGateway = true;
    form.fields.gateway = {"10", "0", "0", "1"};
    // The untouched parts would have to come from the stored record, which is blank, so the error
    // names its MAC and not the gateway.
    auto r = buildNetworkFrame(form, NetworkFields{});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "MacText");
}

TEST(NetworkFields, BarcodeAndSetting) {
    EXPECT_EQ(macFieldsFromBarcode("02:00:5E:C1:D2:E3"),
              (MacFields{"02", "00", "5E", "C1", "D2", "E3"}));
    // A short barcode keeps the groups it has and leaves the others empty, whereas the setting
    // parser below returns all fields empty when the text does not fit.
    EXPECT_EQ(macFieldsFromBarcode("02:00"), (MacFields{"02", "00", "", "", "", ""}));
    EXPECT_EQ(macFieldsFromSetting("001a2b3c4d5e"),
              (MacFields{"00", "1A", "2B", "3C", "4D", "5E"}));
    EXPECT_EQ(macFieldsFromSetting("nonsense"), MacFields{});
    EXPECT_EQ(accessByteOf("Get Set Trap "), 7);
    EXPECT_EQ(accessByteOf(""), 0);
}

// A complete, valid form that the tests below change one field at a time. The month index counts
// from 0, so 11 is December, which does have a 31st.
SiteForm siteForm() {
    SiteForm f;
    f.hardware = "3";
    f.serial = "25000123";
    f.year = "2031";
    f.monthIndex = 11;
    f.day = 31;
    f.panelPassword = "123456";
    return f;
}

TEST(SiteFrame, RecordBytes) {
    auto r = buildSiteFrame(siteForm());
    // The date is stored as year minus 2000, month and day: 1F 0C 1F. The serial splits into its
    // first two digits, 25 as 19, and the other six as a three-byte number, 123 as 00 00 7B. The
    // password follows as ASCII.
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(ToHex(r.value()),
              "01 64 00 13 01 02 03 00 00 00 1F 0C 1F 19 00 00 7B 31 32 33 34 35 36");
    SiteForm nines = siteForm();
    nines.serial = "99999999";
    // Each byte takes three characters in the text, so offset 39 is byte 13, where the serial
    // starts: 63 is 99 and 0F 42 3F is 999999.
    EXPECT_EQ(ToHex(buildSiteFrame(nines).value()).substr(39, 11), "63 0F 42 3F");
    SiteForm two = siteForm();
    two.hardware = "12";  // both digits: the record's byte holds 0-99
    EXPECT_EQ(buildSiteFrame(two).value()[6], 12);
}

TEST(SiteFrame, IncompleteInputIsRefused) {
    struct Case {
        void (*edit)(SiteForm&);
        const char* field;
    } cases[] = {
        {[](SiteForm& f) { f.serial = "2500012"; }, "edtSN"},
        {[](SiteForm& f) { f.serial = "2500O123"; }, "edtSN"},
        {[](SiteForm& f) { f.hardware = ""; }, "edtHVersion"},
        {[](SiteForm& f) { f.hardware = "x"; }, "edtHVersion"},
        {[](SiteForm& f) { f.year = ""; }, "spinedtYear"},
        {[](SiteForm& f) { f.monthIndex = -1; }, "cbMonth"},
        {[](SiteForm& f) { f.monthIndex = 3; }, "EngCalendar1"},  // April 31st
        {[](SiteForm& f) { f.panelPassword = "12345"; }, "edtLcdPassword"},
        {[](SiteForm& f) { f.panelPassword = ""; }, "edtLcdPassword"},
    };
    for (const Case& c : cases) {
        SiteForm f = siteForm();
        c.edit(f);
        auto r = buildSiteFrame(f);
        ASSERT_FALSE(r.ok()) << c.field;
        EXPECT_EQ(r.error().field, c.field);
    }
    SiteForm f = siteForm();
    f.panelPassword = "98765";
    // The refusal must not repeat the password that was typed, as error messages may be shown or
    // logged.
    EXPECT_EQ(buildSiteFrame(f).error().message().find("98765"), std::string::npos);
}

TEST(SiteDisplay, FromSystemInfo) {
    device::SystemInfo info{};
    // The first byte counts tenths of a version, so 24 reads V2.4. Bytes 8 to 10 are the date of
    // manufacture with the year counted from 2000, and bytes 11 to 14 the serial, whose second
    // part is padded to six digits.
    info[0] = 24;
    info[1] = 25, info[2] = 8, info[3] = 7;
    info[4] = 3;
    info[8] = 5, info[9] = 2, info[10] = 29;
    info[11] = 25;
    info[12] = 0, info[13] = 0, info[14] = 123;
    const SiteDisplay d = displaySystemInfo(info);
    EXPECT_EQ(d.firmware, "V2.4 (25-8-7)");
    EXPECT_EQ(d.hardware, "3");
    EXPECT_EQ(d.serial, "25000123");
    EXPECT_EQ(d.yearText, "2005");
    ASSERT_TRUE(d.manufactured);
    EXPECT_EQ(d.manufactured->month, 2);
    info[8] = 31;
    EXPECT_EQ(displaySystemInfo(info).yearText, "2031");
    // An all-zero date means none was recorded, so the optional stays empty.
    info[8] = info[9] = info[10] = 0;
    EXPECT_FALSE(displaySystemInfo(info).manufactured);
}

TEST(Calendar, DaysInMonth) {
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    // A century year is a leap year only when 400 divides it, so 2100 has 28 days in February and
    // 2000 has 29.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2025, 4), 30);
    EXPECT_EQ(clampDay(2025, 4, 31), 30);
    EXPECT_EQ(clampDay(2025, 3, 31), 31);
}

TEST(Resets, EraseFramesAndCommands) {
    EXPECT_EQ(ToHex(buildEraseLogFrame(0)), "01 41 00 02 01 03");
    EXPECT_EQ(ToHex(buildEraseLogFrame(1)), "01 41 00 02 02 03");
    // Seventeen characters are six bytes, which leaves out the two check bytes of the envelope.
    EXPECT_EQ(ToHex(link::SerialEnvelope(buildEraseLogFrame(2))).substr(0, 17),
              "01 41 00 02 03 03");
    // With no log selected (-1) nothing may be erased, so the frame is empty.
    EXPECT_TRUE(buildEraseLogFrame(-1).empty());
    EXPECT_EQ(buildControllerResetBatch(), (Batch{{0x42, 1}}));
    EXPECT_EQ(ToHex(link::SerialEnvelope(link::WriteRegister(0x42, 1))), "01 06 00 42 00 01 E8 1E");
    // Reset and both factory choices write the same register, 0x42; only the value tells them
    // apart: 1, 4 or 8.
    EXPECT_EQ(buildFactoryInitialBatch(0), (Batch{{0x42, 4}}));
    EXPECT_EQ(buildFactoryInitialBatch(1), (Batch{{0x42, 8}}));
    EXPECT_TRUE(buildFactoryInitialBatch(-1).empty());
}

}  // namespace
}  // namespace mvr::forms
