// The controller model answering the main tool's requests, byte for byte.
#include <gtest/gtest.h>

#include "core/link/requests.h"
#include "sim/model/controller_model.h"
#include "sim/model/request_framer.h"
#include "tests/support/hex.h"

namespace mvr::sim {
namespace {

using test::Hex;
using test::ToHex;

// Drives an in-process ControllerModel with request frames written as hex and compares its replies
// byte for byte. Requests go to handleFrame without a CRC, and the replies come back without one;
// serialReply adds it where the serial form matters. A reply is unit, function and body, while a
// refusal is the function with its top bit set plus one code byte. Writes and commands change the
// model, so tests build their own, starting from fixed options: a still plant, logs that do not
// grow, and 12 alarm, 5 data and 7 event records.
ModelOptions quietOptions() {
    ModelOptions o;
    o.livePlant = false;
    o.logsGrow = false;
    o.alarmRecords = 12;
    o.dataRecords = 5;
    o.eventRecords = 7;
    return o;
}

std::string serialReply(ControllerModel& m, const char* request) {
    return ToHex(WithCrc(m.handleFrame(Hex(request))));
}

TEST(ModelWire, AnswersTheFramesOfTheProtocolExamples) {
    ControllerModel m(quietOptions());
    m.setReg(0x50, 0x00DC);
    m.setReg(0x51, 0x021C);
    // Registers travel high byte first behind a byte count: 04 covers 00 DC (220) and 02 1C (540),
    // and 3A D7 is the CRC that WithCrc appends.
    EXPECT_EQ(serialReply(m, "01 04 00 50 00 02"), "01 04 04 00 DC 02 1C 3A D7");
    // A board reset is echoed as sent.
    EXPECT_EQ(serialReply(m, "01 06 00 42 00 01"), "01 06 00 42 00 01 E8 1E");
}

TEST(ModelWire, ReadsBothPolledBlocksWithTheirByteCounts) {
    ControllerModel m(quietOptions());
    const Bytes status = m.handleFrame(Hex("01 04 00 01 00 7F"));
    // 0x7F is 127 registers of two bytes, so 254 data bytes follow the unit, function and byte
    // count.
    ASSERT_EQ(status.size(), 3u + 254u);
    EXPECT_EQ(status[2], 0xFE);
    // Register 0x01 is the four-digit year of the clock.
    EXPECT_EQ(status[3] << 8 | status[4], 2025);
    // Data starts at index 3, so register 0x1001 + k sits at 3 + 2k: 0x1002 at index 5 and 0x1003
    // at index 7.
    const Bytes network = m.handleFrame(Hex("01 04 10 01 00 33"));
    ASSERT_EQ(network.size(), 3u + 102u);
    EXPECT_EQ(network[2], 0x66);
    // Device ID 9081726354: low byte of 0x1002, then 0x1003, 0x1004.
    EXPECT_EQ(ToHex(Bytes(network.begin() + 5, network.begin() + 9)).substr(0, 11), "00 90 81 72");
}

TEST(ModelWire, PrivateReadsHaveTheirRecordLayouts) {
    ControllerModel m(quietOptions());
    // The two bytes after the function are a length that counts what follows them: 0x11 is 17,
    // from the echoed 01 01 to the final 7B.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 64 00 02 01 01"))),
              "01 64 00 11 01 01 18 19 08 07 03 00 00 00 19 03 0E 19 00 00 7B");
    // Contact 3: used, normally closed, "BATT FAIL", four battery alarms.
    EXPECT_EQ(
        ToHex(m.handleFrame(Hex("01 64 00 03 01 06 03"))),
        "01 64 00 18 01 06 03 01 01 09 42 41 54 54 20 46 41 49 4C 04 03 03 03 03 00 01 02 03");
    // 0x2C is 44: the sub-code, six hardware address bytes, three IPv4 fields of four bytes, then
    // five groups of an address and one more byte.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 47 00 01 01"))),
              "01 47 00 2C 01 00 1A 2B 3C 4D 5E C0 A8 32 5C FF FF FF 00 C0 A8 32 01 "
              "C0 A8 32 58 07 C0 A8 32 59 01 C0 A8 32 5A 05 C0 A8 32 5B 00 C0 A8 32 5C 03");
    const Bytes rect = m.handleFrame(Hex("01 44 00 01 01"));
    // 25 is the sub-code plus two unit records of 12 bytes. The first record starts at index 5, so
    // the second starts at 17.
    ASSERT_EQ(rect.size(), 4u + 25u);
    EXPECT_EQ(ToHex(Bytes(rect.begin(), rect.begin() + 6)), "01 44 00 19 01 01");
    EXPECT_EQ(rect[17], 2);  // the second unit's id
}

// The controller's answer to each request by name is what its reply pattern
// expects, so the reply-driven tools take it (and nothing else).
TEST(ModelWire, EachRequestByNameGetsTheReplyItsPatternExpects) {
    namespace request = mvr::link::request;
    using mvr::link::LogType;
    ControllerModel m(quietOptions());
    const mvr::link::Request requests[] = {
        request::readBlock(mvr::link::Block::Status),
        request::readBlock(mvr::link::Block::Network),
        request::systemInfo(),
        request::dryContact(1),
        request::dryContact(5),
        request::networkIdentity(),
        request::rectifiers(),
        request::logCount(LogType::Event),
        request::logRecord(LogType::Alarm, 9),
        request::writeRegister(0x0042, 1),
    };
    // Crosses each reply with the patterns of the other requests. The two block replies share
    // function 04 and carry no start address, and the two contact replies differ in their contact
    // number, so a pattern that checks too little fails here.
    for (const auto& r : requests) {
        const Bytes reply = m.handleFrame(r.frame);
        ASSERT_GE(reply.size(), 2u) << ToHex(r.frame);
        const Bytes body(reply.begin() + 2, reply.end());
        EXPECT_TRUE(r.reply.matches(reply[1], body)) << ToHex(r.frame) << " -> " << ToHex(reply);
        for (const auto& other : requests) {
            // Skips the request itself and any entry with an identical frame, since those would
            // rightly accept the same reply.
            if (&other == &r || other.frame == r.frame) continue;
            EXPECT_FALSE(other.reply.matches(reply[1], body))
                << ToHex(reply) << " taken for " << ToHex(other.frame);
        }
    }
}

TEST(ModelWire, LogCountAndRecords) {
    ControllerModel m(quietOptions());
    // The first byte after the length picks the log (1 alarm, 2 data, 3 event) and the second the
    // operation: 1 counts, 2 reads a record, 3 erases. The count 00 0C is the 12 alarm records of
    // the options.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 41 00 02 01 01"))), "01 41 00 04 01 01 00 0C");
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 41 00 02 03 01"))), "01 41 00 04 03 01 00 07");
    const Bytes alarm = m.handleFrame(Hex("01 41 00 04 01 02 00 09"));
    // Length 0x1C is 28: log, operation, the echoed two-byte index and 24 bytes of record. Six
    // bytes come before the index, which leaves 26.
    ASSERT_EQ(alarm.size(), 6u + 26u);
    EXPECT_EQ(ToHex(Bytes(alarm.begin(), alarm.begin() + 8)), "01 41 00 1C 01 02 00 09");
    // Indexes start at 0, so 4 is the last of the five data records and 5 is refused below.
    const Bytes data = m.handleFrame(Hex("01 41 00 04 02 02 00 04"));
    EXPECT_EQ(data.size(), 6u + 22u);
    const Bytes event = m.handleFrame(Hex("01 41 00 04 03 02 00 00"));
    EXPECT_EQ(event.size(), 6u + 14u);
    // Past the end of the log.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 41 00 04 02 02 00 05"))), "01 C1 02");
}

TEST(ModelWire, ASettingWrittenIsReadBack) {
    struct Case {
        std::uint16_t reg, value;
    };
    const Case cases[] = {
        {0x31, 543},      {0x3F, 0xFFFB},   {0x44, 1}, {0x50, 280}, {0x1E, 0x0003}, {0x1001, 2},
        {0x1003, 0x1234}, {0x100D, 0x02FF}, {0x6B, 2}, {0x66, 1},   {0x01, 2031},   {0x03, 31},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps one write from affecting the read of the next.
        ControllerModel m(quietOptions());
        // Splits address and value high byte first: 0x1003 becomes 10 03. A successful write is
        // answered with the same six bytes.
        const Bytes write = {0x01,
                             0x06,
                             std::uint8_t(c.reg >> 8),
                             std::uint8_t(c.reg),
                             std::uint8_t(c.value >> 8),
                             std::uint8_t(c.value)};
        EXPECT_EQ(m.handleFrame(write), write) << std::hex << c.reg;
        const Bytes read = m.handleFrame(
            Bytes{0x01, 0x04, std::uint8_t(c.reg >> 8), std::uint8_t(c.reg), 0x00, 0x01});
        ASSERT_EQ(read.size(), 5u);
        EXPECT_EQ(read[3] << 8 | read[4], c.value) << std::hex << c.reg;
    }
}

TEST(ModelWire, RejectsWhatItDoesNotKnowWithExceptionReplies) {
    struct Case {
        const char* request;
        const char* reply;
    };
    // The last byte of each reply is the reason: 01 for an unknown function, 02 for an address or
    // item that does not exist, 03 for a bad count, length or value. The function gains 0x80, so
    // 64 becomes E4 and 41 becomes C1.
    const Case cases[] = {
        {"01 03 00 00 00 01", "01 83 01"},     // unknown function
        {"01 04 00 7F 00 02", "01 84 02"},     // runs past the status window
        {"01 04 20 00 00 01", "01 84 02"},     // no such window
        {"01 04 00 01 00 00", "01 84 03"},     // count 0
        {"01 04 00 01", "01 84 03"},           // short request
        {"01 06 00 07 00 10", "01 86 02"},     // a measurement is not writable
        {"01 06 00 42 00 05", "01 86 03"},     // no such command
        {"01 06 00 48 12 34", "01 86 03"},     // not the discharge-test code
        {"01 64 00 02 01 09", "01 E4 03"},     // unknown record type
        {"01 64 00 03 01 06 09", "01 E4 02"},  // no contact 9
        {"01 64 00 09 01 01", "01 E4 03"},     // length past the frame
        {"01 41 00 02 04 01", "01 C1 02"},     // no log 4
    };
    ControllerModel m(quietOptions());
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(m.handleFrame(Hex(c.request))), c.reply) << c.request;
    // Not addressed to this unit: no answer at all.
    EXPECT_TRUE(m.handleFrame(Hex("02 04 00 01 00 7F")).empty());
}

TEST(ModelWire, RefusedWritesChangeNothing) {
    ModelOptions o = quietOptions();
    o.refuseWrites = true;
    ControllerModel m(o);
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 06 00 31 02 1F"))), "01 86 04");
    // 540 is the preset value 0x021C; the refused write carried 0x021F, which is 543.
    EXPECT_EQ(m.reg(0x31), 540);
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 41 00 02 01 03"))), "01 C1 04");
    EXPECT_EQ(m.logs().count(LogKind::Alarm), 12);
    // Reads still work.
    EXPECT_EQ(m.handleFrame(Hex("01 04 00 31 00 01")).size(), 5u);

    // A failed block write differs from a refused one: the reply keeps its normal function 41 and
    // reports the failure in its last byte, 02, where success gives 01.
    ModelOptions f = quietOptions();
    f.failBlockWrites = true;
    ControllerModel failing(f);
    EXPECT_EQ(ToHex(failing.handleFrame(Hex("01 41 00 02 01 03"))), "01 41 00 03 01 03 02");
}

TEST(ModelWire, DryContactWriteIsStoredAndReadBack) {
    ControllerModel m(quietOptions());
    // Contact 2 not used, name PUMP, no alarms mapped.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 64 00 0B 01 07 02 02 01 04 50 55 4D 50 00"))),
              "01 64 00 04 01 07 02 01");
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 64 00 03 01 06 02"))),
              "01 64 00 0B 01 06 02 02 01 04 50 55 4D 50 00");
    // Mapping "AC VOLT LOW" and "LOAD NFB2 OFF".
    m.handleFrame(Hex("01 64 00 0F 01 07 01 01 02 04 50 55 4D 50 02 01 02 01 05"));
    // The mappings arrive as two parallel lists behind their count: 02, then 01 02, then 01 05,
    // which pair up as (1, 1) and (2, 5).
    EXPECT_EQ(m.dryContact(1).alarms.size(), 2u);
    EXPECT_EQ(m.dryContact(1).type, 2);
    // A mapping to an alarm that does not exist is refused with result 2.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 64 00 09 01 07 01 01 01 00 01 01 07"))),
              "01 64 00 04 01 07 01 02");
    // The refused record also had an empty name and another contact type, but none of it may
    // replace the stored one, so both mappings remain.
    EXPECT_EQ(m.dryContact(1).alarms.size(), 2u);
}

TEST(ModelWire, SystemInformationWriteKeepsTheFirmwareFields) {
    ControllerModel m(quietOptions());
    // hw 5, reserved, 31-12-31, S/N 25 000123, password 123456.
    EXPECT_EQ(ToHex(m.handleFrame(
                  Hex("01 64 00 13 01 02 05 00 00 00 1F 0C 1F 19 00 00 7B 31 32 33 34 35 36"))),
              "01 64 00 03 01 02 01");
    // The write carries no firmware bytes, so 18 19 08 07 must survive from before. The password
    // is not part of this reply and is checked through the accessor.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 64 00 02 01 01"))),
              "01 64 00 11 01 01 18 19 08 07 05 00 00 00 1F 0C 1F 19 00 00 7B");
    EXPECT_EQ(m.panelPassword()[5], '6');
}

TEST(ModelWire, NetworkWriteIsReadBack) {
    ControllerModel m(quietOptions());
    const Bytes record =
        Hex("02 00 1A 2B 3C 4D 5F 0A 00 00 05 FF 00 00 00 0A 00 00 01 "
            "C0 A8 32 58 07 C0 A8 32 59 00 C0 A8 32 5A 00 C0 A8 32 5B 00 C0 A8 32 5C 00");
    Bytes frame = Hex("01 47 00 2C");
    frame.insert(frame.end(), record.begin(), record.end());
    EXPECT_EQ(ToHex(m.handleFrame(frame)), "01 47 00 02 02 01");
    const Bytes read = m.handleFrame(Hex("01 47 00 01 01"));
    // Skipping the four header bytes and the sub-code leaves 18 bytes to compare: hardware
    // address, IP, mask and gateway.
    EXPECT_EQ(ToHex(Bytes(read.begin() + 5, read.begin() + 23)),
              "00 1A 2B 3C 4D 5F 0A 00 00 05 FF 00 00 00 0A 00 00 01");
    // A short record is refused, not half applied.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 47 00 05 02 00 1A 2B 3C"))), "01 47 00 02 02 02");
    EXPECT_EQ(m.network().ip[3], 5);
}

TEST(ModelWire, CommandsResetTheClockAndRestoreDefaults) {
    ControllerModel m(quietOptions());
    m.handleFrame(Hex("01 06 00 01 07 DF"));  // year 2015
    m.handleFrame(Hex("01 06 00 31 02 1F"));
    m.handleFrame(Hex("01 06 00 1F 00 01"));
    m.handleFrame(Hex("01 06 00 42 00 01"));
    EXPECT_EQ(m.reg(0x01), 2025);
    // Command 8 must restore 0x31 while leaving 0x1F at the 1 written above; command 4 then resets
    // 0x1F. Checking between the two commands keeps their ranges apart.
    m.handleFrame(Hex("01 06 00 42 00 08"));
    EXPECT_EQ(m.reg(0x31), 540);
    EXPECT_EQ(m.reg(0x1F), 1);
    m.handleFrame(Hex("01 06 00 42 00 04"));
    EXPECT_EQ(m.reg(0x1F), 0x3F);
}

TEST(ModelWire, LogErasureEmptiesTheLogAndIsItselfLogged) {
    ModelOptions o = quietOptions();
    o.logsGrow = true;
    ControllerModel m(o);
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 41 00 02 01 03"))), "01 41 00 03 01 03 01");
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 41 00 02 01 01"))), "01 41 00 04 01 01 00 00");
    // Seven event records plus the entry for the erasure. The check is fatal because back() on an
    // empty log would be undefined.
    ASSERT_EQ(m.logs().count(LogKind::Event), 8);
    const auto& last = m.logs().events().back();
    EXPECT_EQ(last.type, 23);
    EXPECT_EQ(last.subItem, 1);
    EXPECT_EQ(last.source, 1);
}

TEST(ModelWire, ClockWritesSetTheClockAndItRuns) {
    ControllerModel m(quietOptions());
    // The date/time dialog's order: minute, hour, day, month, year, second.
    for (const char* w : {"01 06 00 05 00 3B", "01 06 00 04 00 17", "01 06 00 03 00 1D",
                          "01 06 00 02 00 02", "01 06 00 01 07 E8", "01 06 00 06 00 3B"})
        EXPECT_EQ(m.handleFrame(Hex(w)), Hex(w));
    // With 23:59:59 on 29 February 2024 set, 999 ms must not tick and one more must, so partial
    // seconds add up across calls. The day and month are written while the year is still 2025, so
    // that passing state has to be accepted too.
    m.advance(999);
    EXPECT_EQ(m.reg(0x06), 59);
    m.advance(1);
    // The carry runs through all six registers: 2024 is a leap year, so the next second is 1
    // March, 00:00:00.
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 04 00 01 00 06"))),
              "01 04 0C 07 E8 00 03 00 01 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(m.handleFrame(Hex("01 06 00 02 00 0D"))), "01 86 03");
}

}  // namespace
}  // namespace mvr::sim
