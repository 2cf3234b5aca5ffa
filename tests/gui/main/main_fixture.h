/*
 * Gives each main window test a freshly built, shown window over temporary settings and accounts,
 * with helpers that find its widgets by object name and drive its login. SetUp works from the
 * settings through the accounts to the window, and TearDown drops the window first. A derived
 * fixture alters the settings in configure. Opening a dialog returns at once, so a test calls
 * settle before it checks that a dialog has gone.
 */
#pragma once
// A main window on a settings file of its own, with the error box captured.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/main/main_form.h"
#include "platform/accounts.h"
#include "platform/settings.h"
#include "tests/support_qt/login_checks.h"

namespace mvr::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui::setupFonts();
        gui::setApplicationErrorHook([this](const QString& t) { errors << t; });
        settings = std::make_unique<platform::Settings>(platform::Program::MainTool, "MVR-2700",
                                                        dir.filePath("MVR-2700.ini"));
        settings->setOverride(platform::SettingKey::ExportFolder, dir.path());
        configure(*settings);
        accounts = std::make_unique<platform::AccountStore>(settings->file(),
                                                            platform::mainToolAccounts());
        form = std::make_unique<gui::TMain_Form>(*settings, *accounts);
        form->createStartupWindows();
        form->show();
        // As the engineer has it: painted, with the pages built right after.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->pagesBuilt(); }));
    }
    void TearDown() override {
        form.reset();
        // The hook captures this fixture, so an empty one replaces it before the fixture goes
        // away.
        gui::setApplicationErrorHook({});
        // Boxes left open by a test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "MessageBox") delete w;
        }
    }
    // Runs inside SetUp, before the accounts and the window are made, so an override set here is
    // in place when both are built.
    virtual void configure(platform::Settings&) {}

    QAction* action(const char* name) { return form->findChild<QAction*>(name); }
    template <typename T>
    T* child(const char* name) {
        return form->findChild<T*>(name);
    }
    template <typename T>
    T* findDialog(const char* name) {
        return form->findChild<T*>(name, Qt::FindDirectChildrenOnly);
    }
    QTimer* timer(const char* name) { return form->findChild<QTimer*>(name); }

    // Opens TfrmRecControl through its menu item and types into its fields.
    QWidget* openLogin(const QString& name, const QString& password) {
        form->triggerMenu(app::MenuItem::mLogin);
        QWidget* dlg = form->findChild<QWidget*>("frmRecControl");
        if (!dlg) return nullptr;
        dlg->findChild<QLineEdit*>("ID_Input")->setText(name);
        dlg->findChild<QLineEdit*>("PW_Input")->setText(password);
        return dlg;
    }
    bool login(const QString& name, const QString& password) {
        QWidget* dlg = openLogin(name, password);
        if (!dlg) return false;
        QTest::mouseClick(dlg->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
        waitForLoginChecks();
        QApplication::processEvents();
        // The connect command's state stands for the outcome: a refused login leaves it disabled
        // and gives false.
        return form->menus()[app::MenuItem::mConnect];
    }
    // Deferred deletes (WA_DeleteOnClose) happen here.
    static void settle() {
        // The check comes first because its result is what closes the dialog. Plain event
        // processing may leave a deferred delete waiting, so those are sent explicitly.
        waitForLoginChecks();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the folder outlives the settings, and the
    // settings and accounts outlive the window that refers to them.
    QTemporaryDir dir;
    std::unique_ptr<platform::Settings> settings;
    std::unique_ptr<platform::AccountStore> accounts;
    std::unique_ptr<gui::TMain_Form> form;
    QStringList errors;
};

}  // namespace mvr::test
