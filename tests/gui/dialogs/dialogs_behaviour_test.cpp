// What the dialogs load, send and refuse, driven through their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "gui/common/error_box.h"
#include "gui/dialogs/dialog_support.h"
#include "gui/dialogs/settings_dialogs.h"
#include "gui/dialogs/site_time_dialogs.h"
#include "gui/views/dry_contact_windows.h"
#include "tests/gui/dialogs/dialog_fixture.h"
#include "tests/support/hex.h"

namespace mvr::gui {
namespace {

using test::child;
using test::FakeHost;
using test::ToHex;

// Drives the settings dialogs through their own widgets against a FakeHost instead of a
// controller. SetUp() gives the host a fixed snapshot and points the context at it; a test then
// shows a dialog, ticks and clicks by object name, and reads what the host recorded. Register
// writes arrive in batches, raw frames in blocks, and calls such as pause and reread in events,
// while refusals reach the errors list through the application hook. The dialog must be set before
// get(), click(), tick() or text() is used, and TearDown() closes whatever is still open.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.snap = test::controllerSnapshot();
        ctx.host = &host;
        ctx.testStartCode = 0x00AA;
        // The hook captures this fixture, so TearDown() has to take it out again before the
        // fixture is gone.
        setApplicationErrorHook([this](const QString& text) { errors << text; });
    }
    void TearDown() override {
        if (dialog) dialog->reject();
        // Runs pending deleteLater() calls now, while the host and the context that the dialog
        // uses still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setApplicationErrorHook(nullptr);
    }
    // Searches below the current dialog, so a window of its own, such as a message box, is not
    // found this way.
    template <class T>
    T* get(const char* name) {
        return child<T>(dialog, name);
    }
    void click(const char* name) { get<QPushButton>(name)->click(); }
    // Sets the state instead of clicking, so ticking a box twice leaves it ticked.
    void tick(const char* name, bool on = true) { get<QCheckBox>(name)->setChecked(on); }
    QString text(const char* name) { return get<QLineEdit>(name)->text(); }

    FakeHost host;
    DialogContext ctx;
    // The dialog under test, or null. TearDown() rejects it, so a test that has it deleted earlier
    // must clear or replace this pointer.
    QDialog* dialog = nullptr;
    QStringList errors;
};

TEST_F(DialogTest, PointSettingLoadsTheRegisterImage) {
    dialog = showSystemOperationDialog(ctx);
    EXPECT_EQ(get<QComboBox>("cbChargeMode")->currentText(), "Manual FL");
    // Register 0x31 holds tenths: 543 is 54.3.
    EXPECT_EQ(get<QAbstractSpinBox>("spinFloatVoltage")->text(), "54.3");
    EXPECT_EQ(get<QAbstractSpinBox>("spinEqChargeCurrent")->text(), "15");
    EXPECT_EQ(get<QComboBox>("cbBatteryCapacity")->currentText(), "150AH");
    EXPECT_EQ(get<QComboBox>("cbChargeCurrentLimit")->currentText(), "0.1 C");
    // Derived, not loaded: 150 AH times 0.1 C is 15 A.
    EXPECT_EQ(get<QLabel>("lblChargeCurrent")->text(), "15A");
    EXPECT_EQ(get<QComboBox>("cbDataLogPeriod")->currentText(), "1 Min");
    // The two command boxes start with nothing chosen.
    EXPECT_EQ(get<QComboBox>("cbBqlAlarmRelease")->currentIndex(), -1);
    EXPECT_EQ(get<QComboBox>("cbManualDischargeTest")->currentIndex(), -1);
    EXPECT_EQ(get<QDoubleSpinBox>("spinStartDay")->maximum(), 28);  // start month 2
    // 0xFFF6 read as a signed number.
    EXPECT_EQ(get<QLineEdit>("edtLowestTemp")->text(), "-10 C");
    EXPECT_EQ(get<QLineEdit>("edtCompVoltMid")->text(), "54.00 V");
    EXPECT_EQ(get<QDoubleSpinBox>("spinFloatVoltage")->maximum(), 60.0);

    // Over this connection the current label follows both boxes as soon as they change.
    get<QComboBox>("cbBatteryCapacity")->setCurrentIndex(4);
    get<QComboBox>("cbChargeCurrentLimit")->setCurrentIndex(8);
    EXPECT_EQ(get<QLabel>("lblChargeCurrent")->text(), "80A");
}

// At level 0 the labels and the limits of the fields use a narrower range: the float label ends at
// 56.0, where the test above finds a maximum of 60.0.
TEST_F(DialogTest, PointSettingForTheUserLevel) {
    // Level and register are set before the dialog is shown, because it takes them over as it
    // loads.
    host.level = 0;
    host.snap.registerImage.set(0x32, 0);
    dialog = showSystemOperationDialog(ctx);
    // Loaded as text: shown as read, not clamped to the field's minimum.
    EXPECT_EQ(get<QAbstractSpinBox>("spinEqualiseVoltage")->text(), "0.0");
    EXPECT_EQ(get<QCheckBox>("ckFloatVoltage")->text(),
              QString::fromUtf8("부동(FL) 전압 (43.0 ~ 56.0V)"));
    EXPECT_EQ(get<QCheckBox>("ckEqualiseVoltage")->text(),
              QString::fromUtf8("균등(EQ) 전압 (44.0 ~ 56.0V)"));
    EXPECT_EQ(get<QDoubleSpinBox>("spinEqualiseVoltage")->maximum(), 56.0);
    EXPECT_EQ(get<QDoubleSpinBox>("spinEqualiseVoltage")->minimum(), 44.0);
}

TEST_F(DialogTest, PointSettingSelectAllWritesEverythingButTheCommands) {
    dialog = showSystemOperationDialog(ctx);
    click("btnSelectAll");
    EXPECT_TRUE(get<QCheckBox>("ckAlarmSound")->isChecked());  // hidden, ticked too
    // Select-all leaves out the command, so it cannot start a discharge test by accident.
    EXPECT_FALSE(get<QCheckBox>("ckManualDischargeTest")->isChecked());
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    const forms::Batch& b = host.batches[0];
    EXPECT_EQ(b.size(), 36u);
    // The host keeps one capacity flag per batch. It is set here, where the battery capacity is
    // among the writes, and clear in the defaults test, where it is not ticked.
    EXPECT_TRUE(host.capacityFlags[0]);
    // The first and last entries pin the order of the batch, from 0x30 up to 0x5F.
    EXPECT_EQ(b.front(), (forms::RegisterWrite{0x30, 3}));
    EXPECT_EQ(b[1], (forms::RegisterWrite{0x31, 543}));
    EXPECT_EQ(b.back(), (forms::RegisterWrite{0x5F, 7}));
    // The hidden items write back what was loaded.
    EXPECT_NE(std::find(b.begin(), b.end(), forms::RegisterWrite{0x47, 430}), b.end());
    EXPECT_NE(std::find(b.begin(), b.end(), forms::RegisterWrite{0x57, 70}), b.end());
    // A sent batch clears the ticks, and that is why the second click below sends nothing.
    EXPECT_FALSE(get<QCheckBox>("ckAlarmSound")->isChecked());
    EXPECT_FALSE(get<QCheckBox>("ckFloatVoltage")->isChecked());

    click("btnOK");  // nothing ticked any more: nothing sent
    EXPECT_EQ(host.batches.size(), 1u);
}

// Defaults change the visible fields but send nothing by themselves. The user still has to tick
// what is to be written.
TEST_F(DialogTest, PointSettingDefaultsTickNothing) {
    dialog = showSystemOperationDialog(ctx);
    click("btnDefault");
    EXPECT_EQ(get<QAbstractSpinBox>("spinFloatVoltage")->text(), "54.0");
    EXPECT_EQ(get<QAbstractSpinBox>("spinCompensationHighTemp")->text(), "50.0");
    EXPECT_EQ(get<QAbstractSpinBox>("spinStartMonth")->text(), "5");
    EXPECT_EQ(get<QComboBox>("cbDataLogPeriod")->currentText(), "OFF");
    EXPECT_EQ(get<QAbstractSpinBox>("spinBlvdOff")->text(), "43.0");  // hidden: untouched
    EXPECT_FALSE(get<QCheckBox>("ckFloatVoltage")->isChecked());
    tick("ckFloatVoltage");
    tick("ckDataLogPeriod");
    tick("ckBqlAlarmRelease");
    get<QComboBox>("cbBqlAlarmRelease")->setCurrentIndex(0);
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    // Just the three ticked items, in register order: 54.0 becomes 540, OFF is stored as 1, and
    // the first release choice, index 0, is also stored as 1.
    EXPECT_EQ(host.batches[0], (forms::Batch{{0x31, 540}, {0x45, 1}, {0x5C, 1}}));
    EXPECT_FALSE(host.capacityFlags[0]);
}

// The engineer empties a ticked field and presses "설정 ": the field stays
// empty, a box names it, and nothing is written (no minimum is made up).
TEST_F(DialogTest, AnEmptiedFieldStopsTheWriteWithAVisibleBox) {
    struct Case {
        bool tcp;
        // A plain function pointer, so one loop can cover dialogs made by different show
        // functions.
        QDialog* (*show)(const DialogContext&);
        const char* tick;  // nullptr: the dialog has no tick boxes
        const char* field;
        const char* password;  // "LCD P/W", where the dialog asks for it
    } cases[] = {
        {false, showSystemOperationDialog, "ckEqualiseVoltage", "spinEqualiseVoltage", nullptr},
        {false, showSystemOperationDialog, "ckEqChargeCurrent", "spinEqChargeCurrent", nullptr},
        {true, showSystemOperationDialog, "ckDischargeTestVoltage", "spinDischargeTestVoltage",
         nullptr},
        {false, showSiteManagerDialog, nullptr, "spinedtYear", "000000"},
    };
    // With no hook set, the error comes up as a real message box, which is what this test looks
    // for.
    setApplicationErrorHook(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Set before the dialog is shown, because the connection decides which form is built.
        host.tcp = c.tcp;
        dialog = c.show(ctx);
        if (c.tick) tick(c.tick);
        if (c.password) get<QLineEdit>("edtLcdPassword")->setText(c.password);
        auto* field = get<SpinField>(c.field);
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Backspace);
        // Leaving the field is simulated with a sent event, so the test does not depend on the
        // window having the focus. The field must still be empty afterwards.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(field, &out);
        EXPECT_EQ(field->text(), "");
        click("btnOK");
        EXPECT_TRUE(host.batches.empty());
        EXPECT_TRUE(host.blocks.empty());
        // The tick stays after a refusal, so the user can fill in the field and press again.
        if (c.tick) EXPECT_TRUE(get<QCheckBox>(c.tick)->isChecked());
        QMessageBox* shown = nullptr;
        // The box is a top-level window and is recognised by its object name. It must also be
        // visible.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->objectName() == kErrorBoxObjectName) shown = box;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->text().contains(c.field)) << shown->text().toStdString();
        // Two of the cases come here and use the same file name, so the picture of the later one
        // remains.
        if (!c.tcp && c.tick) test::screenshot(shown, "empty_field_error");
        // Removed by hand, or the next case could find this box and pass without one of its own.
        delete shown;
        dialog->reject();
        // Finishes the deletion of this dialog before the next case builds one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // TearDown() must not reject a dialog that has been deleted.
        dialog = nullptr;
    }
}

TEST_F(DialogTest, TcpBatteryTestShowsModeSixAsAutoAndKeepsItsLabel) {
    host.tcp = true;
    // Set before the dialog loads; over TCP the value 6 is shown as "Auto".
    host.snap.registerImage.set(0x30, 6);
    dialog = showSystemOperationDialog(ctx);
    EXPECT_EQ(dialog->objectName(), "TfrmTCP_Alarm_Point");
    EXPECT_EQ(get<QComboBox>("cbChargeMode")->currentText(), "Auto");
    EXPECT_EQ(dialog->findChild<QPushButton*>("btnDefault"), nullptr);
    get<QComboBox>("cbBatteryCapacity")->setCurrentIndex(4);
    // Unlike the other connection, the label keeps its loaded value when the capacity changes.
    EXPECT_EQ(get<QLabel>("lblChargeCurrent")->text(), "15A");
    tick("ckFloatVoltage");
    tick("ckBqlDiagnosisTime");
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    // The changed capacity is not in the batch because its box was never ticked.
    EXPECT_EQ(host.batches[0], (forms::Batch{{0x31, 543}, {0x5F, 7}}));
}

TEST_F(DialogTest, AlarmDefineDryContacts) {
    dialog = showAlarmSettingsDialog(ctx);
    EXPECT_EQ(text("Dry_Edit1"), "PUMP");
    EXPECT_EQ(get<QComboBox>("ComboBox11")->currentText(), "Normal Close");
    EXPECT_EQ(get<QComboBox>("ComboBox12")->currentText(), "Not Used");
    // Showing the dialog copies the snapshot's mapping into the host's edit copy, which the
    // mapping window then works on.
    EXPECT_EQ(host.mapEdit[0], (forms::AlarmMap{{1, 1}, {2, 5}}));

    click("btnOK");  // nothing ticked
    EXPECT_TRUE(host.blocks.empty());
    tick("CkDry1");
    tick("CkDry3");
    // Ticking contact 3 has cleared contact 1: one contact is sent at a time.
    EXPECT_FALSE(get<QCheckBox>("CkDry1")->isChecked());
    tick("CkDry1");
    click("btnOK");
    ASSERT_EQ(host.blocks.size(), 1u);
    // 00 0F is the length, 15 bytes after it. 04 50 55 4D 50 is the name length and "PUMP", and 02
    // is the number of mapped alarms. The pairs {1,1} and {2,5} are not interleaved: the first
    // numbers 01 02 come together, then the second numbers 01 05.
    EXPECT_EQ(ToHex(host.blocks[0]), "01 64 00 0F 01 07 01 01 01 04 50 55 4D 50 02 01 02 01 05");
    EXPECT_FALSE(get<QCheckBox>("CkDry1")->isChecked());
}

TEST_F(DialogTest, AlarmDefineSendsTheMappingEditedInTfrmDefine) {
    dialog = showAlarmSettingsDialog(ctx);
    // A label has no click(), so a mouse event is sent to it.
    QTest::mouseClick(get<QLabel>("lblMapping2"), Qt::LeftButton);
    auto* define = dialog->findChild<TfrmDefine*>("TfrmDefine");
    ASSERT_NE(define, nullptr);
    auto* battery = child<QListWidget>(define, "CkListBox_Batt");
    battery->item(2)->setCheckState(Qt::Checked);  // "BATT NFB OPEN"
    child<QListWidget>(define, "CkListBox_AC")->item(1)->setCheckState(Qt::Checked);
    QTest::mouseClick(define->saveButton(), Qt::LeftButton);
    // A pair is the group counted from 1 and the item counted from 0: BATT is group 3, so its item
    // 2 gives {3,2}. The result is in group order although the battery alarm was ticked first.
    // Saving changes the edit copy and sends nothing yet.
    EXPECT_EQ(host.mapEdit[1], (forms::AlarmMap{{1, 1}, {3, 2}}));
    tick("CkDry2");
    click("btnOK");
    ASSERT_EQ(host.blocks.size(), 1u);
    // The same layout as for contact 1, but with name length 00, so the mapping count follows at
    // once and the length is 11 bytes.
    EXPECT_EQ(ToHex(host.blocks[0]), "01 64 00 0B 01 07 02 02 01 00 02 01 03 01 02");
}

TEST_F(DialogTest, AlarmDefineOverTcp) {
    host.tcp = true;
    dialog = showAlarmSettingsDialog(ctx);
    // Over TCP the button stays off until a contact is ticked, whereas on the other connection it
    // can be pressed and does nothing.
    EXPECT_FALSE(get<QPushButton>("btnOK")->isEnabled());
    EXPECT_FALSE(get<QPushButton>("btnReread")->isEnabled());
    tick("CkDry2");
    EXPECT_TRUE(get<QPushButton>("btnOK")->isEnabled());
    click("btnOK");
    ASSERT_EQ(host.blocks.size(), 1u);
    EXPECT_EQ(host.events.back(), "pause");
    // The fake host does not answer by itself, so the test plays the result. Whatever was paused
    // for the write resumes only after this call.
    host.listener->onWriteResult(true);
    EXPECT_EQ(host.events.back(), "resume");
    get<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // This page has no tick boxes for contacts, so the button needs no tick here.
    EXPECT_TRUE(get<QPushButton>("btnOK")->isEnabled());
}

TEST_F(DialogTest, AlarmDefineAlarmsInUse) {
    dialog = showAlarmSettingsDialog(ctx);
    get<QTabWidget>("PageControl1")->setCurrentIndex(1);
    // Opening the page already pauses, before anything is edited.
    EXPECT_EQ(host.events.back(), "pause");
    EXPECT_FALSE(get<QPushButton>("btnReread")->isEnabled());
    auto* ac = get<QListWidget>("clbAC");
    ASSERT_EQ(ac->count(), 3);
    EXPECT_EQ(ac->item(2)->text(), "AC NFB OFF");
    // Each list shows the bits of one register: 0x1E holds 7, so items 0, 1 and 2 are ticked.
    EXPECT_EQ(ac->item(2)->checkState(), Qt::Checked);
    // 0x21 holds 3, so bit 2 is clear.
    EXPECT_EQ(get<QListWidget>("clbENV")->item(2)->checkState(), Qt::Unchecked);
    test::screenshot(dialog, "TfrmAlarmDefine_alarms_in_use");
    for (const char* name : {"clbAC", "clbDC", "clbBATT", "clbENV", "clbRECT"}) {
        auto* list = get<QListWidget>(name);
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
    }
    get<QListWidget>("clbDC")->item(5)->setCheckState(Qt::Checked);
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    // All five registers are written, those that became 0 as well, since an alarm is switched off
    // by its cleared bit. DC item 5 gives 1 << 5 = 0x20.
    EXPECT_EQ(host.batches[0],
              (forms::Batch{{0x1E, 0}, {0x1F, 0x20}, {0x20, 0}, {0x21, 0}, {0x22, 0}}));
}

TEST_F(DialogTest, AlarmDefineReread) {
    dialog = showAlarmSettingsDialog(ctx);
    click("btnReread");
    EXPECT_EQ(host.events.back(), "reread");
    // Leaving and writing are locked while the reread runs, and the buttons come back with
    // onRereadDone().
    EXPECT_FALSE(get<QPushButton>("btnExit")->isEnabled());
    EXPECT_FALSE(get<QPushButton>("btnOK")->isEnabled());
    EXPECT_TRUE(get<QProgressBar>("RefreshGauge")->isVisible());
    // Progress arrives through the listener, and the test calls it in place of the host.
    host.listener->onRereadProgress(60);
    EXPECT_EQ(get<QProgressBar>("RefreshGauge")->value(), 60);
    host.listener->onRereadDone();
    EXPECT_FALSE(get<QProgressBar>("RefreshGauge")->isVisible());
    EXPECT_TRUE(get<QPushButton>("btnExit")->isEnabled());
}

TEST_F(DialogTest, IpSettingDefaultsAndBarcode) {
    ctx.defaultMacAddress = "02:00:5E:00:00:01";
    dialog = showIpSettingDialog(ctx);
    EXPECT_EQ(text("edtIP3"), "01");
    EXPECT_EQ(text("edtMAC2"), "1A");
    click("btnOK");  // nothing ticked
    EXPECT_TRUE(host.blocks.empty());
    click("btnDefault");
    EXPECT_EQ(text("edtMAC1"), "02");
    // The defaults fill in the MAC fields but leave their tick off, so a default MAC is not
    // written unless the user ticks it.
    EXPECT_FALSE(get<QCheckBox>("ckMAC")->isChecked());
    click("btnOK");
    ASSERT_EQ(host.blocks.size(), 1u);
    // The frame carries the complete record of 0x2C = 44 bytes, ticked or not. The MAC was not
    // ticked, so 00 1A 2B 3C 4D 5E from the snapshot is sent although the field shows the default
    // 02.
    EXPECT_EQ(ToHex(host.blocks[0]),
              "01 47 00 2C 02 00 1A 2B 3C 4D 5E C0 A8 32 5C FF FF FF 00 C0 A8 32 01 "
              "C0 A8 32 58 07 C0 A8 32 59 00 C0 A8 32 5A 00 C0 A8 32 5B 00 C0 A8 32 5C 00");
    EXPECT_FALSE(get<QCheckBox>("ckIP")->isChecked());

    get<QLineEdit>("edtBCode")->setText("02:00:5E:C1:D2:E3");
    click("btnMacConvert");
    EXPECT_EQ(text("edtMAC4"), "C1");
    // Converting a barcode does tick the MAC, unlike the defaults.
    EXPECT_TRUE(get<QCheckBox>("ckMAC")->isChecked());
}

TEST_F(DialogTest, IpSettingRefusesAnOctetOutsideAByte) {
    dialog = showIpSettingDialog(ctx);
    tick("ckGW");
    get<QLineEdit>("edtGW1")->setText("300");
    click("btnOK");
    EXPECT_TRUE(host.blocks.empty());
    ASSERT_EQ(errors.size(), 1);
    // The message names the group, the field and the text as typed, so the whole string is
    // compared.
    EXPECT_EQ(errors[0], "GATEWAY (edtGW1): '300' is not a valid octet (0 to 255)");
    EXPECT_TRUE(get<QCheckBox>("ckGW")->isChecked());  // the ticks stay
}

TEST_F(DialogTest, AclSettingLoadsAndWrites) {
    dialog = showAclSettingDialog(ctx);
    EXPECT_EQ(text("edtDeviceID"), "9081726354");
    EXPECT_EQ(get<QComboBox>("cbEthernetSpeed")->currentText(), "100M");
    EXPECT_EQ(get<QComboBox>("cbACL")->currentIndex(), 1);
    EXPECT_EQ(text("edtAclEnd1_4"), "255");
    tick("ckRange1");
    tick("ckDeviceID");
    // The 'a' would be a valid hex digit, yet the ID takes decimal digits only. The range ticked
    // above is held back too, so there is no partial write.
    get<QLineEdit>("edtDeviceID")->setText("90817a6354");
    click("btnOK");
    EXPECT_TRUE(host.batches.empty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("edtDeviceID"));
    get<QLineEdit>("edtDeviceID")->setText("1234567890");
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    // The ID goes out one digit per hex place: 1234567890 becomes 0x12, 0x3456, 0x7890. An address
    // takes two registers with two octets in each, so the end 10.1 and 2.255 becomes 0x0A01 and
    // 0x02FF.
    EXPECT_EQ(host.batches[0], (forms::Batch{{0x1002, 0x12},
                                             {0x1003, 0x3456},
                                             {0x1004, 0x7890},
                                             {0x1006, 0x0A01},
                                             {0x1007, 0x0200},
                                             {0x1008, 0x0A01},
                                             {0x1009, 0x02FF}}));
}

TEST_F(DialogTest, SiteSetShowsTheRecordAndNeedsThePanelPassword) {
    dialog = showSiteManagerDialog(ctx);
    EXPECT_EQ(text("edtMVersion"), "V2.4 (25-8-7)");
    // Built from the year 25 and the number 123 padded to six digits.
    EXPECT_EQ(text("edtSN"), "25000123");
    EXPECT_EQ(get<QComboBox>("cbMonth")->currentText(), "02");
    EXPECT_EQ(get<QCalendarWidget>("EngCalendar1")->selectedDate(), QDate(2024, 2, 29));
    EXPECT_EQ(get<QLineEdit>("edtLcdPassword")->echoMode(), QLineEdit::Password);
    click("btnOK");
    EXPECT_TRUE(host.blocks.empty());
    ASSERT_EQ(errors.size(), 1);
    // A missing password stops the write, and the message names the field.
    EXPECT_TRUE(errors[0].contains("edtLcdPassword"));
    get<QLineEdit>("edtLcdPassword")->setText("000000");
    click("btnOK");
    ASSERT_EQ(host.blocks.size(), 1u);
    // 0x13 = 19 bytes follow the length. 18 02 1D is the date 24, 2, 29, then 19 00 00 7B is the
    // serial number, year 25 and 123. The last six bytes are the password as ASCII digits.
    EXPECT_EQ(ToHex(host.blocks[0]),
              "01 64 00 13 01 02 03 00 00 00 18 02 1D 19 00 00 7B 30 30 30 30 30 30");

    // The index counts from 0, so 3 is April.
    get<QComboBox>("cbMonth")->setCurrentIndex(3);  // April: the 29th stays
    EXPECT_EQ(get<QCalendarWidget>("EngCalendar1")->selectedDate(), QDate(2024, 4, 29));
}

TEST_F(DialogTest, SiteSetWithoutWriteRights) {
    // Either condition is enough: TCP even at level 2, or level 1 on the other connection.
    for (auto [tcp, level] : {std::pair{true, 2}, std::pair{false, 1}}) {
        // Each pass has its own host and context, so the fixture's dialog pointer stays null.
        FakeHost h;
        h.snap = test::controllerSnapshot();
        h.tcp = tcp;
        h.level = level;
        DialogContext c;
        c.host = &h;
        QDialog* d = showSiteManagerDialog(c);
        EXPECT_FALSE(child<QPushButton>(d, "btnOK")->isVisible());
        EXPECT_FALSE(child<QLineEdit>(d, "edtLcdPassword")->isVisible());
        d->reject();
    }
}

TEST_F(DialogTest, SetTimeFromTheClockAndDayLimits) {
    dialog = showDateTimeSetDialog(ctx);
    auto* t = static_cast<TfrmSetTime*>(dialog);
    // A fixed clock on the 31st makes the results repeatable and brings out the day limits below.
    t->setClock([] { return QDateTime(QDate(2025, 3, 31), QTime(9, 5, 7)); });
    click("btnNow");
    EXPECT_EQ(get<QComboBox>("cbMonth")->currentText(), "3");
    EXPECT_EQ(get<QAbstractSpinBox>("spinedtSec")->text(), "7");
    get<QComboBox>("cbMonth")->setEditText("4");
    // April has 30 days, so the 31st is pulled back to the 30th.
    EXPECT_EQ(get<QCalendarWidget>("EngCalendar1")->selectedDate(), QDate(2025, 4, 30));
    get<QComboBox>("cbMonth")->setEditText("2");
    // 2025 is no leap year. The day becomes 28 and is written as 28 below.
    EXPECT_EQ(get<QCalendarWidget>("EngCalendar1")->selectedDate().day(), 28);
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    // The order is part of the check: the seconds in register 6 go first, then year, month, day,
    // hour and minute in registers 1 to 5.
    EXPECT_EQ(host.batches[0], (forms::Batch{{6, 7}, {1, 2025}, {2, 2}, {3, 28}, {4, 9}, {5, 5}}));

    // Leaving a time field empty puts its minimum back.
    auto* hour = get<SpinField>("spinedtHour");
    hour->editor()->clear();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(hour, &out);
    EXPECT_EQ(hour->text(), "0");

    get<QComboBox>("cbMonth")->setEditText("");
    click("btnOK");  // an empty field: nothing sent, nothing shown
    EXPECT_EQ(host.batches.size(), 1u);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DialogTest, CalibrationSendsTheDigits) {
    dialog = showMeasurementSetDialog(ctx);
    EXPECT_EQ(get<QLineEdit>("edtACVolt")->displayText(), "000.0");
    EXPECT_EQ(get<QLineEdit>("edtBatt2Temp")->displayText(), "00");
    tick("ckACVolt");
    // Ticked, but left at zero; the batch below must not contain it.
    tick("ckDCVolt");  // 00.00: never sent
    get<QLineEdit>("edtACVolt")->setText("2300");
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    // The mask supplies the decimal point, so the digits 2300 read 230.0 and are sent as the
    // number 2300 = 0x08FC.
    EXPECT_EQ(host.batches[0], (forms::Batch{{0x70, 0x08FC}}));
    EXPECT_FALSE(get<QCheckBox>("ckACVolt")->isChecked());

    // One half-filled field blocks the whole write, including the complete temperature ticked
    // below.
    get<QLineEdit>("edtLoadCurrent")->setText("12");  // incomplete, even unticked
    tick("ckBatt2Temp");
    get<QLineEdit>("edtBatt2Temp")->setText("25");
    click("btnOK");
    EXPECT_EQ(host.batches.size(), 1u);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("edtLoadCurrent"));
}

TEST_F(DialogTest, ControllerResetNeedsTheConfirmationEachTime) {
    dialog = showControllerResetDialog(ctx);
    EXPECT_FALSE(get<QPushButton>("btnOK")->isEnabled());
    get<QRadioButton>("rgControl0")->setChecked(true);
    EXPECT_TRUE(get<QPushButton>("btnOK")->isEnabled());
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    EXPECT_EQ(host.batches[0], (forms::Batch{{0x42, 1}}));
    // The choice is cleared after sending, which also disables the button. A second reset
    // therefore needs a new choice.
    EXPECT_FALSE(get<QRadioButton>("rgControl0")->isChecked());
    EXPECT_FALSE(get<QPushButton>("btnOK")->isEnabled());
}

TEST_F(DialogTest, FactoryInitialAndLogErase) {
    dialog = showFactoryInitialDialog(ctx);
    // With nothing chosen, a click sends nothing.
    click("btnOK");
    EXPECT_TRUE(host.batches.empty());
    get<QRadioButton>("rgFactory1")->setChecked(true);
    click("btnOK");
    ASSERT_EQ(host.batches.size(), 1u);
    EXPECT_EQ(host.batches[0], (forms::Batch{{0x42, 8}}));
    EXPECT_FALSE(get<QRadioButton>("rgFactory1")->isChecked());
    // The first dialog is closed before its pointer is replaced, because TearDown() knows only the
    // last one.
    dialog->reject();

    dialog = showInitialLogDialog(ctx);
    click("btnOK");
    EXPECT_TRUE(host.blocks.empty());
    get<QRadioButton>("rgInitial2")->setChecked(true);
    click("btnOK");
    ASSERT_EQ(host.blocks.size(), 1u);
    // An erase goes out as a raw frame with two data bytes, not as a register write.
    EXPECT_EQ(ToHex(host.blocks[0]), "01 41 00 02 03 03");
}

TEST_F(DialogTest, AlarmTestWritesTheSelectionThenTheSwitch) {
    dialog = showAlarmTestDialog(ctx);
    EXPECT_EQ(get<QCheckBox>("ckAC0")->text(), "AC VOLT HIGH");
    EXPECT_EQ(get<QCheckBox>("ckRECT1")->text(), "RECT #2 FAIL");
    // The boxes load from bit masks: 0x67 = 1 sets bit 0, which is AC item 0, and 0x68 = 4 sets
    // bit 2, which is DC item 2.
    EXPECT_TRUE(get<QCheckBox>("ckAC0")->isChecked());  // 0x67 = 1
    EXPECT_TRUE(get<QCheckBox>("ckDC2")->isChecked());  // 0x68 = 4
    EXPECT_EQ(get<QComboBox>("cbAlarmTest")->currentIndex(), 0);
    tick("ckAC0", false);
    tick("ckRECT1");
    tick("ckAlarmTest");
    get<QComboBox>("cbAlarmTest")->setCurrentIndex(1);
    click("btnOK");
    EXPECT_TRUE(host.alarmTestRunning);
    EXPECT_EQ(host.events.back(), "pause");
    ASSERT_EQ(host.batches.size(), 1u);
    // One batch holds the switch in 0x66 and all five masks. Unticking AC item 0 leaves 0x67 at 0,
    // DC keeps its loaded 4, and RECT item 1 gives 1 << 1 = 2 in 0x6B.
    EXPECT_EQ(host.batches[0],
              (forms::Batch{{0x66, 1}, {0x67, 0}, {0x68, 4}, {0x69, 0}, {0x6A, 0}, {0x6B, 2}}));
    // The switch has to be ticked again for the next write, while the chosen alarms stay ticked.
    EXPECT_FALSE(get<QCheckBox>("ckAlarmTest")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("ckRECT1")->isChecked());
}

}  // namespace
}  // namespace mvr::gui
