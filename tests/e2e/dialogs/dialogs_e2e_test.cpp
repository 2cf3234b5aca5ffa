// The settings dialogs of a main window in this process against the real
// simulator: each write reaches the controller, " Setting Sucess!!" follows,
// and the next poll (or the dialog reopened) shows the new value.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "core/device/display/network_display.h"
#include "core/session/engine.h"
#include "gui/dialogs/dialog_support.h"
#include "platform/serial_link.h"
#include "platform/tcp_link.h"
#include "tests/gui/main/main_fixture.h"
#include "tests/support_qt/sim_process.h"

using mvr::app::MenuItem;

namespace {

// Drives the settings dialogs of a main window in this process while a simulator process plays the
// controller over a serial or TCP link. A test starts the simulator, calls connectSerial() or
// connectTcp() to sign in and wait for polling, then repeats one cycle: open() a dialog, fill in
// widgets found by object name, pressAndWait() for the result box, exit(). Written values are read
// back from the engine's snapshot, often through registerBecomes(), because a poll may have to
// bring them in. The waits run the Qt event loop, which the window and the engine share with the
// test.
constexpr int kWaitMs = 20000;
// Both texts are matched against whole entries of shownMessages(), so the leading space and the
// spelling have to stay exactly as the program shows them.
const QString kSuccess = " Setting Sucess!!";
const QString kFail = " Setting Fail!!";

class DialogsE2E : public mvr::test::MainWindowTest {
protected:
    // The fixture's own set-up is held back here and called by connectSerial() or connectTcp(),
    // once the simulator's port or serial path is known.
    void SetUp() override {}  // each test starts the simulator first

    void connectSerial(const mvr::test::SimProcess& sim, const QString& user, const QString& pw) {
        MainWindowTest::SetUp();
        ASSERT_TRUE(login(user, pw));
        settle();
        form->triggerMenu(MenuItem::mConnect);
        auto* dlg = form->findChild<QDialog*>("frmComPort");
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->findChild<QAbstractButton*>("rbSerial"), Qt::LeftButton);
        settle();
        auto* ports = dlg->findChild<QComboBox*>("PortSelect");
        ports->lineEdit()->setText(sim.serialPath());
        // setText() alone does not count as finished editing; the Return key makes the line edit
        // report the typed path as entered before Connect is pressed.
        QTest::keyClick(ports->lineEdit(), Qt::Key_Return);
        QTest::mouseClick(dlg->findChild<QAbstractButton*>("btnConnect"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(pollingWith(MenuItem::mACLSet));
    }

    void connectTcp(const mvr::test::SimProcess& sim, const QString& user, const QString& pw) {
        MainWindowTest::SetUp();
        // The settings object is used after the base set-up and before the connection dialog
        // opens, so the dialog starts out with the simulator's address.
        settings->setOverride(mvr::platform::SettingKey::TcpHost, "127.0.0.1");
        settings->setOverride(mvr::platform::SettingKey::TcpPort, sim.tcpPort());
        ASSERT_TRUE(login(user, pw));
        settle();
        form->triggerMenu(MenuItem::mConnect);
        auto* dlg = form->findChild<QDialog*>("frmComPort");
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->findChild<QAbstractButton*>("rbTcp"), Qt::LeftButton);
        QTest::mouseClick(dlg->findChild<QAbstractButton*>("btnConnect"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(pollingWith(MenuItem::mSystemOperation));
    }

    // Being connected takes both conditions at once: the menu entry is enabled and the engine's
    // poll state is 0. The callers wait for different entries, mACLSet over serial and
    // mSystemOperation over TCP.
    bool pollingWith(MenuItem item) {
        return QTest::qWaitFor(
            [&] { return form->menus()[item] && form->engine().pollState() == 0; }, kWaitMs);
    }

    // The dialog of a menu command, pictured as it opens on the live snapshot.
    QDialog* open(MenuItem item, const char* name) {
        // Returns null when no dialog of that object name exists after the menu command, so
        // callers assert on it first. The "_tcp" suffix keeps the pictures of a dialog opened over
        // both links apart: TfrmAlarmDefine gives e2e_TfrmAlarmDefine and e2e_TfrmAlarmDefine_tcp.
        form->triggerMenu(item);
        settle();
        auto* d = form->findChild<QDialog*>(name);
        if (d)
            mvr::test::saveScreenshot(
                d, QString("e2e_%1%2")
                       .arg(name,
                            form->engine().linkMode() == mvr::link::LinkMode::Tcp ? "_tcp" : ""));
        return d;
    }

    // Finds a child widget by type and object name. A miss is recorded with the name, which tells
    // more than the null pointer that is returned.
    template <class T>
    T* in(QDialog* d, const char* name) {
        T* w = d->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Presses "설정 " and waits for the batch's (or block's) result box.
    bool pressAndWait(QDialog* d, const QString& expected = kSuccess) {
        // Earlier result boxes stay in shownMessages(), so the wait is for a higher count, not for
        // the text being there. If two successes were shown before, the third one ends it.
        const int before = static_cast<int>(form->shownMessages().count(expected));
        QTest::mouseClick(in<QPushButton>(d, "btnOK"), Qt::LeftButton);
        return QTest::qWaitFor([&] { return form->shownMessages().count(expected) > before; },
                               kWaitMs);
    }

    void exit(QDialog* d) {
        QTest::mouseClick(in<QPushButton>(d, "btnExit"), Qt::LeftButton);
        settle();
    }

    // Returns at once if the snapshot already holds the value, so it proves a write only when the
    // register held something else before.
    bool registerBecomes(int reg, int value) {
        return QTest::qWaitFor([&] { return form->engine().snapshot().reg(reg) == value; },
                               kWaitMs);
    }

    // Loads the text into the field directly instead of sending keystrokes.
    static void type(mvr::gui::SpinField* f, const QString& text) { f->loadText(text); }
};

TEST_F(DialogsE2E, SerialSuperUserWritesEachDialog) {
    mvr::test::SimProcess::Options o;
    o.serial = true;
    o.extraArgs = {"--static"};
    mvr::test::SimProcess sim(o);
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    connectSerial(sim, "super", "580736214");

    // Operation settings: a voltage and the capacity (with its follow-up write of 0x37).
    QDialog* d = open(MenuItem::mSystemOperation, "TfrmPoint_Setting");
    ASSERT_NE(d, nullptr);
    // Over the serial link this dialog moves the engine to poll state 20 while it is open, and
    // closing it brings back 0. That is why the registers are checked after exit().
    EXPECT_EQ(form->engine().pollState(), 20);
    type(in<mvr::gui::SpinField>(d, "spinFloatVoltage"), "53.5");
    in<QCheckBox>(d, "ckFloatVoltage")->setChecked(true);
    // Both lists go to index 4 and both boxes are ticked, so the batch carries a charge current
    // limit of its own next to the capacity. This sets up the conflict over register 0x37 that is
    // checked below.
    in<QComboBox>(d, "cbBatteryCapacity")->setCurrentIndex(4);
    in<QComboBox>(d, "cbChargeCurrentLimit")->setCurrentIndex(4);
    in<QCheckBox>(d, "ckBatteryCapacity")->setChecked(true);
    in<QCheckBox>(d, "ckChargeCurrentLimit")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d)) << form->shownMessages().join('|').toStdString();
    exit(d);
    EXPECT_EQ(form->engine().pollState(), 0);
    // The register holds tenths of a volt, so 53.5 becomes 535.
    EXPECT_TRUE(registerBecomes(0x31, 535));
    EXPECT_TRUE(registerBecomes(0x44, 4));
    EXPECT_TRUE(registerBecomes(0x37, 10));  // the follow-up write wins over "0.2 C"
    d = open(MenuItem::mSystemOperation, "TfrmPoint_Setting");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(in<QAbstractSpinBox>(d, "spinFloatVoltage")->text(), "53.5");
    EXPECT_EQ(in<QComboBox>(d, "cbBatteryCapacity")->currentText(), "200AH");
    exit(d);

    // Alarms in use, then dry contact #2.
    d = open(MenuItem::mAlarmManager, "TfrmAlarmDefine");
    ASSERT_NE(d, nullptr);
    in<QTabWidget>(d, "PageControl1")->setCurrentIndex(1);
    // Item 2 of this list is bit 2 of register 0x1E, so unticking it has to clear mask 4, as
    // checked after the dialog is closed.
    in<QListWidget>(d, "clbAC")->item(2)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(pressAndWait(d));
    in<QTabWidget>(d, "PageControl1")->setCurrentIndex(0);
    in<QLineEdit>(d, "Dry_Edit2")->setText("PUMP");
    in<QComboBox>(d, "ComboBox12")->setCurrentIndex(2);
    in<QCheckBox>(d, "CkDry2")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    // Read without waiting: the new name has to be in the snapshot by the time the success box
    // appears.
    EXPECT_EQ(form->engine().snapshot().dryContact(2)->Name(), "PUMP");
    exit(d);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return (form->engine().snapshot().reg(0x1E) & 4) == 0; }, kWaitMs));

    // Access list: the device ID comes back on the next network poll.
    d = open(MenuItem::mACLSet, "TfrmACLSetting");
    ASSERT_NE(d, nullptr);
    in<QLineEdit>(d, "edtDeviceID")->setText("9081726354");
    in<QCheckBox>(d, "ckDeviceID")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    exit(d);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return mvr::device::NetworkBlockDisplay(form->engine().snapshot()).deviceId ==
                   "9081726354";
        },
        kWaitMs));

    // Network record: only the gateway changes.
    d = open(MenuItem::mIPSet, "TfrmIPSetting");
    ASSERT_NE(d, nullptr);
    // The address is saved first, to show that writing the gateway leaves the rest of the record
    // alone.
    const std::string ipBefore = form->engine().snapshot().networkIdentity.IpText;
    for (auto [name, text] :
         {std::pair{"edtGW1", "10"}, {"edtGW2", "0"}, {"edtGW3", "0"}, {"edtGW4", "1"}}) {
        in<QLineEdit>(d, name)->setText(text);
    }
    in<QCheckBox>(d, "ckGW")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    EXPECT_EQ(form->engine().snapshot().networkIdentity.GatewayText, "10.00.00.01");
    EXPECT_EQ(form->engine().snapshot().networkIdentity.IpText, ipBefore);
    exit(d);

    // Control unit: hardware version, date of manufacture, serial number.
    d = open(MenuItem::mSiteManager, "TfrmSiteSet");
    ASSERT_NE(d, nullptr);
    in<QLineEdit>(d, "edtHVersion")->setText("4");
    in<QLineEdit>(d, "edtSN")->setText("25000123");
    in<QLineEdit>(d, "edtLcdPassword")->setText("123456");
    type(in<mvr::gui::SpinField>(d, "spinedtYear"), "2031");
    // The month list counts from 0, so index 11 is December and agrees with the calendar's date
    // below.
    in<QComboBox>(d, "cbMonth")->setCurrentIndex(11);
    in<QCalendarWidget>(d, "EngCalendar1")->setSelectedDate(QDate(2031, 12, 31));
    ASSERT_TRUE(pressAndWait(d));
    const auto& info = form->engine().snapshot().systemInfo;
    EXPECT_EQ(info[4], 4);
    EXPECT_EQ(info[8], 31);
    // The serial number is stored in parts: "25000123" leaves 25 in element 11 and 123 in element
    // 14.
    EXPECT_EQ(info[11], 25);
    EXPECT_EQ(info[14], 123);
    exit(d);

    // Clock.
    d = open(MenuItem::mDataTimeSet, "TfrmSetTime");
    ASSERT_NE(d, nullptr);
    type(in<mvr::gui::SpinField>(d, "spinedtYear"), "2030");
    ASSERT_TRUE(pressAndWait(d));
    exit(d);
    // The clock register holds the full year, not its last two digits.
    EXPECT_TRUE(registerBecomes(0x0001, 2030));

    // Calibration, alarm test, the commands.
    d = open(MenuItem::mMeasurementSet, "TfrmSetting");
    ASSERT_NE(d, nullptr);
    // For the calibration the success box is the whole check; no register is read back.
    in<QLineEdit>(d, "edtBatt2Temp")->setText("25");
    in<QCheckBox>(d, "ckBatt2Temp")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    exit(d);

    d = open(MenuItem::mAlarmTest, "TfrmAlarmTest");
    ASSERT_NE(d, nullptr);
    in<QCheckBox>(d, "ckAlarmTest")->setChecked(true);
    in<QComboBox>(d, "cbAlarmTest")->setCurrentIndex(1);
    in<QCheckBox>(d, "ckDC2")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    // Polling goes on while the dialog stays open, at the slower test rate.
    EXPECT_TRUE(registerBecomes(0x66, 1));
    EXPECT_TRUE(registerBecomes(0x68, 4));
    EXPECT_EQ(form->engine().timer1IntervalMs(), 400);
    // The test is switched off through the same dialog before it is closed: list index 0 takes
    // register 0x66 from 1 back to 0, and after exit() the engine has to report that no alarm test
    // is running.
    in<QCheckBox>(d, "ckAlarmTest")->setChecked(true);
    in<QComboBox>(d, "cbAlarmTest")->setCurrentIndex(0);
    in<QCheckBox>(d, "ckDC2")->setChecked(false);
    ASSERT_TRUE(pressAndWait(d));
    EXPECT_TRUE(registerBecomes(0x66, 0));
    exit(d);
    EXPECT_FALSE(form->engine().alarmTestRunning());

    // The initialise and reset commands come after the last register check, so whatever they
    // change in the controller cannot upset an earlier expectation. Their success boxes are what
    // is checked.
    d = open(MenuItem::mInitialLog, "TfrmInitial");
    ASSERT_NE(d, nullptr);
    in<QRadioButton>(d, "rgInitial2")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    exit(d);

    d = open(MenuItem::mFactoryInitial, "TFactory_Initial");
    ASSERT_NE(d, nullptr);
    in<QRadioButton>(d, "rgFactory1")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    exit(d);

    d = open(MenuItem::mControllerReset, "TfrmControl");
    ASSERT_NE(d, nullptr);
    in<QRadioButton>(d, "rgControl0")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d));
    exit(d);

    // The message list covers the whole session, so this one line rules out a failure box in each
    // of the dialogs above.
    EXPECT_FALSE(form->shownMessages().contains(kFail));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(DialogsE2E, TcpBatteryTestKeepsPolling) {
    mvr::test::SimProcess sim({.tcp = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    connectTcp(sim, "admin", "3947");

    QDialog* d = open(MenuItem::mSystemOperation, "TfrmTCP_Alarm_Point");
    ASSERT_NE(d, nullptr);
    // Unlike the serial dialog, which moves the engine to state 20, this one leaves polling in
    // state 0. The registers can thus be checked below while it is still open.
    EXPECT_EQ(form->engine().pollState(), 0);
    type(in<mvr::gui::SpinField>(d, "spinFloatVoltage"), "55.1");
    in<QCheckBox>(d, "ckFloatVoltage")->setChecked(true);
    type(in<mvr::gui::SpinField>(d, "spinBqlDiagnosisTime"), "24");
    in<QCheckBox>(d, "ckBqlDiagnosisTime")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d)) << form->shownMessages().join('|').toStdString();
    // Back to polling at once, the dialog still open.
    EXPECT_TRUE(registerBecomes(0x31, 551));
    // This value is stored unscaled, 24 as 24, while the voltage above goes from 55.1 to 551.
    EXPECT_TRUE(registerBecomes(0x5F, 24));
    EXPECT_TRUE(d->isVisible());
    exit(d);

    // Alarms in use over TCP: the batch pauses and resumes the poll by itself.
    d = open(MenuItem::mAlarmManager, "TfrmAlarmDefine");
    ASSERT_NE(d, nullptr);
    // On opening, the set button is disabled; it has to become usable once the second tab is
    // chosen and an item there is changed, or pressAndWait() would time out.
    EXPECT_FALSE(in<QPushButton>(d, "btnOK")->isEnabled());
    in<QTabWidget>(d, "PageControl1")->setCurrentIndex(1);
    // Item 1 of this list is bit 1 of register 0x22, hence mask 2 in the check below.
    in<QListWidget>(d, "clbRECT")->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(pressAndWait(d));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return (form->engine().snapshot().reg(0x22) & 2) == 0; }, kWaitMs));
    exit(d);

    d = open(MenuItem::mSiteManager, "TfrmSiteSet");
    ASSERT_NE(d, nullptr);
    // For this user over TCP the dialog shows values without offering to write them, so the check
    // is that the serial number is filled in with its eight characters.
    EXPECT_FALSE(in<QPushButton>(d, "btnOK")->isVisible());
    EXPECT_EQ(in<QLineEdit>(d, "edtSN")->text().size(), 8);
    exit(d);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(DialogsE2E, RefusedWritesShowSettingFail) {
    mvr::test::SimProcess::Options o;
    o.serial = true;
    // The simulator answers but turns each write down, so the dialogs have to show the failure
    // text.
    o.extraArgs = {"--static", "--refuse-writes"};
    mvr::test::SimProcess sim(o);
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    connectSerial(sim, "super", "580736214");

    QDialog* d = open(MenuItem::mSystemOperation, "TfrmPoint_Setting");
    ASSERT_NE(d, nullptr);
    type(in<mvr::gui::SpinField>(d, "spinFloatVoltage"), "53.5");
    in<QCheckBox>(d, "ckFloatVoltage")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d, kFail));
    exit(d);

    d = open(MenuItem::mIPSet, "TfrmIPSetting");
    ASSERT_NE(d, nullptr);
    // The address is left as it was and just its box is ticked; that is enough to send a write
    // that can be refused.
    in<QCheckBox>(d, "ckIP")->setChecked(true);
    ASSERT_TRUE(pressAndWait(d, kFail));
    exit(d);
    EXPECT_FALSE(form->shownMessages().contains(kSuccess));
    // A refused value must not slip into the snapshot as though the controller had taken it.
    EXPECT_NE(form->engine().snapshot().reg(0x31), 535);
}

}  // namespace
