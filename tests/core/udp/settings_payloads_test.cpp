/*
 * Checks how form entries become the bytes of a settings request. For the address and access
 * settings an input starts from the current values, and a ticked row replaces only its own part of
 * a payload that is still sent whole. The operation form sends zeros for untouched items, under a
 * mask that tells which words count. A builder that can fail returns an error naming a field,
 * nothing to send, or the bytes, and the helpers turn these outcomes into comparable text.
 */
#include "core/udp/settings_payloads.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"

using mvr::forms::OperationForm;
using mvr::forms::OpItem;
using mvr::test::ToHex;
using namespace mvr::udp;

namespace {

// Success without bytes is an outcome of its own, so the optional inside the result is tested
// before it is dereferenced.
std::string payloadHex(const PayloadResult& r) {
    if (!r.ok()) return "error " + r.error().field;
    if (!r.value()) return "nothing";
    return ToHex(*r.value());
}

// Errors and empty results both give an empty string, so check the size before cutting pieces out
// of it.
std::string payloadText(const PayloadResult& r) {
    return r.ok() && r.value() ? std::string(r.value()->begin(), r.value()->end()) : "";
}

}  // namespace

TEST(UdpSettingsPayload, IpRowsTakeTypedOrCurrentOctets) {
    auto in = MakeIpSettingsInput("192.168.1.10", "255.255.255.0", "192.168.1.1");
    EXPECT_EQ(payloadHex(BuildIpPayload(in)), "nothing");

    in.gateway.ticked = true;
    in.gateway.typed = {"10", "0", "0", "1"};
    // The order is address, mask, gateway. Only the gateway was ticked, yet the current address
    // and mask go along.
    EXPECT_EQ(payloadHex(BuildIpPayload(in)), "C0 A8 01 0A FF FF FF 00 0A 00 00 01");

    // An octet that does not fit a byte stops the action, naming the field.
    in.gateway.typed = {"10", "0", "256", "1"};
    EXPECT_EQ(payloadHex(BuildIpPayload(in)), "error edtGW3");
    in.gateway.typed = {"10", "", "0", "1"};
    EXPECT_EQ(payloadHex(BuildIpPayload(in)), "error edtGW2");

    // Before the first status reply an unticked row has nothing to send.
    auto empty = MakeIpSettingsInput("", "", "");
    empty.address.ticked = true;
    empty.address.typed = {"10", "0", "0", "5"};
    // Mask and gateway are both blank; the mask comes first, so its first octet is the one named.
    EXPECT_EQ(payloadHex(BuildIpPayload(empty)), "error edtSM1");
}

TEST(UdpSettingsPayload, AclMasksRangesAndDeviceId) {
    const std::array<std::string, 5> starts{"10.0.0.1", "10.0.1.1", "10.0.2.1", "10.0.3.1",
                                            "10.0.4.1"};
    const std::array<std::string, 5> ends{"10.0.0.9", "10.0.1.9", "10.0.2.9", "10.0.3.9",
                                          "10.0.4.9"};
    auto base = MakeAclSettingsInput(1, starts, ends, "0A0B0C0D0E");
    EXPECT_EQ(payloadHex(BuildAclPayload(base)), "nothing");

    auto only2 = base;
    only2.ranges[1].ticked = true;
    only2.ranges[1].typed = {"172", "16", "0", "1", "172", "16", "0", "255"};
    // The three leading characters are 401. The first is the low hex digit of the mask, where the
    // second range counts 4; the next is the high digit, and the last is the current use value.
    EXPECT_EQ(payloadHex(BuildAclPayload(only2)),
              "34 30 31 "
              "0A 00 00 01 0A 00 00 09 AC 10 00 01 AC 10 00 FF 0A 00 02 01 0A 00 02 09 "
              "0A 00 03 01 0A 00 03 09 0A 00 04 01 0A 00 04 09 "
              "30 41 30 42 30 43 30 44 30 45");

    auto idAnd5 = base;
    idAnd5.ranges[4].ticked = true;
    idAnd5.deviceIdTicked = true;
    idAnd5.deviceIdTyped = "0102030405";
    const std::string text = payloadText(BuildAclPayload(idAnd5));
    // Three leading characters, five ranges of eight bytes and ten id characters make 53. Without
    // this check substr could throw on a shorter text.
    ASSERT_EQ(text.size(), 53u);
    EXPECT_EQ(text.substr(0, 3), "061");
    EXPECT_EQ(text.substr(43), "0102030405");

    auto use = base;
    use.useTicked = true;
    use.useIndex = 0;
    EXPECT_EQ(payloadText(BuildAclPayload(use)).substr(0, 3), "100");
    use.useIndex = -1;  // ticked list without a selection is left out
    EXPECT_EQ(payloadHex(BuildAclPayload(use)), "nothing");

    // The id must be exactly ten hex digits: nine, eleven, none, or a G among ten all fail.
    for (const char* bad : {"0A0B0C0D0", "0A0B0C0D0G", "0A0B0C0D0E1", ""}) {
        auto id = base;
        id.deviceIdTicked = true;
        id.deviceIdTyped = bad;
        EXPECT_EQ(payloadHex(BuildAclPayload(id)), "error edtDeviceID") << bad;
    }
}

TEST(UdpSettingsPayload, AlarmMasksInGroupOrder) {
    // Each mask is widened to two bytes, high byte first.
    EXPECT_EQ(ToHex(BuildAlarmPayload({0x07, 0x3F, 0x0F, 0x0F, 0x03})),
              "00 07 00 3F 00 0F 00 0F 00 03");
    EXPECT_EQ(ToHex(BuildAlarmPayload({0, 0, 0, 0, 0})), "00 00 00 00 00 00 00 00 00 00");
}

TEST(UdpSettingsPayload, OperationWordsAndMask) {
    const std::string zeros14 =
        " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    OperationForm form;
    EXPECT_EQ(payloadHex(BuildOperationPayload(form, 0x1234)), "nothing");

    form[OpItem::FloatVoltage] = {.ticked = true, .text = "54.3"};
    // Mask bit n announces word n, so bit 1 gives 00 02. 54.3 V travels as tenths: 543 is 0x021F.
    EXPECT_EQ(payloadHex(BuildOperationPayload(form, 0x1234)), "00 02 00 00 02 1F" + zeros14);

    OperationForm low;
    low[OpItem::CompensationLowTemp] = {.ticked = true, .text = "-5"};
    const auto lowBytes = BuildOperationPayload(low, 0).value().value();
    EXPECT_EQ(ToHex({lowBytes.begin(), lowBytes.begin() + 2}), "20 00");
    // Word n starts at byte 2 + 2n, after the mask. Word 13 holds -5 as the signed value FF FB.
    EXPECT_EQ(ToHex({lowBytes.begin() + 2 + 13 * 2, lowBytes.begin() + 2 + 14 * 2}), "FF FB");

    OperationForm test;
    test[OpItem::ManualDischargeTest] = {.ticked = true, .index = 1};
    const auto stop = BuildOperationPayload(test, 0x1234).value().value();
    EXPECT_EQ(ToHex({stop.begin(), stop.begin() + 2}), "00 20");
    EXPECT_EQ(ToHex({stop.begin() + 2 + 5 * 2, stop.begin() + 2 + 6 * 2}), "00 02");
    test[OpItem::ManualDischargeTest].index = 0;
    // Index 0 starts the discharge test, and word 5 then carries the second argument instead of
    // the fixed 2 sent for a stop.
    const auto startTest = BuildOperationPayload(test, 0x1234).value().value();
    EXPECT_EQ(ToHex({startTest.begin() + 12, startTest.begin() + 14}), "12 34");

    // Ticked lists without a selection send nothing.
    OperationForm none;
    none[OpItem::ChargeMode] = {.ticked = true, .index = -1};
    none[OpItem::ManualDischargeTest] = {.ticked = true, .index = -1};
    none[OpItem::BqlAlarmRelease] = {.ticked = true, .index = -1};
    EXPECT_EQ(payloadHex(BuildOperationPayload(none, 0x1234)), "nothing");
    none[OpItem::BqlAlarmRelease].index = 0;
    none[OpItem::ChargeMode].index = 2;
    const auto both = BuildOperationPayload(none, 0).value().value();
    // Bits 0 and 8 are set. Charge mode index 2 is sent as 4, not as the index itself.
    EXPECT_EQ(ToHex({both.begin(), both.begin() + 4}), "01 01 00 04");
    EXPECT_EQ(ToHex({both.begin() + 18, both.begin() + 20}), "00 01");

    OperationForm all;
    all[OpItem::BatteryCapacity] = {.ticked = true, .index = 3};
    all[OpItem::ChargeCurrentLimit] = {.ticked = true, .index = 2};
    all[OpItem::BqlBatteryCut] = {.ticked = true, .index = 1};
    all[OpItem::DischargeTestTime] = {.ticked = true, .text = "30.7"};
    const auto lists = BuildOperationPayload(all, 0).value().value();
    // Mask 0x8098 has bits 3, 4, 7 and 15. Word 4 shows limit index 2 sent as 10, and word 7 shows
    // 30.7 cut to 30, or 0x1E.
    EXPECT_EQ(ToHex(lists),
              "80 98 00 00 00 00 00 00 00 03 00 0A 00 00 00 00 00 1E 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 01");

    OperationForm bad;
    bad[OpItem::EqualiseVoltage] = {.ticked = true, .text = "5x"};
    EXPECT_FALSE(BuildOperationPayload(bad, 0).ok());
}

TEST(UdpSettingsPayload, OperationOpeningWordsAndCompensationTexts) {
    SettingsBlock g{};
    g[35] = 543;
    g[36] = 540;
    g[37] = 0;
    g[38] = 0xFFF6;
    g[41] = 50;
    const auto d = CompensationDisplayFrom(g);
    // 543 is in hundredths here, while a zero prints without decimals.
    EXPECT_EQ(d.high, "5.43 V");
    EXPECT_EQ(d.low, "0 V");
    EXPECT_EQ(d.lowest, "-10 C");
    EXPECT_EQ(d.highest, "50 C");
    EXPECT_EQ(SettingsWordOf(OpItem::CompensationLowTemp), 39);
    // -1 is not a position, so test for it before indexing a settings block.
    EXPECT_EQ(SettingsWordOf(OpItem::ManualDischargeTest), -1);
}
