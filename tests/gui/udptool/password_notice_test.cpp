// A login with the administrator's default password is told so in the status bar.
#include "gui/common/password_notice.h"

#include <QStatusBar>

#include "tests/gui/udptool/udp_fixture.h"

using mvr::test::UdpToolTest;

TEST_F(UdpToolTest, ADefaultPasswordIsToldOnceInTheStatusBar) {
    makeForm(mvr::test::freeUdpPort());
    login();
    ASSERT_TRUE(form->isUnlocked());
    auto* bar = form->statusBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(mvr::gui::shownPasswordNotice(bar),
              "The password of 'admin' is still the default: change it with  MVR-2700_UDP "
              "--set-password");
    QApplication::processEvents();
    // The bar's buttons stay in view beside it.
    EXPECT_TRUE(form->findChild<QWidget*>("IP_Read")->isVisible());
    mvr::test::saveScreenshot(form.get(), "udp_default_password_notice");
}

TEST_F(UdpToolTest, AChangedPasswordLogsInWithoutANotice) {
    makeForm(mvr::test::freeUdpPort());
    ASSERT_TRUE(form->accounts().setPassword("admin", "field-2027"));
    login("admin", "field-2027");
    ASSERT_TRUE(form->isUnlocked());
    EXPECT_EQ(mvr::gui::shownPasswordNotice(form->statusBar()), "");
}
