#include "gui/views/acl_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>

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
