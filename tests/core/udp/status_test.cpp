/*
 * Feeds fixture-built status replies to the decoder and checks the texts, lamp colours and
 * addresses on the resulting page. A test sets only the entries it needs, and a table row names
 * the entry, its raw value, the field and the expected text. Number scaling, signed values,
 * unknown codes and values that depend on a second entry are all covered. The sequence counter of
 * the request and the refusal of short or foreign datagrams are checked as well.
 */
#include "core/udp/status.h"

#include <gtest/gtest.h>

#include "tests/core/udp/udp_fixtures.h"
#include "tests/support/hex.h"

using mvr::test::Hex;
using mvr::test::ToHex;
using namespace mvr::udp;
using mvr::udp::test::StatusFields;
using mvr::udp::test::StatusReplyBytes;

namespace {

// EXPECT_TRUE records a failure but does not return. value_or then supplies an empty page, so the
// caller never reads an empty optional.
StatusPage decode(const StatusFields& f) {
    auto page = DecodeStatus(StatusReplyBytes(f));
    EXPECT_TRUE(page.has_value());
    return page.value_or(StatusPage{});
}

}  // namespace

TEST(UdpFrames, StatusRequestCarriesTheSequenceAndItWrapsOnTheWire) {
    RequestSeq seq;
    // draw hands out the present value and then counts up, so the first request carries 0.
    EXPECT_EQ(ToHex(Status_request(seq.draw())), "CC CC AA AA 00 42 12 53 00 00 00 00");
    EXPECT_EQ(ToHex(Status_request(seq.draw())), "CC CC AA AA 00 42 12 53 00 01 00 00");
    while (seq.value() < 0xFFFF) seq.draw();
    // Only the low 16 bits travel: 0xFFFF goes out as FF FF, then 0x10000 as 00 00, while the
    // counter itself has reached 0x10001.
    const auto last = seq.draw();
    const auto wrapped = seq.draw();
    EXPECT_EQ(ToHex({last.begin(), last.end()}), "FF FF");
    EXPECT_EQ(ToHex({wrapped.begin(), wrapped.end()}), "00 00");
    EXPECT_EQ(seq.value(), 0x10001u);
    while (seq.value() < 0xFFFFF) seq.draw();
    // The counter has its own end: a draw at 0xFFFFF takes it back to 0.
    seq.draw();
    EXPECT_EQ(seq.value(), 0u);
}

TEST(UdpStatus, MeasurementTexts) {
    struct Case {
        int word;
        // Temperatures and battery current are signed: 0xFFF6 is -10. 0x007D and 0xFF83 are 125
        // and -125, and both print Open. Voltages such as 535 are tenths.
        std::uint16_t value;
        const char* field;
        // A code without a name, such as charge mode 9, gives an empty text.
        const char* text;
    } cases[] = {
        {10, 0x007D, "edtBT1", "Open"},  {10, 0xFF83, "edtBT1", "Open"},
        {10, 0xFFF6, "edtBT1", "-10 C"}, {11, 25, "edtBT2", "+25 C"},
        {9, 0, "edtBCA", "+0 A"},        {9, 0xFFFB, "edtBCA", "-5 A"},
        {7, 0, "edtDCV", "0.0 V"},       {7, 7, "edtDCV", "0.7 V"},
        {7, 535, "edtDCV", "53.5 V"},    {7, 10000, "edtDCV", "10000 V"},
        {6, 220, "edtACV", "220 V"},     {8, 42, "edtLCA", "42 A"},
        {53, 0, "edtTcpFlag", "OFF"},    {53, 3, "edtTcpFlag", "ON"},
        {39, 0, "edtTemp", "미사용"},    {39, 1, "edtTemp", "사용"},
        {34, 2, "edtChMode", "A_EQ"},    {34, 6, "edtChMode", "BQL"},
        {34, 9, "edtChMode", ""},        {40, 3, "edtB_Capa", "150AH"},
        {40, 5, "edtB_Capa", ""},        {43, 570, "edtDCH", "57.0 V"},
        {45, 60, "edtBOT1", "60 C"},     {55, 17, "edtWatchdogCnt", "17"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode({.w = {{c.word, c.value}}}).text(c.field), c.text)
            << c.field << " from " << c.value;
    }
}

TEST(UdpStatus, ChargeModeBatteryTestAndChargeLimit) {
    // Charge mode 1 normally reads A_FL, but a 1 in settings word 14 turns it into B_TEST.
    EXPECT_EQ(decode({.w = {{34, 1}}, .g = {{14, 1}}}).text("edtChMode"), "B_TEST");
    EXPECT_EQ(decode({.w = {{34, 1}}}).text("edtChMode"), "A_FL");
    struct Case {
        // Both values decide the result: 10 with code 2 gives 10 A, while 40 with code 4 gives 80
        // A. A limit of 0 prints OFF, and capacity code 9 yields 0 A.
        std::uint16_t limit, capacity;
        const char* text;
    } cases[] = {{10, 2, "10 A"}, {5, 1, "3 A"}, {0, 2, "OFF"}, {10, 9, "0 A"}, {40, 4, "80 A"}};
    for (const auto& c : cases) {
        EXPECT_EQ(decode({.w = {{38, c.limit}, {40, c.capacity}}}).text("edtChLimit"), c.text)
            << c.limit << " " << c.capacity;
    }
}

TEST(UdpStatus, LampsFollowEnableThenStatus) {
    // AC: bit 0 enabled and active, bit 1 enabled and clear, bit 2 active but not enabled.
    const auto page =
        decode({.w = {{12, 0b101}, {17, 0b011}, {16, 0b10}, {21, 0b10}, {26, 0b10001}}});
    EXPECT_EQ(page.lamps.at("spACH"), Lamp::Red);
    EXPECT_EQ(page.lamps.at("spACL"), Lamp::Lime);
    EXPECT_EQ(page.lamps.at("spAC_NFB"), Lamp::Silver);
    // Bit 0 belongs to the first rectifier and bit 1 to the second; only the second is enabled and
    // active.
    EXPECT_EQ(page.lamps.at("spRF1"), Lamp::Silver);
    EXPECT_EQ(page.lamps.at("spRF2"), Lamp::Red);
    EXPECT_EQ(page.lamps.at("spBQL"), Lamp::Silver);
    // The relay lamps have no enable mask: in 0b10001 the first and last of five bits are set and
    // show red, and a clear bit shows lime.
    EXPECT_EQ(page.lamps.at("spACF_RY"), Lamp::Red);
    EXPECT_EQ(page.lamps.at("spDCF_RY"), Lamp::Lime);
    EXPECT_EQ(page.lamps.at("spMA_RY"), Lamp::Red);
    EXPECT_EQ(page.lamps.size(), 19u + 5u);
}

TEST(UdpStatus, LinkTextVersionAndRectifiers) {
    EXPECT_EQ(decode({.w = {{24, 0x3A}, {25, 0x0C03}}}).linkText,
              " Link Up : Full-Duplex 100M, TCP (RX:12,TX:3)");
    // Bit 0x10 means link up, so 0x0F reads as down whatever its low bits say. Bit 0x20 selects
    // full duplex, and the low four bits select the speed.
    EXPECT_EQ(decode({.w = {{24, 0x0F}}}).linkText, " Link Down");
    EXPECT_EQ(decode({.w = {{24, 0x15}}}).linkText, " Link Up : Half-Duplex 1G");
    EXPECT_EQ(decode({.w = {{24, 0x10}}}).linkText, " Link Up : Half-Duplex ");
    // 0x18 is 24 and prints as 2.4; the other three bytes are year, month and day.
    EXPECT_EQ(decode({.w = {{22, 0x1819}, {23, 0x0807}}}).text("edtVer"), "V2.4 (25-8-7)");

    const auto page =
        decode({.w = {{27, 1}, {28, 0xFF}, {29, 0x04}, {30, 535}, {31, 123}, {32, 540}, {33, 9}}});
    EXPECT_EQ(page.text("edtUV1"), "53.5 V");
    EXPECT_EQ(page.text("edtUC1"), "12.3 A");
    EXPECT_EQ(page.text("edtUA1"), "AF UV OT FF OV Etc ");
    // The count is one, so the second rectifier's 540 and 9 must not show. at() throws on a
    // missing key, which proves that the blank texts were really written.
    EXPECT_EQ(page.texts.at("edtUV2"), "");
    EXPECT_EQ(page.texts.at("edtUC2"), "");
    EXPECT_EQ(page.texts.at("edtUA2"), "");
    EXPECT_EQ(decode({.w = {{27, 2}, {29, 0x0A}}}).text("edtUA2"), "");  // bits 1 and 3 add nothing
}

TEST(UdpStatus, CountersNetworkAclAndDeviceId) {
    const auto page = decode({
        .w = {{49, 1},
              {50, 5},
              {51, 0},
              {52, 9},
              {56, 0x00},
              {57, 0x1A},
              {58, 0x2B},
              {59, 0x3C},
              {60, 0x4D},
              {61, 0x5E}},
        .b = {{0, 192}, {1, 168}, {2, 1}, {3, 10}, {4, 255}, {5, 255}, {6, 255}, {8, 10}, {11, 1}},
        .x = 1,
        .c = {{0, 10},
              {3, 1},
              {4, 10},
              {7, 9},
              {39, 7},
              {40, 172},
              {80, 0x0A},
              {81, 0x0B},
              {82, 0x0C},
              {83, 0x0D},
              {84, 0x0E},
              {85, 2}},
        .g = {{31, 7}, {15, 460}, {16, 3}, {33, 30}, {34, 24}, {42, 1}},
    });
    // Two words form one 32-bit count, high word first: 1 times 65536 plus 5.
    EXPECT_EQ(page.text("edtBqlAcCnt"), "65541");
    EXPECT_EQ(page.text("edtBqlBaCnt"), "9");
    EXPECT_EQ(page.text("edtMAC"), "00.1A.2B.3C.4D.5E");
    EXPECT_EQ(page.text("edtIP"), "192.168.1.10");
    EXPECT_EQ(page.text("edtSM"), "255.255.255.0");
    EXPECT_EQ(page.gatewayText, "10.0.0.1");
    EXPECT_EQ(page.text("edtACLEn"), "사용");
    EXPECT_EQ(page.aclUse, 1);
    EXPECT_EQ(page.aclStart[0], "10.0.0.1");
    EXPECT_EQ(page.aclEnd[0], "10.0.0.9");
    // Five start and end pairs take 40 octets, so the 7 set at position 39 is the final octet of
    // the fifth end address.
    EXPECT_EQ(page.aclEnd[4], "0.0.0.7");
    EXPECT_EQ(page.text("edtACL_DIP11"), "172.0.0.0");
    EXPECT_EQ(page.deviceIdText, "0A0B0C0D0E");
    EXPECT_EQ(page.text("edtEthSpeed"), "100M");
    EXPECT_EQ(page.text("edtBqlHour"), "7 시간");
    // The hours are repeated in seconds: 7 times 3600 is 25200.
    EXPECT_EQ(page.text("Lab_AcCnt"), "7 시간 (25200)초");
    EXPECT_EQ(page.text("edtDisVolt"), "46.0 V");
    EXPECT_EQ(page.text("edtDisMin"), "3 분");
    EXPECT_EQ(page.text("edtCompVolt"), "3.0 mV");
    EXPECT_EQ(page.text("edtCompCell"), "24 Cell");
    EXPECT_EQ(page.text("edtBqlAction"), "사용");
    EXPECT_EQ(page.settings[31], 7);

    EXPECT_EQ(decode({.c = {{80, 0xAB}, {81, 0xCD}, {82, 0xEF}, {83, 0x00}, {84, 0x11}, {85, 9}}})
                  .deviceIdText,
              "ABCDEF0011");
    EXPECT_EQ(decode({.c = {{85, 9}}}).text("edtEthSpeed"), "");
}

TEST(UdpStatus, ShortOrForeignDatagramsAreNotDecoded) {
    auto reply = StatusReplyBytes({});
    EXPECT_TRUE(DecodeStatus(reply));
    reply.pop_back();
    EXPECT_FALSE(DecodeStatus(reply));
    EXPECT_FALSE(DecodeStatus(Hex("CC CC AA AA 00 42 12")));
    auto other = StatusReplyBytes({});
    // The length is still right, but a different eighth byte makes this another command, so it
    // must be refused.
    other[7] = 0x26;
    EXPECT_FALSE(DecodeStatus(other));
}
