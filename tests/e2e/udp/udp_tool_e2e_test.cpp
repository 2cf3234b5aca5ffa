// MVR-2700_UDP's window in this process against the real simulator on UDP.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>

#include "core/udp/firmware_update.h"
#include "gui/common/colours.h"
#include "gui/udptool/acl_setting_form.h"
#include "gui/udptool/alarm_define_form.h"
#include "gui/udptool/ip_setting_form.h"
#include "gui/udptool/point_setting_form.h"
#include "gui/udptool/status_page.h"
#include "platform/export/spreadsheet_reader.h"
#include "tests/gui/udptool/udp_fixture.h"

using mvr::test::SimProcess;
using mvr::test::UdpToolTest;

namespace {

// Drives the tool's real window, built in this process, against a simulator process over UDP on
// the loopback. Each test starts a simulator, calls start() to build the form and wait for the
// first data, then works the dialogs through their widgets. Results are read back from the main
// window's status fields, the messages it has shown or the simulator's output, not from the dialog
// that sent them. The answers arrive through the event loop, so the checks that depend on them
// poll with a timeout.
constexpr int kLongWaitMs = 240000;

// Options for a simulator that serves UDP and not TCP. Tests that compare fixed values add
// --static; the one that waits for a field to change leaves it out.
SimProcess::Options udpSim(QStringList extra = {}) {
    SimProcess::Options o;
    o.tcp = false;
    o.udp = true;
    o.extraArgs = extra;
    return o;
}

class UdpToolE2E : public UdpToolTest {
protected:
    // Returns once the AC voltage field holds text, which shows that a first answer has reached
    // the page. The form is made after the simulator because it needs the simulator's port. A
    // short retryMs suits tests that lose datagrams.
    void start(const SimProcess& sim, int retryMs = 1000) {
        ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
        makeForm(sim.udpPort(), retryMs);
        connectLoopback();
        QTRY_VERIFY_WITH_TIMEOUT(!field("edtACV").isEmpty(), kWaitMs);
    }
    // Returns void because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    void setText(QWidget* dialog, const char* name, const QString& text) {
        auto* e = child<QLineEdit>(name, dialog);
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    }
};

}  // namespace

// Needs no simulator: it checks just that the help text mentions each option.
TEST_F(UdpToolE2E, ProgramStartsAndNamesItsOptions) {
    QProcess p;
    p.start(QString(MVR_BINARY_DIR) + "/bin/MVR-2700_UDP", {"--help"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option : {"--settings", "--udp-host", "--controller", "--local-port",
                               "--update-retry-ms", "--set-password"})
        EXPECT_TRUE(out.contains(option)) << option;
}

TEST_F(UdpToolE2E, StatusPageFillsAndFollowsThePlant) {
    SimProcess sim(udpSim());
    start(sim);
    for (const char* name :
         {"edtDate", "edtTime", "edtDCV", "edtIP", "edtMAC", "edtDeviceID", "edtChMode", "edtVer"})
        EXPECT_FALSE(field(name).isEmpty()) << name;
    // Any later change of this text proves that the page is refreshed and not filled once.
    const QString time = field("edtTime");
    QTRY_VERIFY_WITH_TIMEOUT(field("edtTime") != time, kWaitMs);
    EXPECT_FALSE(form->statusPage()->isStale());
}

TEST_F(UdpToolE2E, EachSettingsDialogChangesTheSimulator) {
    SimProcess sim(udpSim({"--static"}));
    start(sim);

    form->openIpSetting();
    auto* ip = form->findChild<mvr::gui::udptool::TfrmIPSetting*>();
    ASSERT_NE(ip, nullptr);
    child<QCheckBox>("chkGW", ip)->setChecked(true);
    const char* gw[] = {"10", "1", "2", "254"};
    // The names count from 1, so i = 0 fills edtGW1. The temporary from toLatin1() lives until the
    // call has ended, so the pointer to its text stays valid in setText().
    for (int i = 0; i < 4; ++i) setText(ip, QString("edtGW%1").arg(i + 1).toLatin1(), gw[i]);
    ip->applySettings();
    // The message count serves as the acknowledgement. It must reach 1, 2, 3 and 4 in step with
    // the four dialogs, so a new dialog put in between shifts the later numbers.
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().size() == 1, kWaitMs);
    ip->reject();
    QTRY_COMPARE_WITH_TIMEOUT(field("edtGW"), QString("10.1.2.254"), kWaitMs);

    form->openAclSetting();
    auto* acl = form->findChild<mvr::gui::udptool::TfrmACLSetting*>();
    ASSERT_NE(acl, nullptr);
    child<QCheckBox>("chkACL3", acl)->setChecked(true);
    const char* range[] = {"172", "20", "0", "1", "172", "20", "0", "200"};
    // Octets 0 to 3 are the first address of range 3 and 4 to 7 the last one.
    for (int i = 0; i < 8; ++i) setText(acl, mvr::udp::AclOctetName(3, i).c_str(), range[i]);
    acl->applySettings();
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().size() == 2, kWaitMs);
    acl->reject();
    QTRY_COMPARE_WITH_TIMEOUT(field("edtACL_IP32"), QString("172.20.0.200"), kWaitMs);
    // Needs no wait: both ends of the range are expected by the time the last address has changed.
    EXPECT_EQ(field("edtACL_IP31"), QString("172.20.0.1"));

    form->openAlarmSetting();
    auto* alarms = form->findChild<mvr::gui::udptool::TfrmAlarmDefine*>();
    ASSERT_NE(alarms, nullptr);
    // Unticking the alarm must turn its lamp on the status page silver.
    alarms->list(2)->item(3)->setCheckState(Qt::Unchecked);  // BATT QUALITY LOW
    alarms->applySettings();
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().size() == 3, kWaitMs);
    alarms->reject();
    QTRY_COMPARE_WITH_TIMEOUT(form->statusPage()->lampColour("spBQL"), mvr::gui::colours::kSilver,
                              kWaitMs);

    form->openPointSetting();
    auto* point = form->findChild<mvr::gui::udptool::TfrmPoint_Setting*>();
    ASSERT_NE(point, nullptr);
    // Each value goes with the tick of its own item, so both are set before applySettings().
    point->tick(mvr::forms::OpItem::FloatVoltage)->setChecked(true);
    child<QDoubleSpinBox>("spinFloatVoltage", point)->setValue(54.7);
    point->tick(mvr::forms::OpItem::BqlDiagnosisTime)->setChecked(true);
    child<QDoubleSpinBox>("spinBqlDiagnosisTime", point)->setValue(48);
    point->applySettings();
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().size() == 4, kWaitMs);
    point->reject();
    QTRY_COMPARE_WITH_TIMEOUT(field("edtFLV"), QString("54.7 V"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(field("edtBqlHour"), QString::fromUtf8("48 시간"), kWaitMs);
    // Four equal messages, one for each dialog, and no other text among them.
    EXPECT_EQ(form->informationShown(), QStringList(4, " Setting Sucess!!"));
}

TEST_F(UdpToolE2E, AlarmLogOfSomeHundredRecordsReachesTheViewerAndExports) {
    SimProcess sim(udpSim({"--static", "--records", "300"}));
    start(sim);
    form->openAlarmLog();
    auto* viewer = form->historyViewer();
    ASSERT_NE(viewer, nullptr);
    // The message has a carriage return between its two parts, and contains() on the list matches
    // whole entries.
    const QString done = QString::fromUtf8("300개 데이터\r저장됨!!");
    QTRY_VERIFY_WITH_TIMEOUT(form->informationShown().contains(done), kLongWaitMs);
    // Row 0 is the header, so 300 records make 301 rows and the loops below run from 1 to 300.
    EXPECT_EQ(viewer->gridRowCount(), 301);
    for (int r = 1; r <= 300; ++r) {
        // Column 0 holds the row number padded to three digits: row 7 reads "007".
        ASSERT_EQ(viewer->cellText(r, 0), QString::number(r).rightJustified(3, '0'));
        ASSERT_FALSE(viewer->cellText(r, 10).isEmpty() && viewer->cellText(r, 2).isEmpty()) << r;
    }
    // Newest first: the dates never rise down the grid.
    for (int r = 2; r <= 300; ++r)
        ASSERT_LE(viewer->cellText(r, 1) + viewer->cellText(r, 2),
                  viewer->cellText(r - 1, 1) + viewer->cellText(r - 1, 2))
            << r;
    ASSERT_TRUE(viewer->saveFile());
    const auto read = mvr::platform::ReadSpreadsheet(viewer->lastSavedPath());
    ASSERT_TRUE(read.table) << read.reason.toStdString();
    EXPECT_EQ(read.table->title, "MVR-2700 Log Data");
    ASSERT_EQ(read.table->rows.size(), 300u);
    // The rows read from the file count from 0 without the header, so rows[299] is grid row 300.
    EXPECT_EQ(QString::fromStdString(read.table->rows[299][10]), viewer->cellText(300, 10));
    EXPECT_TRUE(QFileInfo(viewer->lastSavedPath()).fileName().startsWith("MVR-2700("));
    viewer->close();
    // Taken after close(), so a message shown during the wait below makes the last check fail.
    const int before = static_cast<int>(form->informationShown().size());
    // Closing the viewer must have put the request state back to 0 already; the wait then expects
    // a sequence number above 0.
    EXPECT_EQ(form->engine().requestState(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(form->engine().requestSeq().value() > 0, kWaitMs);
    EXPECT_EQ(form->informationShown().size(), before);
}

TEST_F(UdpToolE2E, FirmwareImageArrivesIdenticalDespiteLostDatagrams) {
    // A drop rate of 0.2 forces repeats, and the seed is fixed to keep the losses the same from
    // run to run.
    SimProcess sim(udpSim({"--static", "--drop", "0.2", "--seed", "7"}));
    // Resends after 40 ms instead of 1000, so the many repeats do not use up the long wait.
    start(sim, 40);
    QByteArray image(64 * 1024, '\0');
    unsigned sum = 0;
    for (int i = 0; i < image.size(); ++i) {
        // Byte 1 is 131, byte 2 is 262 & 0xFF = 6, and byte 256 is 1 where byte 0 was 0. Each run
        // of 256 bytes therefore starts one higher than the run before it.
        image[i] = char((i * 131 + (i >> 8)) & 0xFF);
        // Without the cast, a signed char would add 131 as -125.
        sum += static_cast<unsigned char>(image[i]);
    }
    const QString path = dir.filePath("VXC205.hex");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    form->openFirmwareUpdate();
    auto* dialog = form->downloadWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->openImageFile(path));
    dialog->startUpdate();
    // The low 16 bits of the sum. Each 256-byte run holds every byte value once and adds 0x7F80,
    // so 256 runs give 0x7F8000 and the line must show 0x8000.
    const QString expected = QString("firmware: received 65536 bytes, sum 0x%1, mode 2")
                                 .arg(sum & 0xFFFF, 4, 16, QChar('0'))
                                 .toUpper();
    const QString line = sim.waitForLine("firmware: received", kLongWaitMs);
    EXPECT_EQ(line.toUpper(), expected.toUpper());
    auto* memo = child<QPlainTextEdit>("Memo3", dialog);
    QTRY_VERIFY_WITH_TIMEOUT(memo->toPlainText().contains("Copy and Restart OK <<--- "), kWaitMs);
    // Proves that datagrams really were lost and sent again; without a retry the test would show
    // nothing about losses.
    EXPECT_TRUE(memo->toPlainText().contains("Retry : ["));
    // A sum is the same for blocks in any order, so the order is checked from the simulator's own
    // lines.
    for (const QString& l : sim.lines())
        EXPECT_FALSE(l.contains("out of order")) << l.toStdString();
    dialog->reject();
}
