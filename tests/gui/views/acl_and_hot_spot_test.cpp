// The ACL tab and the counter hot spot the main window places.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "gui/views/acl_page.h"
#include "gui/views/count_hot_spot.h"
#include "tests/gui/views/model_snapshot.h"

namespace mvr::gui {
namespace {

TEST(AclPage, ShowsTheNetworkBlockCentredAndReadOnly) {
    auto model = test::StillModel();
    model.setReg(0x1005, 1);
    model.setReg(0x1006, 0x0A00);
    model.setReg(0x1007, 0x0001);
    device::DeviceSnapshot s;
    test::ReadAll(model, s);
    AclPage page;
    page.showNetwork(s);
    const auto fields = page.findChildren<QLineEdit*>();
    // The exact count matters: the loop checks only the fields it finds, so a lost field would
    // otherwise go unnoticed.
    EXPECT_EQ(fields.size(), 26);
    for (QLineEdit* field : fields) {
        EXPECT_TRUE(field->isReadOnly()) << field->objectName().toStdString();
        EXPECT_EQ(field->alignment(), Qt::AlignCenter) << field->objectName().toStdString();
    }
    EXPECT_EQ(page.findChild<QLineEdit*>("edtACLEn")->text(), "사용");
    EXPECT_EQ(page.findChild<QLineEdit*>("edtACL_IP11")->text(), "10.0.0.1");
    EXPECT_EQ(page.findChild<QLineEdit*>("edtDeviceID")->text().size(), 10);
    page.resize(868, 500);
    page.show();
    test::SaveScreenshot(&page, "acl_tab");
}

}  // namespace
}  // namespace mvr::gui

namespace mvr::gui {
namespace {

TEST(CountHotSpot, ClicksOnlyWhileEnabled) {
    CountHotSpot spot;
    EXPECT_EQ(spot.objectName(), "Image1");
    EXPECT_EQ(spot.size(), QSize(25, 25));
    QSignalSpy clicks(&spot, &CountHotSpot::clicked);
    spot.show();
    QTest::mouseClick(&spot, Qt::LeftButton);
    // Qt does not deliver mouse clicks to a disabled widget, so the second click must leave the
    // count at the 1 from the first.
    spot.setEnabled(false);
    QTest::mouseClick(&spot, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace
}  // namespace mvr::gui
