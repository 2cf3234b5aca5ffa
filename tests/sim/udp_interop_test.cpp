// The model's StatusReply read back through the UDP tool's own decoder: the
// two sides were written apart, so a layout slip on either shows here.
#include <gtest/gtest.h>

#include "core/udp/status.h"
#include "sim/model/controller_model.h"
#include "tests/support/hex.h"

namespace mvr::sim {
namespace {

TEST(SimUdpInterop, StatusReplyDecodesToTheModelsValues) {
    ModelOptions o;
    o.livePlant = false;
    ControllerModel m(o);
    m.setReg(0x0D, 0xFFFB);  // battery current -5 A
    m.setReg(0x0E, 125);     // sensor 1 open
    m.handleFrame(test::Hex("01 06 00 66 00 01"));
    m.handleFrame(test::Hex("01 06 00 68 00 04"));  // simulated DC OVER CURRENT
    const auto page = udp::DecodeStatus(m.statusReply());
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->text("edtDate"), "2025-08-07");
    EXPECT_EQ(page->text("edtVer"), "V2.4 (25-8-7)");
    EXPECT_EQ(page->text("edtBCA"), "-5 A");
    EXPECT_EQ(page->text("edtBT1"), "Open");
    EXPECT_EQ(page->text("edtFLV"), "54.0 V");
    EXPECT_EQ(page->text("edtB_Capa"), "150AH");
    EXPECT_EQ(page->text("edtChLimit"), "15 A");
    EXPECT_EQ(page->text("edtACH"), "270 V");
    EXPECT_EQ(page->text("edtDCL"), "46.5 V");
    EXPECT_EQ(page->text("edtIP"), "192.168.50.92");
    EXPECT_EQ(page->text("edtDeviceID"), "9081726354");
    EXPECT_EQ(page->text("edtEthSpeed"), "Auto");
    EXPECT_EQ(page->text("edtBqlHour"), "7 시간");
    EXPECT_EQ(page->text("edtCompCell"), "24 Cell");
    EXPECT_EQ(page->lamps.at("spOC"), udp::Lamp::Red);
    EXPECT_EQ(page->lamps.at("spDCH"), udp::Lamp::Lime);
    EXPECT_EQ(page->lamps.at("spDCF_RY"), udp::Lamp::Red);
    EXPECT_EQ(page->linkText.rfind(" Link Up : Full-Duplex 100M", 0), 0u) << page->linkText;
    EXPECT_EQ(page->deviceIdText, "9081726354");
    EXPECT_EQ(page->settings[31], 7);
}

}  // namespace
}  // namespace mvr::sim
