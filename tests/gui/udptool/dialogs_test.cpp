// The UDP tool's settings dialogs, update window and alarm log against the model.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include "core/udp/firmware_update.h"
#include "core/udp/frames.h"
#include "gui/common/spin_field.h"
#include "gui/udptool/acl_setting_form.h"
#include "gui/udptool/alarm_define_form.h"
#include "gui/udptool/ip_setting_form.h"
#include "gui/udptool/point_setting_form.h"
#include "tests/gui/udptool/udp_fixture.h"
#include "tests/support/hex.h"

using mvr::test::FakeController;
using mvr::test::UdpToolTest;
using mvr::udp::CommandCode;

namespace {

// The fake controller counts datagrams by their raw 32-bit code, so the enum is converted once
// here for each count() call.
quint32 code(CommandCode c) { return static_cast<quint32>(c); }

// Frames are compared as spaced, upper-case hex text such as "CC CC AA AA", so a failed check
// prints both frames readably. The copy turns QByteArray's char elements into the unsigned bytes
// ToHex takes.
std::string sentHex(const QByteArray& d) {
    return mvr::test::ToHex(std::vector<std::uint8_t>(d.begin(), d.end()));
}

class UdpDialogTest : public UdpToolTest {
protected:
    // The base fixture is set up first, then the form is made for the port the controller listens
    // on. The wait for a first status matters: the tests read lastStatus() through the optional
    // without checking it.
    void SetUp() override {
        UdpToolTest::SetUp();
        makeForm(controller.port(), 40);
        connectLoopback();
        QTRY_VERIFY_WITH_TIMEOUT(form->engine().lastStatus().has_value(), kWaitMs);
    }

    // The next datagram with this code, after the ones seen so far.
    void waitFor(CommandCode c, int seen = 0) {
        // The condition is evaluated again while the event loop runs, so datagrams can arrive
        // during the wait. The count is cumulative: with seen at 0 a datagram from earlier in the
        // test satisfies it at once, so a test that needs a fresh one passes the count taken
        // beforehand.
        QTRY_VERIFY_WITH_TIMEOUT(controller.count(code(c)) > seen, kWaitMs);
    }

    // The ASSERT leaves only this helper when no widget has the name. The streamed name tells
    // which lookup failed, as the tests call this for many fields.
    void setText(QWidget* dialog, const char* name, const QString& text) {
        auto* e = child<QLineEdit>(name, dialog);
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    }
    void tick(QWidget* dialog, const char* name) {
        auto* c = child<QCheckBox>(name, dialog);
        ASSERT_NE(c, nullptr) << name;
        c->setChecked(true);
    }

    // As a member of the derived class it is constructed after the base fixture's members and
    // destroyed before them.
    FakeController controller;
};

// Returns the path so that the call can sit inside openImageFile(). The QFile is destroyed on
// return, which closes and flushes it, so the caller finds the full content on disk.
QString writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

}  // namespace

TEST_F(UdpDialogTest, IpDialogSendsTheTickedRowAndTheCurrentOthers) {
    form->openIpSetting();
    auto* dialog = form->findChild<mvr::gui::udptool::TfrmIPSetting*>();
    ASSERT_NE(dialog, nullptr);
    // The engine holds state 20 for as long as the dialog is open, also after a refused and after
    // a successful apply, and goes back to 0 once the dialog is closed.
    EXPECT_EQ(form->engine().requestState(), 20);
    // This refers to the controller's own model and not to a copy. The expected frame below can
    // still be built from it after sending, because only the gateway row is ticked and the address
    // and mask keep their values.
    const auto& net = controller.model.network();
    EXPECT_EQ(child<QLineEdit>("edtIP4", dialog)->text().toInt(), net.ip[3]);
    mvr::test::saveScreenshot(dialog, "udp_ip_setting");

    tick(dialog, "chkGW");
    setText(dialog, "edtGW1", "10");
    setText(dialog, "edtGW2", "0");
    setText(dialog, "edtGW3", "0");
    // 300 does not fit in an octet, and it is accepted as text and refused only by
    // applySettings(). The refusal names the field, keeps the row ticked and leaves the engine in
    // state 20, so the user can correct the value and apply again.
    setText(dialog, "edtGW4", "300");
    dialog->applySettings();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("edtGW4")) << errors[0].toStdString();
    EXPECT_TRUE(child<QCheckBox>("chkGW", dialog)->isChecked());
    EXPECT_EQ(form->engine().requestState(), 20);

    setText(dialog, "edtGW4", "1");
    dialog->applySettings();
    // An accepted apply clears the tick, in contrast to the refused one above. This is checked
    // before the frame has been waited for.
    EXPECT_FALSE(child<QCheckBox>("chkGW", dialog)->isChecked());
    waitFor(CommandCode::IpSettings);
    const std::string expected =
        "CC CC AA AA 00 98 76 54 " + mvr::test::ToHex({net.ip.begin(), net.ip.end()}) + " " +
        mvr::test::ToHex({net.mask.begin(), net.mask.end()}) + " 0A 00 00 01";
    EXPECT_EQ(sentHex(controller.last), expected);
    // The confirmation follows the controller's reply, so it has to be polled for. value(0) gives
    // an empty string while the list is still empty, where an index would be out of range.
    QTRY_COMPARE_WITH_TIMEOUT(form->informationShown().value(0), QString(" Setting Sucess!!"),
                              kWaitMs);
    EXPECT_EQ(controller.model.network().gateway[0], 10);
    EXPECT_EQ(form->engine().requestState(), 20);
    dialog->reject();
    QTRY_COMPARE_WITH_TIMEOUT(form->engine().requestState(), 0, kWaitMs);
}

TEST_F(UdpDialogTest, AclDialogChecksTheDeviceIdAndSendsTheTickedRange) {
    form->openAclSetting();
    auto* dialog = form->findChild<mvr::gui::udptool::TfrmACLSetting*>();
    ASSERT_NE(dialog, nullptr);
    const QString id = child<QLineEdit>("edtDeviceID", dialog)->text();
    EXPECT_EQ(id.size(), 10);
    mvr::test::saveScreenshot(dialog, "udp_acl_setting");

    tick(dialog, "chkDeviceID");
    // Five characters where the dialog showed ten: the apply must be refused with a message that
    // begins with the field's name.
    setText(dialog, "edtDeviceID", "12345");
    dialog->applySettings();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("edtDeviceID"));

    setText(dialog, "edtDeviceID", "0102030405");
    tick(dialog, "chkACL5");
    const char* octets[] = {"10", "9", "0", "1", "10", "9", "0", "99"};
    for (int i = 0; i < 8; ++i)
        setText(dialog, mvr::udp::AclOctetName(5, i).c_str(), QString::fromLatin1(octets[i]));
    dialog->applySettings();
    waitFor(CommandCode::AclSettings);
    // The frame has 61 bytes: 8 of header, 43 in the middle and 10 for the device ID. The ID
    // travels as its ten text characters, not packed into five bytes, and "06" is likewise two
    // characters.
    ASSERT_EQ(controller.last.size(), 8 + 43 + 10);
    EXPECT_EQ(controller.last.mid(8, 2), QByteArray("06"));
    EXPECT_EQ(controller.last.right(10), QByteArray("0102030405"));
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().contains(" Setting Sucess!!"), kWaitMs);
    dialog->reject();
    // The new values reach these fields some time after the dialog has closed, hence the polling
    // instead of a direct comparison.
    QTRY_COMPARE_WITH_TIMEOUT(field("edtDeviceID"), QString("0102030405"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(field("edtACL_IP52"), QString("10.9.0.99"), kWaitMs);
}

TEST_F(UdpDialogTest, AlarmDialogTicksFromTheEnableWordsAndAlwaysSends) {
    form->openAlarmSetting();
    auto* dialog = form->findChild<mvr::gui::udptool::TfrmAlarmDefine*>();
    ASSERT_NE(dialog, nullptr);
    const auto& g = form->engine().lastStatus()->settings;
    // Item i of a list stands for bit i of that group's word. The shift binds tighter than the &,
    // so the test reads (word >> i) & 1: a word of 5 ticks items 0 and 2 and leaves item 1 clear.
    for (int group = 0; group < 5; ++group) {
        auto* list = dialog->list(group);
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, bool(g[group] >> i & 1))
                << group << " " << i;
    }
    EXPECT_EQ(dialog->list(1)->item(3)->text(), "DC OVER VOLT PROTECT");
    EXPECT_EQ(dialog->list(4)->count(), 2);
    mvr::test::saveScreenshot(dialog, "udp_alarm_define");
    for (int group = 0; group < 5; ++group)
        for (int i = 0; i < dialog->list(group)->count(); ++i)
            dialog->list(group)->item(i)->setCheckState(Qt::Checked);
    // With everything ticked, a list of n items gives a word with its n lowest bits set: 3F for
    // six items, 0F for four, 03 for two. Clearing item 1 of the three in group 0 turns 7 into 5,
    // the first word of the expected frame.
    dialog->list(0)->item(1)->setCheckState(Qt::Unchecked);
    dialog->applySettings();
    waitFor(CommandCode::AlarmSettings);
    EXPECT_EQ(sentHex(controller.last), "CC CC AA AA 00 98 12 34 00 05 00 3F 00 0F 00 0F 00 03");
    dialog->reject();
    // The word is read back from a later status, which shows that the controller took the setting
    // over and not just that the frame was sent.
    QTRY_COMPARE_WITH_TIMEOUT(form->engine().lastStatus()->settings[0], std::uint16_t(5), kWaitMs);
}

TEST_F(UdpDialogTest, PointDialogFillsFromTheSettingsBlockAndSendsTheTickedItems) {
    form->openPointSetting();
    auto* dialog = form->findChild<mvr::gui::udptool::TfrmPoint_Setting*>();
    ASSERT_NE(dialog, nullptr);
    const auto& g = form->engine().lastStatus()->settings;
    // The voltage register counts tenths of a volt, so 543 is shown as 54.3.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>("spinFloatVoltage", dialog)->value(), g[6] / 10.0);
    EXPECT_EQ(child<QComboBox>("cbBqlAlarmRelease", dialog)->currentIndex(), -1);
    EXPECT_EQ(child<QLineEdit>("mskTC", dialog)->text(), "25");
    EXPECT_FALSE(child<QLineEdit>("edtCompV_M", dialog)->text().isEmpty());
    // These two selections drive the label checked below. Their items are not ticked, so they must
    // leave no trace in the frame.
    child<QComboBox>("cbBatteryCapacity", dialog)->setCurrentIndex(3);
    child<QComboBox>("cbChargeCurrentLimit", dialog)->setCurrentIndex(2);
    EXPECT_EQ(child<QLabel>("lblChargeCurrent", dialog)->text(), "15A");
    mvr::test::saveScreenshot(dialog, "udp_point_setting");

    dialog->tick(mvr::forms::OpItem::FloatVoltage)->setChecked(true);
    child<QDoubleSpinBox>("spinFloatVoltage", dialog)->setValue(54.3);
    dialog->tick(mvr::forms::OpItem::CompensationLowTemp)->setChecked(true);
    child<QDoubleSpinBox>("spinCompensationLowTemp", dialog)->setValue(-5);
    // Ticked without a selection: left out.
    dialog->tick(mvr::forms::OpItem::BqlAlarmRelease)->setChecked(true);
    dialog->applySettings();
    waitFor(CommandCode::OperationSettings);
    // After the header comes a 32-bit mask of the ticked items, then one 16-bit word per item,
    // zero where unticked. 20 02 00 00 has bits 17 and 29 set: bit 17 goes with the first word, 02
    // 1F, which is 543 or 54.3 V, and bit 29 with the thirteenth, FF FB, which is -5 in two's
    // complement. Temperatures are sent in whole degrees, without the factor of ten.
    EXPECT_EQ(sentHex(controller.last),
              "CC CC AA AA 00 98 56 78 20 02 00 00 02 1F 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 FF FB 00 00 00 00");
    dialog->reject();
    QTRY_COMPARE_WITH_TIMEOUT(form->engine().lastStatus()->settings[6], std::uint16_t(543),
                              kWaitMs);
}

TEST_F(UdpDialogTest, PointDialogSendsWhatIsTypedAndRefusesAnEmptiedField) {
    // Without the hook an error is shown in a real message box, which the end of this test looks
    // for. The other tests here read the errors list instead.
    mvr::gui::setApplicationErrorHook({});
    form->openPointSetting();
    auto* dialog = form->findChild<mvr::gui::udptool::TfrmPoint_Setting*>();
    ASSERT_NE(dialog, nullptr);
    // Goes through the editor with key events, so that the typed text itself is tested, which
    // setValue() would bypass. Empty text leaves the field cleared by the Backspace. The focus-out
    // is sent by hand, so the result does not depend on the test window having the real focus;
    // sendEvent() delivers it before returning, so the event may live on the stack.
    auto type = [&](const char* name, const QString& text) {
        auto* field = child<mvr::gui::SpinField>(name, dialog);
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Backspace);
        QTest::keyClicks(field->editor(), text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(field, &out);
        return field;
    };
    // The compensation temperatures reach as far as a signed register, as in the main tool.
    EXPECT_EQ(type("spinCompensationHighTemp", "1000")->text(), "1000.0");
    dialog->tick(mvr::forms::OpItem::CompensationHighTemp)->setChecked(true);
    dialog->applySettings();
    waitFor(CommandCode::OperationSettings);
    // Only bit 30 is set, and its word, the fourteenth, holds 03 E8: 1000 in whole degrees
    // although the field shows "1000.0".
    EXPECT_EQ(sentHex(controller.last),
              "CC CC AA AA 00 98 56 78 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 03 E8 00 00");

    // Emptied: the field stays empty, a box names it, nothing waits to be sent.
    EXPECT_EQ(type("spinFloatVoltage", "")->text(), "");
    dialog->tick(mvr::forms::OpItem::FloatVoltage)->setChecked(true);
    dialog->applySettings();
    // applySettings() has returned and the engine is still parked, so the refused field started no
    // request. The tick stays as well, ready for another try.
    EXPECT_EQ(form->engine().requestState(), mvr::udp::kStateParked);
    EXPECT_TRUE(dialog->tick(mvr::forms::OpItem::FloatVoltage)->isChecked());
    // The box is searched among the application's top-level windows by its object name, so the
    // lookup does not depend on which widget is its parent.
    QMessageBox* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible() && box->objectName() == mvr::gui::kErrorBoxObjectName)
            shown = box;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().contains("spinFloatVoltage")) << shown->text().toStdString();
    // Deleting the box takes it out of the top-level widgets, so a later search cannot find it
    // again.
    delete shown;
    dialog->reject();
}

TEST_F(UdpDialogTest, FirmwareImageReachesTheControllerInOrder) {
    form->openFirmwareUpdate();
    auto* dialog = form->downloadWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(form->engine().requestState(), 20);
    EXPECT_FALSE(child("bbtnDownload", dialog)->isEnabled());

    // A name that breaks the rule: the engineer's message, nothing loaded.
    dialog->openImageFile(writeFile(dir.filePath("firmware.hex"), "abc"));
    QMessageBox* box = dialog->findChild<QMessageBox*>("msgDownload");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), mvr::udp::kImageFileNameError);
    // The refused file still swaps the two buttons: update becomes available and opening is
    // disabled. That is why startUpdate() has to check for a loaded image itself, as tested next.
    EXPECT_TRUE(child("bbtnDownload", dialog)->isEnabled());
    EXPECT_FALSE(child("bbtnFileOpen", dialog)->isEnabled());
    box->close();
    // Nothing loaded: "update" refuses.
    dialog->startUpdate();
    EXPECT_EQ(controller.count(code(CommandCode::Update)), 0);
    EXPECT_TRUE(dialog->findChild<QMessageBox*>("msgDownload"));
    dialog->reject();
    // The window disappears only some time after reject(). Waiting for that ensures the next
    // openFirmwareUpdate() gives a new window, and the old dialog pointer must not be used any
    // more.
    QTRY_VERIFY_WITH_TIMEOUT(!form->downloadWindow(), kWaitMs);

    // An image as the files come: Intel HEX text, sent as it is.
    QByteArray image;
    // Each record is 45 characters long, so the loop ends after 445 of them with 20025 bytes,
    // enough for a transfer that can be interrupted halfway. The rising address makes every record
    // different, so a lost, repeated or swapped packet would show in the final byte comparison.
    for (int line = 0; image.size() < 20000; ++line) {
        QByteArray record = QByteArray::number(0x10, 16).rightJustified(2, '0') +
                            QByteArray::number(line * 16, 16).rightJustified(4, '0').toUpper() +
                            "00";
        // Multiplying by the odd number 37 spreads the low byte over all 256 values before it
        // repeats. Byte 7 of the first record, for example, is 7 * 37 = 259, which is masked to
        // 03.
        for (int b = 0; b < 16; ++b)
            record += QByteArray::number((line * 16 + b) * 37 & 0xFF, 16)
                          .rightJustified(2, '0')
                          .toUpper();
        image += ":" + record + "5A\r\n";
    }
    form->openFirmwareUpdate();
    dialog = form->downloadWindow();
    ASSERT_TRUE(dialog->openImageFile(writeFile(dir.filePath("VXC100.hex"), image)));
    const std::vector<std::uint8_t> bytes(image.begin(), image.end());
    EXPECT_EQ(child<QLabel>("lblDataLen", dialog)->text().toStdString(),
              mvr::udp::ImageSummary(bytes));
    dialog->startUpdate();
    auto* gauge = child<QProgressBar>("Gauge", dialog);
    // Waiting for 40 percent puts the interruption in the middle of the data, after the start has
    // been answered.
    QTRY_VERIFY_WITH_TIMEOUT(gauge->value() >= 40, kWaitMs);
    // The controller stops answering: the packet is sent again.
    controller.silent = true;
    auto* memo = child<QPlainTextEdit>("Memo3", dialog);
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains("Retry : [1] "), kWaitMs);
    mvr::test::saveScreenshot(dialog, "udp_download_mid_transfer");
    // Answers resume only once the log has shown the retry, so the rest of the transfer has to
    // continue from a packet that was sent again.
    controller.silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains("Copy and Restart OK <<--- "), kWaitMs);
    ASSERT_TRUE(controller.model.firmware().complete);
    // Equality with the whole file shows that the resent packets were neither stored twice nor
    // skipped.
    EXPECT_EQ(controller.model.firmware().bytes, bytes);
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains("Flash Writing OK!<<---"), kWaitMs);
    EXPECT_EQ(gauge->value(), 100);
    // The label beside the full gauge says what the log says, not "still writing".
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(child<QLabel>("lbDonwST", dialog)->text(), "Flash Writing OK!");
    mvr::test::saveScreenshot(dialog, "udp_download_done");
    dialog->reject();
    QTRY_COMPARE_WITH_TIMEOUT(form->engine().requestState(), 0, kWaitMs);
}

TEST_F(UdpDialogTest, ClosingTheUpdateWindowEndsItsRetries) {
    form->openFirmwareUpdate();
    auto* dialog = form->downloadWindow();
    // The content is no Intel HEX at all, yet it is accepted: opening depends on the file name
    // here, and the bytes are not parsed.
    ASSERT_TRUE(
        dialog->openImageFile(writeFile(dir.filePath("ABC123.HEX"), QByteArray(5000, 'x'))));
    controller.silent = true;
    dialog->startUpdate();
    waitFor(CommandCode::Update);
    controller.silent = false;  // answer the start frame by hand
    const auto ok = mvr::test::Hex("12 12 34 34 00 40 18 10 00 00 00 00");
    controller.silent = true;
    // The reply goes directly to the tool's port while the simulator itself stays silent. The
    // start is thereby acknowledged but the packet after it is not, which brings the update into
    // its retry loop.
    controller.send(QByteArray(reinterpret_cast<const char*>(ok.data()), int(ok.size())),
                    localPort);
    auto* memo = child<QPlainTextEdit>("Memo3", dialog);
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains("Retry : [0] "), kWaitMs);
    // Status polling resumes after the window; a retry sent before the close is
    // read by the controller before the first status request sent after it.
    const int polls = controller.count(code(CommandCode::StatusRequest));
    dialog->reject();
    waitFor(CommandCode::StatusRequest, polls);
    // The baseline is taken only after a new poll has arrived. The controller is still silent, but
    // it keeps counting what it receives, so both polls and stray update packets would be noticed.
    const int sent = controller.count(code(CommandCode::Update));
    // Two more polls take at least one scheduler interval: a dozen retry intervals.
    waitFor(CommandCode::StatusRequest, polls + 2);
    EXPECT_EQ(controller.count(code(CommandCode::Update)), sent);
}

TEST_F(UdpDialogTest, AlarmLogFillsTheViewerFromTheNewestRecord) {
    form->openAlarmLog();
    auto* viewer = form->historyViewer();
    ASSERT_NE(viewer, nullptr);
    // The expected number comes from the simulator's own log, so the test does not rely on a fixed
    // amount of records; zero would make the loop below check nothing and is ruled out.
    const int total = static_cast<int>(controller.model.logs().count(mvr::sim::LogKind::Alarm));
    ASSERT_GT(total, 0);
    const QString done = QString::number(total) + QString::fromUtf8("개 데이터\r저장됨!!");
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().contains(done), kWaitMs);
    // Row 0 holds the column titles, so record r is in row r and the grid has one row more than
    // there are records.
    EXPECT_EQ(viewer->gridRowCount(), total + 1);
    EXPECT_EQ(viewer->cellText(0, 10), "Alarm");
    EXPECT_EQ(viewer->cellText(1, 0), "001");
    // Numbers are padded with zeros to at least three digits: 7 gives "007", while a longer number
    // would keep all its digits.
    EXPECT_EQ(viewer->cellText(total, 0), QString::number(total).rightJustified(3, '0'));
    for (int r = 1; r <= total; ++r) EXPECT_FALSE(viewer->cellText(r, 1).isEmpty()) << r;
    // Timer1 rests while the viewer is open and must run again after it closes, as checked at the
    // end.
    EXPECT_FALSE(form->findChild<QTimer*>("Timer1")->isActive());
    mvr::test::saveScreenshot(viewer, "udp_alarm_log");
    ASSERT_TRUE(viewer->saveFile());
    EXPECT_TRUE(QFile::exists(viewer->lastSavedPath()));
    viewer->close();
    // No waiting here: close() itself must bring the engine back to 0 and restart the timer before
    // it returns.
    EXPECT_EQ(form->engine().requestState(), 0);
    EXPECT_TRUE(form->findChild<QTimer*>("Timer1")->isActive());
}
