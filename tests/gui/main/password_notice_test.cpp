// A login with a password that is still the default is told so in the status bar.
#include "gui/common/password_notice.h"

#include <QLabel>
#include <QStatusBar>

#include "tests/gui/main/main_fixture.h"
#include "tests/support_qt/sim_process.h"

using mvr::test::MainWindowTest;

TEST_F(MainWindowTest, ADefaultPasswordIsToldOnceInTheStatusBar) {
    ASSERT_TRUE(login("admin", "3947"));
    auto* bar = form->statusBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(mvr::gui::shownPasswordNotice(bar),
              "The password of 'admin' is still the default: change it with  MVR-2700 "
              "--set-password admin");
    // The login as always: the level in its panel, no box.
    EXPECT_EQ(child<QLabel>("ComSettingPanel1")->text(), "  Admin User Mode");
    EXPECT_TRUE(errors.isEmpty());
    // The link state beside it stays in view.
    EXPECT_TRUE(child<QLabel>("ComSettingPanel3")->isVisible());
    mvr::test::saveScreenshot(form.get(), "main_default_password_notice");
}

TEST_F(MainWindowTest, AChangedPasswordLogsInWithoutANotice) {
    ASSERT_TRUE(accounts->setPassword("user", "field-2027"));
    ASSERT_TRUE(login("user", "field-2027"));
    EXPECT_EQ(mvr::gui::shownPasswordNotice(form->statusBar()), "");
    EXPECT_EQ(child<QLabel>("ComSettingPanel1")->text(), "  User Mode");
}
