// Every dialog opened from its menu entry on a snapshot: caption, controls by
// name, hidden items hidden, its polling effects, and a screenshot.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/session/listeners.h"
#include "gui/dialogs/settings_dialogs.h"
#include "tests/gui/dialogs/dialog_fixture.h"

namespace mvr::gui {
namespace {

using test::child;
using test::FakeHost;

// One row per dialog and link kind. A show function can appear twice: showSystemOperationDialog is
// expected as TfrmPoint_Setting with tcp false, and as TfrmTCP_Alarm_Point under another caption
// with tcp true.
struct OpenCase {
    QDialog* (*show)(const DialogContext&);
    bool tcp;
    const char* objectName;
    const char* caption;
    // Looked up as plain QObjects, so an entry need not be a widget; each must exist, but its
    // visibility is not checked.
    std::vector<const char*> controls;
    std::vector<const char*> hidden;
};

// Each row runs the full life of one dialog: open, inspect, reject, destroy. A null dialog ends
// the whole test through ASSERT_NE, so the rows after it do not run.
TEST(DialogsOpen, EachDialogOnTheSnapshot) {
    const OpenCase cases[] = {
        {showSystemOperationDialog,
         false,
         "TfrmPoint_Setting",
         "운용/알람 설정 ",
         {"ckChargeMode", "cbChargeMode", "spinFloatVoltage", "spinStartMonth", "spinStartDay",
          "spinStartHour", "cbBqlAlarmRelease", "lblChargeCurrent", "edtCompVoltMid", "lblRefTemp",
          "btnOK", "btnDefault", "btnSelectAll", "btnExit"},
         {"ckAlarmSoundRow", "ckBlvdOffRow", "ckControllerHighTempRow", "ckDcLowCurrentRow"}},
        {showSystemOperationDialog,
         true,
         "TfrmTCP_Alarm_Point",
         "TCP_Battery Test",
         {"ckChargeMode", "spinBqlDiagnosisTime", "cbManualDischargeTest", "lblChargeCurrent",
          "btnOK", "btnExit"},
         {}},
        {showAlarmSettingsDialog,
         false,
         "TfrmAlarmDefine",
         "알람 설정 ",
         {"PageControl1", "CkDry1", "CkDry5", "Dry_Edit1", "ComboBox11", "ComboBox15",
          "lblMapping3", "clbAC", "clbRECT", "btnOK", "btnReread", "btnExit"},
         {"RefreshGauge"}},
        {showIpSettingDialog,
         false,
         "TfrmIPSetting",
         "IP 설정 ",
         {"ckIP", "edtIP1", "edtIP4", "edtGW1", "edtSM4", "edtMAC1", "edtMAC6", "edtBCode",
          "btnMacConvert", "btnOK", "btnUntickAll", "btnDefault", "btnExit"},
         {"gbSnmp"}},
        {showAclSettingDialog,
         false,
         "TfrmACLSetting",
         "ACL 설정 ",
         {"ckEthernetSpeed", "cbEthernetSpeed", "edtDeviceID", "cbACL", "ckRange5",
          "edtAclStart2_1", "edtAclEnd5_4", "btnOK", "btnExit"},
         {}},
        {showSiteManagerDialog,
         false,
         "TfrmSiteSet",
         "제어유니트 관리 ",
         {"edtMVersion", "edtHVersion", "edtSN", "edtLcdPassword", "cbMonth", "spinedtYear",
          "EngCalendar1", "btnOK", "btnExit"},
         {}},
        {showDateTimeSetDialog,
         false,
         "TfrmSetTime",
         "날짜/시간 설정 ",
         {"cbMonth", "spinedtYear", "EngCalendar1", "spinedtHour", "spinedtMIn", "spinedtSec",
          "btnOK", "btnNow", "btnExit"},
         {}},
        {showMeasurementSetDialog,
         false,
         "TfrmSetting",
         "계측값 설정 ",
         {"ckACVolt", "edtACVolt", "edtDCVolt", "edtBatt2Temp", "btnOK", "btnExit"},
         {}},
        {showInitialLogDialog,
         false,
         "TfrmInitial",
         "이력 초기화 ",
         {"rgInitial", "rgInitial0", "rgInitial2", "btnOK", "btnExit"},
         {}},
        {showControllerResetDialog,
         false,
         "TfrmControl",
         "제어보드 리셋 ",
         {"rgControl0", "btnOK", "btnExit"},
         {}},
        {showFactoryInitialDialog,
         false,
         "TFactory_Initial",
         "공장초기화 ",
         {"rgFactory0", "rgFactory1", "Timer1", "btnOK", "btnExit"},
         {}},
        {showAlarmTestDialog,
         false,
         "TfrmAlarmTest",
         "경보 시험 ",
         {"ckAlarmTest", "cbAlarmTest", "ckAC0", "ckAC1", "ckDC2", "ckBATT1", "ckENV1", "ckRECT1",
          "btnOK", "btnExit"},
         {}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.objectName);
        // A fresh host for each row ties events.front() and events.back() to this dialog alone. It
        // has to outlive the dialog, which is given a pointer to it.
        FakeHost host;
        host.snap = test::controllerSnapshot();
        host.tcp = c.tcp;
        DialogContext ctx;
        ctx.host = &host;
        // The call returns with the dialog still open although it is modal, so the test can
        // inspect it without running an event loop of its own.
        QDialog* d = c.show(ctx);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), c.objectName);
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isModal());
        for (const char* name : c.controls) {
            QObject* o = d->findChild<QObject*>(name);
            EXPECT_NE(o, nullptr) << name;
        }
        for (const char* name : c.hidden) {
            QWidget* w = child<QWidget>(d, name);
            if (w) EXPECT_FALSE(w->isVisible()) << name;
        }
        test::screenshot(d, c.objectName);
        // Only the first and last events are compared, which leaves room for a dialog to pause or
        // resume polling in between.
        EXPECT_EQ(host.events.front(), "open");
        // This casts across to the listener interface. A dialog that does not implement it gives
        // null, and then the host must hold no listener either.
        EXPECT_EQ(host.listener, dynamic_cast<session::DialogListener*>(d));
        d->reject();
        // An object passed to deleteLater is destroyed when this event is delivered, and no event
        // loop runs here to deliver it. After this line d must not be used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host.events.back(), "close-other");
        EXPECT_EQ(host.listener, nullptr);
    }
}

TEST(DialogsOpen, AclCommandDoesNothingOverTcp) {
    FakeHost host;
    host.tcp = true;
    DialogContext ctx;
    ctx.host = &host;
    EXPECT_EQ(showAclSettingDialog(ctx), nullptr);
    // An empty list shows that the host was not even told of an opening, which the null result
    // alone would not prove.
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(showAclSettingDialog(DialogContext{}), nullptr);  // neither engine nor host
}

TEST(DialogsOpen, ExitButtonClosesWithTheExitRules) {
    FakeHost host;
    host.snap = test::controllerSnapshot();
    DialogContext ctx;
    ctx.host = &host;
    QDialog* d = showDateTimeSetDialog(ctx);
    child<QPushButton>(d, "btnExit")->click();
    EXPECT_FALSE(d->isVisible());
    // The whole list is compared here, so this dialog may not pause or resume polling between
    // opening and closing. The exit button must give close-exit, where reject gives close-other.
    EXPECT_EQ(host.events, (std::vector<std::string>{"open", "close-exit"}));
    // Destroys the dialog while the host it points to is still in scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace mvr::gui
