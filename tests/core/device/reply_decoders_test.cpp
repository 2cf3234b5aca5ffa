/*
 * Feeds hand-built reply bodies and write frames to the device decoders and checks what lands in a
 * DeviceSnapshot or comes back as a value. Bodies start after the function byte, while the frames
 * given to applyLastWriteFrame still carry the two bytes before it. Register blocks are built from
 * sparse maps by the helpers; the other records are spelled out in hex, with multi-byte numbers
 * high byte first. A typical test decodes a good body, compares the stored fields, then shows that
 * a wrong sub-command or a shortened body is refused.
 */
#include "core/device/reply_decoders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/device/register_map.h"
#include "tests/support/hex.h"

namespace mvr::device {
namespace {

using test::Hex;
using Bytes = std::vector<std::uint8_t>;

// A read reply body: count byte, then `count` registers from `start`.
Bytes readReply(int countByte, int start, int count, const std::map<int, int>& values) {
    // The count byte is passed in and not worked out from count, so the two must be kept in step
    // by the caller.
    Bytes b{static_cast<std::uint8_t>(countByte)};
    for (int r = start; r < start + count; ++r) {
        // Registers missing from the map go out as zero, which lets a test name just the ones it
        // cares about. Keys outside the block are dropped silently.
        const auto it = values.find(r);
        const int v = it == values.end() ? 0 : it->second;
        // High byte first: 535 is 0x0217 and goes out as 02 17. Negative readings must be given as
        // their 16-bit pattern, such as 0xFFF6 for -10.
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return b;
}

Bytes statusReply(const std::map<int, int>& values) {
    // 0xFE is 254 data bytes, which is 127 registers of two bytes.
    return readReply(0xFE, reg::kStatusBlockStart, reg::kStatusBlockCount, values);
}
Bytes networkReply(const std::map<int, int>& values) {
    // 0x66 is 102 data bytes, which is 51 registers, enough to run from 0x1001 to 0x1033.
    return readReply(0x66, reg::kNetworkBlockStart, reg::kNetworkBlockCount, values);
}

// The first argument is taken by value and extended, so the caller's body stays unchanged and can
// be used again without the appended bytes.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every prefix of a valid body is rejected and leaves the snapshot as it was.
template <typename Decode>
void expectEveryPrefixRejected(const Bytes& body, Decode decode) {
    // The loop stops one short of the full length, so the complete body is never tried here.
    // Callers must pass a body without spare trailing bytes: a prefix that lost just those would
    // still decode and fail the check.
    for (std::size_t n = 0; n < body.size(); ++n) {
        // A fresh snapshot for each length keeps one attempt from influencing the next.
        DeviceSnapshot s;
        const Bytes prefix(body.begin(), body.begin() + n);
        EXPECT_FALSE(decode(s, prefix)) << "prefix of " << n << " bytes";
    }
}

// Decoding does two jobs in one call: it copies the raw registers into the image and formats the
// display texts from them, so both are checked after a single decode.
TEST(StatusBlockTest, StoresRegistersAndBuildsTexts) {
    DeviceSnapshot s;
    const auto body = statusReply({{0x01, 2025},
                                   {0x02, 8},
                                   {0x03, 7},
                                   {0x04, 9},
                                   {0x05, 5},
                                   {0x06, 3},
                                   {0x07, 220},
                                   {0x0A, 535},
                                   {0x0B, 0},
                                   {0x0C, 12},
                                   {0x0D, 0xFFF6},
                                   {0x0E, 125},
                                   {0x0F, 0xFF83},
                                   {0x10, 31},
                                   {0x19, 0x1A},
                                   {0x1D, 0x0003},
                                   {0x37, 25},
                                   {0x7F, 0xBEEF}});
    // The serial CRC still trails the body; it is not looked at.
    ASSERT_TRUE(decodeStatusBlock(s, cat(body, Hex("12 34"))));
    // 0x37 and 0x7F have no text of their own in this test; they show that the whole block is
    // stored, up to the highest register given.
    EXPECT_EQ(s.reg(0x0037), 25);
    EXPECT_EQ(s.reg(0x007F), 0xBEEF);
    // The image keeps the raw word and signedReg reads it as two's complement: 0xFFF6 is 65526,
    // and 65526 - 65536 = -10.
    EXPECT_EQ(s.signedReg(0x0D), -10);
    const auto& t = s.statusTexts;
    // Year, month and day come from 0x01 to 0x03 and the time from 0x04 to 0x06. Single digits are
    // padded to two, so 9, 5, 3 gives 09:05:03.
    EXPECT_EQ(t.ControllerDateText, "2025-08-07");
    EXPECT_EQ(t.ControllerTimeText, "09:05:03");
    // Voltages from 0x0A and 0x0B are in tenths, so 535 reads 53.5 V, while 0x07 is shown as it
    // is. Temperatures carry an explicit plus sign, and 0xFF83 is -125. The last five entries are
    // the alarm words 0x19 to 0x1D in hex; the three left out of the map show as 0x0000.
    const std::array<std::string, 13> expected = {"220 V",  "53.5 V", "0.0 V", "12 A",   "-10 A",
                                                  "+125 C", "-125 C", "+31 C", "0x001A", "0x0000",
                                                  "0x0000", "0x0000", "0x0003"};
    EXPECT_EQ(t.LogValueTexts, expected);
}

// The first decode puts 230 into the snapshot as a marker. The refused bodies after it carry other
// values, so a decoder that stored before checking would be caught by the register checks that
// follow.
TEST(StatusBlockTest, WrongCountOrShortBodyIsRejectedUntouched) {
    DeviceSnapshot s;
    ASSERT_TRUE(decodeStatusBlock(s, statusReply({{0x07, 230}})));
    // A network-block reply is no status block, and vice versa.
    EXPECT_FALSE(decodeStatusBlock(s, networkReply({{0x1001, 2}})));
    EXPECT_FALSE(decodeNetworkBlock(s, statusReply({{0x07, 1}})));
    auto body = statusReply({{0x07, 1}});
    // The count byte still says 254 but 253 data bytes remain, so the length has to be checked
    // against the body and not taken from the count.
    body.pop_back();
    EXPECT_FALSE(decodeStatusBlock(s, body));
    EXPECT_EQ(s.reg(0x07), 230);
    EXPECT_EQ(s.reg(0x1001), 0);
    expectEveryPrefixRejected(statusReply({}), decodeStatusBlock);
    expectEveryPrefixRejected(networkReply({}), decodeNetworkBlock);
    // The count is read from the first byte alone and does not require the announced data to be
    // there. An empty body has no count, which is told apart from a count of zero.
    EXPECT_EQ(readReplyByteCount(Hex("FE 00")), 0xFE);
    EXPECT_FALSE(readReplyByteCount({}));
}

TEST(NetworkBlockTest, StoresRegistersAndAccessRanges) {
    DeviceSnapshot s;
    // The ACL ranges take four registers each from 0x1006: two for the start address and two for
    // the end. Range 5 therefore begins at 0x1006 + 4 * 4 = 0x1016.
    std::map<int, int> v = {{0x1001, 2}, {0x1002, 0x0012}, {0x1003, 0x3456}, {0x1004, 0x789A},
                            {0x1005, 1}, {0x102A, 1},      {0x102C, 7},      {0x1033, 0x5555}};
    // Added range 1 10.0.0.1-10.0.0.255, range 5 192.168.50.1-192.168.50.9.
    v[0x1006] = 0x0A00;
    // Each register holds two octets, so 0x0A00 followed by 0x0001 reads 10.0.0.1.
    v[0x1007] = 0x0001;
    v[0x1008] = 0x0A00;
    v[0x1009] = 0x00FF;
    v[0x1016] = 0xC0A8;
    v[0x1017] = 0x3201;
    v[0x1018] = 0xC0A8;
    v[0x1019] = 0x3209;
    // Default range 5 lives apart from ranges 1-4.
    v[0x102D] = 0xAC10;
    v[0x102E] = 0x0001;
    v[0x102F] = 0xAC10;
    v[0x1030] = 0x00FE;
    ASSERT_TRUE(decodeNetworkBlock(s, networkReply(v)));
    EXPECT_EQ(s.reg(0x1001), 2);
    EXPECT_EQ(s.reg(0x1033), 0x5555);
    EXPECT_EQ(s.aclRangeTexts[0].start, "10.0.0.1");
    EXPECT_EQ(s.aclRangeTexts[0].end, "10.0.0.255");
    // A range whose registers are all zero still gets a text and is not left empty.
    EXPECT_EQ(s.aclRangeTexts[1].start, "0.0.0.0");
    EXPECT_EQ(s.aclRangeTexts[4].start, "192.168.50.1");
    EXPECT_EQ(s.aclRangeTexts[4].end, "192.168.50.9");
    // The default ranges are built on demand from the register image, unlike the added ranges,
    // whose texts the decode stores in the snapshot.
    const auto defaults = BuildDefaultAclRangeTexts(s.registerImage);
    EXPECT_EQ(defaults[4].start, "172.16.0.1");
    EXPECT_EQ(defaults[4].end, "172.16.0.254");
}

// Probes the addresses on both sides of the window edges. An outside write is refused and an
// outside read gives zero, so callers need no range check of their own.
TEST(SnapshotTest, RegistersOutsideTheWindowsReadZero) {
    DeviceSnapshot s;
    EXPECT_TRUE(s.registerImage.set(0x0000, 5));
    EXPECT_TRUE(s.registerImage.set(0x107F, 6));
    for (int address : {-1, 0x0080, 0x0FFF, 0x1080, 0xFFFF, 0x7FFFFFFF}) {
        EXPECT_FALSE(s.registerImage.set(address, 1)) << address;
        EXPECT_EQ(s.reg(address), 0) << address;
    }
    // Read again after the refused writes, so an outside address folded back onto one of these two
    // registers would show up.
    EXPECT_EQ(s.reg(0x0000), 5);
    EXPECT_EQ(s.reg(0x107F), 6);
    // Contacts are numbered from 1 to 16. Numbers outside that give a null pointer, which callers
    // must test before use.
    EXPECT_EQ(s.dryContact(0), nullptr);
    EXPECT_EQ(s.dryContact(17), nullptr);
    EXPECT_NE(s.dryContact(16), nullptr);
}

TEST(SystemInfoTest, FifteenBytesIntoElementsZeroToFourteen) {
    DeviceSnapshot s;
    // The first two bytes are a length: 0x11 is 17, made of the two sub-command bytes and 15 data
    // bytes. AA BB lies beyond that.
    const auto body = Hex("00 11 01 01  18 19 08 07 03 00 00 00 19 01 02 19 00 00 7B  AA BB");
    ASSERT_TRUE(decodeSystemInfo(s, body));
    EXPECT_EQ(systemRecordSubCommand(body), kSysReadInfo);
    // Data byte 0 is body byte 4, the first after the four-byte head: 0x18 is 24.
    EXPECT_EQ(s.systemInfo[0], 24);
    EXPECT_EQ(s.systemInfo[4], 3);
    EXPECT_EQ(s.systemInfo[11], 0x19);
    EXPECT_EQ(s.systemInfo[14], 0x7B);
    EXPECT_EQ(s.systemInfo[15], 0);  // trailing bytes are not stored
    // The same data under sub-command 06 is refused, so the decoder goes by the sub-command and
    // not by the length alone.
    EXPECT_FALSE(
        decodeSystemInfo(s, Hex("00 11 01 06  18 19 08 07 03 00 00 00 19 01 02 19 00 00 7B")));
    expectEveryPrefixRejected(Hex("00 11 01 01  18 19 08 07 03 00 00 00 19 01 02 19 00 00 7B"),
                              decodeSystemInfo);
}

TEST(DryContactTest, RecordFillsRowAndMap) {
    DeviceSnapshot s;
    // contact 3, used, normally open, "PUMP-1", two alarms: AC bit 0 and DC bit 4.
    const auto body = Hex("00 10 01 06  03 01 02 06 50 55 4D 50 2D 31 02  01 02  00 04  C1 C2");
    ASSERT_TRUE(decodeDryContactDefinition(s, body));
    const auto& rec = *s.dryContact(3);
    EXPECT_EQ(rec.Use(), 1);
    EXPECT_EQ(rec.ContactType(), 2);
    // The hyphen in the stored bytes is shown as a space by Name(), while nameBytes() returns them
    // as received.
    EXPECT_EQ(rec.Name(), "PUMP 1");
    EXPECT_EQ(rec.nameBytes(), Hex("50 55 4D 50 2D 31"));
    EXPECT_EQ(rec.mappedCount(), 2);
    // The row leaves out the contact number, since the slot already implies it, and so starts with
    // the use byte.
    EXPECT_EQ(test::ToHex(Bytes(rec.row.begin(), rec.row.begin() + 10)),
              "01 02 06 50 55 4D 50 2D 31 02");
    const std::vector<MappedAlarm> alarms = {{1, 0}, {2, 4}};
    EXPECT_EQ(s.dryContactMap(3)->alarms, alarms);

    // N = 0 clears the earlier map; a shorter name leaves nothing of the longer one.
    ASSERT_TRUE(decodeDryContactDefinition(s, Hex("00 06 01 06  03 02 01 01 41 00")));
    EXPECT_TRUE(s.dryContactMap(3)->alarms.empty());
    EXPECT_EQ(s.dryContact(3)->Name(), "A");
    // rec still refers to the same slot, so it shows the new record. Byte 5 held 4D from the
    // longer name and must now be zero.
    EXPECT_EQ(test::ToHex(Bytes(rec.row.begin(), rec.row.begin() + 6)), "02 01 01 41 00 00");
}

TEST(DryContactTest, LongNameIsCutAndMapStillRead) {
    DeviceSnapshot s;
    // A length of 00 00 is accepted here, so this decoder works from the record's own counts.
    Bytes body = Hex("00 00 01 06  05 01 01 1E");  // a 30-character name
    for (int i = 0; i < 30; ++i) body.push_back(static_cast<std::uint8_t>('A' + i % 26));
    // The map starts after all 30 name bytes sent, not after the 27 kept. Reading from the cut
    // length would take name letters for the alarm count.
    body = cat(body, Hex("01 05 01"));  // one alarm: rectifier bit 1
    ASSERT_TRUE(decodeDryContactDefinition(s, body));
    const auto& rec = *s.dryContact(5);
    EXPECT_EQ(rec.nameLength(), 27);
    EXPECT_EQ(rec.Name(), "ABCDEFGHIJKLMNOPQRSTUVWXYZA");
    // With L = 27 the name fills elements 3 to 29, so N sits at element 30.
    EXPECT_EQ(rec.row[30], 1);  // element L+3 holds N
    const std::vector<MappedAlarm> alarms = {{5, 1}};
    EXPECT_EQ(s.dryContactMap(5)->alarms, alarms);
    // Neighbours untouched.
    EXPECT_EQ(s.dryContact(4)->row, DryContactRecord{}.row);
    EXPECT_EQ(s.dryContact(6)->row, DryContactRecord{}.row);
}

// The contact number picks the slot, so it must be checked before anything is written: 0, 17 and
// 255 are refused and all slots stay at their defaults.
TEST(DryContactTest, ContactNumberOutsideSlotsAndShortRecordsRejected) {
    for (int number : {0, 17, 255}) {
        DeviceSnapshot s;
        Bytes body = Hex("00 00 01 06");
        body.push_back(static_cast<std::uint8_t>(number));
        body = cat(body, Hex("01 01 01 41 00"));
        EXPECT_FALSE(decodeDryContactDefinition(s, body)) << number;
        for (const auto& rec : s.dryContactRecords) EXPECT_EQ(rec.row, DryContactRecord{}.row);
    }
    DeviceSnapshot s;
    // 0x10 is contact 16, the last valid slot, as the counterpart to the refused 17.
    EXPECT_TRUE(decodeDryContactDefinition(s, Hex("00 00 01 06  10 01 01 01 41 00")));
    EXPECT_EQ(s.dryContact(16)->Name(), "A");
    EXPECT_FALSE(decodeDryContactDefinition(s, Hex("00 00 01 01  01 01 01 01 41 00")));
    expectEveryPrefixRejected(Hex("00 0C 01 06  03 01 02 02 41 42 02 01 02 00 04"),
                              decodeDryContactDefinition);
    // A count that runs past the body.
    EXPECT_FALSE(decodeDryContactDefinition(s, Hex("00 0C 01 06  03 01 02 02 41 42 FF 01 02")));
}

// 43 bytes: a six-byte MAC, then address, mask and gateway of four bytes each, then five managers
// of an address and an access byte. The read reply and the write frame share this layout, so both
// tests use it.
const char kIdentityRecord[] =
    "00 1A 2B 3C 4D 5E  C0 A8 01 0A  FF FF FF 00  C0 A8 01 01"
    "  C0 A8 32 58 07  C0 A8 32 59 00  C0 A8 32 5A 01  C0 A8 32 5B 06  0A 00 00 01 04";

// These addresses are padded to at least two digits per octet, unlike the ACL range texts. Access
// bits 0, 1 and 2 add Get, Set and Trap, each word with a trailing space, so 06 gives "Set Trap "
// and 00 gives an empty text.
void expectIdentity(const NetworkIdentity& id) {
    EXPECT_EQ(id.MacText, "00.1A.2B.3C.4D.5E");
    EXPECT_EQ(id.IpText, "192.168.01.10");
    EXPECT_EQ(id.SubnetMaskText, "255.255.255.00");
    EXPECT_EQ(id.GatewayText, "192.168.01.01");
    EXPECT_EQ(id.SnmpManager[0].IpText, "192.168.50.88");
    EXPECT_EQ(id.SnmpManager[0].AccessText, "Get Set Trap ");
    EXPECT_EQ(id.SnmpManager[1].AccessText, "");
    EXPECT_EQ(id.SnmpManager[2].AccessText, "Get ");
    EXPECT_EQ(id.SnmpManager[3].AccessText, "Set Trap ");
    EXPECT_EQ(id.SnmpManager[4].IpText, "10.00.00.01");
    EXPECT_EQ(id.SnmpManager[4].AccessText, "Trap ");
}

TEST(NetworkIdentityTest, ReadReplyFillsIdentity) {
    DeviceSnapshot s;
    // 0x2C is 44: the sub-command byte and the 43-byte record. This block has a single sub-command
    // byte, where system records have two bytes before the data.
    const auto body = cat(Hex("00 2C 01"), Hex(kIdentityRecord));
    EXPECT_EQ(identitySubCommand(body), kIdentityRead);
    ASSERT_TRUE(decodeNetworkIdentity(s, cat(body, Hex("AB CD"))));
    expectIdentity(s.networkIdentity);
    // Sub-command 02 marks a write, so it is refused as a read reply although the record behind it
    // is complete.
    EXPECT_FALSE(decodeNetworkIdentity(s, cat(Hex("00 2C 02"), Hex(kIdentityRecord))));
    expectEveryPrefixRejected(body, decodeNetworkIdentity);
}

TEST(RectifierTest, TwoRecords) {
    DeviceSnapshot s;
    // Each record takes 12 bytes: id, four 16-bit words and three firmware bytes. The length 0x19
    // is 25, one byte plus two records.
    const auto body =
        Hex("00 19 01"
            "  01 02 17 00 7B FF FB 00 82 01 02 03"
            "  02 01 F4 00 00 00 1E 03 00 02 00 09");
    ASSERT_TRUE(decodeRectifierRecords(s, body));
    const auto& a = s.rectifierRecords[0];
    EXPECT_EQ(a.Id, 1);
    EXPECT_EQ(a.DcVoltage, 535);
    EXPECT_EQ(a.DcCurrent, 123);
    // Temperature is stored as the raw unsigned word; 0xFFFB stands for -5 and turning it into a
    // signed value is left to the reader of the field.
    EXPECT_EQ(a.Temperature, 0xFFFB);
    EXPECT_EQ(a.Flags, 0x0082);
    EXPECT_EQ(a.FwMajor, 1);
    EXPECT_EQ(a.FwMinor, 2);
    EXPECT_EQ(a.FwPatch, 3);
    const auto& b = s.rectifierRecords[1];
    EXPECT_EQ(b.Id, 2);
    EXPECT_EQ(b.DcVoltage, 500);
    EXPECT_EQ(b.Temperature, 30);
    EXPECT_EQ(b.Flags, 0x0300);
    EXPECT_EQ(b.FwPatch, 9);
    // This includes the prefix that ends right after the first record, so a partial set of records
    // is not accepted.
    expectEveryPrefixRejected(body, decodeRectifierRecords);
}

TEST(LogCountTest, CountReplies) {
    // The third byte is the log kind and the fourth the sub-command; 01 2C is 300. The trailing 99
    // 99 is ignored.
    const auto count = decodeLogCount(Hex("00 04 03 01 01 2C  99 99"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->logKind, LogKind::Event);
    EXPECT_EQ(count->count, 300);
    // An empty log is a valid answer with count 0 and must not be confused with the missing value
    // given for a bad reply.
    EXPECT_EQ(decodeLogCount(Hex("00 04 01 01 00 00"))->count, 0);
    EXPECT_FALSE(decodeLogCount(Hex("00 04 01 02 00 03")));
    for (const char* shortBody : {"", "00", "00 04 01", "00 04 01 01", "00 04 01 01 00"})
        EXPECT_FALSE(decodeLogCount(Hex(shortBody))) << shortBody;
    // The head needs just the first four bytes and takes any of the sub-commands tried here, so a
    // reply can be sorted before its data is decoded.
    const auto head = logReplyHead(Hex("00 04 02 03"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->logKind, LogKind::Data);
    EXPECT_EQ(head->subCommand, 3);
    EXPECT_FALSE(logReplyHead(Hex("00 04 02")));
}

TEST(WriteResultTest, ResultBytesOfEachBlockWrite) {
    struct Case {
        std::uint8_t function;
        const char* body;
        std::optional<int> result;
    };
    // The result byte sits at a different place per block: index 4 for system sub-command 02 and
    // history 03, index 5 for system 07, which has one more byte before it, and index 3 for
    // network identity. Other sub-commands and functions give no result, even when a byte is
    // there.
    const std::vector<Case> cases = {
        {kFnSystemRecord, "00 03 01 02 01", 1},
        {kFnSystemRecord, "00 03 01 02 02", 2},
        {kFnSystemRecord, "00 04 01 07 03 01", 1},
        {kFnSystemRecord, "00 04 01 07 03 02", 2},
        {kFnSystemRecord, "00 04 01 07 03", std::nullopt},
        {kFnSystemRecord, "00 03 01 02", std::nullopt},
        {kFnSystemRecord, "00 03 01 01 01", std::nullopt},  // a read reply
        {kFnNetworkIdentity, "00 02 02 01", 1},
        {kFnNetworkIdentity, "00 02 02 00", 0},
        {kFnNetworkIdentity, "00 02 01 01", std::nullopt},
        {kFnNetworkIdentity, "00 02 02", std::nullopt},
        {kFnHistory, "00 03 01 03 01", 1},
        {kFnHistory, "00 03 03 03 02", 2},
        {kFnHistory, "00 03 01 01 02", std::nullopt},
        {kFnHistory, "00 03 01 03", std::nullopt},
        {kFnRectifier, "00 03 01 03 01", std::nullopt},
        {kFnSystemRecord, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = decodeWriteResult(c.function, Hex(c.body));
        // Stops the test on a mismatch, so that c.result is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(r.has_value(), c.result.has_value()) << c.body;
        if (r) {
            EXPECT_EQ(r->result, *c.result) << c.body;
        }
    }
    // Success is exactly 1; both 0 and 2 count as failure.
    EXPECT_TRUE(WriteResult{1}.succeeded());
    EXPECT_FALSE(WriteResult{2}.succeeded());
    EXPECT_FALSE(WriteResult{0}.succeeded());
}

TEST(LastWriteFrameTest, SystemInfoKeepsFirmwareAndDropsPanelPassword) {
    DeviceSnapshot s;
    // A read reply comes first so that the snapshot holds values the write frame does not carry.
    ASSERT_TRUE(
        decodeSystemInfo(s, Hex("00 11 01 01  18 19 08 07 03 00 00 00 18 05 06 11 00 00 01")));
    const auto frame =
        Hex("01 64 00 17 01 02  05 00 00 00 1F 0C 1F 19 00 00 7B  31 32 33 34 35 36");
    ASSERT_TRUE(applyLastWriteFrame(s, frame));
    // The frame's 11 data bytes replace elements 4 to 14. Elements 0 to 3 keep 18 19 08 07 from
    // the read, and 31 to 36 from the end of the frame must not appear in elements 15 to 20.
    EXPECT_EQ(test::ToHex(Bytes(s.systemInfo.begin(), s.systemInfo.begin() + 21)),
              "18 19 08 07 05 00 00 00 1F 0C 1F 19 00 00 7B 00 00 00 00 00 00");
}

TEST(LastWriteFrameTest, DryContactAndIdentityFrames) {
    DeviceSnapshot s;
    // Behind sub-command 07 the record has the same layout as in the read reply: contact 2, use 1,
    // type 1, a three-letter name and one alarm, group 3 bit 2.
    ASSERT_TRUE(applyLastWriteFrame(s, Hex("01 64 00 0D 01 07  02 01 01 03 46 41 4E 01 03 02")));
    EXPECT_EQ(s.dryContact(2)->Name(), "FAN");
    const std::vector<MappedAlarm> alarms = {{3, 2}};
    EXPECT_EQ(s.dryContactMap(2)->alarms, alarms);

    ASSERT_TRUE(applyLastWriteFrame(s, cat(Hex("01 47 00 2C 02"), Hex(kIdentityRecord))));
    expectIdentity(s.networkIdentity);
}

TEST(LastWriteFrameTest, ShortOrUnknownFramesChangeNothing) {
    // Covers frames cut inside the head, inside the sub-command and inside the data, followed by
    // complete ones that are not block writes, such as function 06, the single register write.
    const std::vector<const char*> frames = {"",
                                             "01",
                                             "01 64",
                                             "01 64 00",
                                             "01 64 00 03 01",
                                             "01 64 00 03 01 02 05 00",
                                             "01 64 00 03 01 07 02 01",
                                             "01 64 00 03 01 01 05",
                                             "01 47 00 2C",
                                             "01 47 00 2C 02 00 1A",
                                             "01 41 00 02 01 03",
                                             "01 06 00 42 00 01"};
    for (const char* f : frames) {
        DeviceSnapshot s;
        EXPECT_FALSE(applyLastWriteFrame(s, Hex(f))) << f;
        EXPECT_EQ(s.systemInfo, SystemInfo{}) << f;
        EXPECT_EQ(s.networkIdentity.MacText, "") << f;
        for (const auto& rec : s.dryContactRecords) EXPECT_EQ(rec.row, DryContactRecord{}.row);
    }
}

}  // namespace
}  // namespace mvr::device
