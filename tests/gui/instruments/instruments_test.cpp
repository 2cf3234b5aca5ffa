/*
 * Runs the instruments against a simulated controller: a SimProcess answers, an InstrRig connects
 * the engine to it, and the rig's tap feeds the traffic monitor and the link statistics. The trend
 * tab takes samples from the engine's snapshot, and the configuration window saves, compares and
 * restores through the same engine. Results arrive by polling, so the tests wait on a condition
 * with a time limit and then read counters, text or files. The last two tests need no simulator
 * and work with an unconnected rig and temporary files.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/device/device_snapshot.h"
#include "core/device/register_map.h"
#include "core/forms/alarm_settings.h"
#include "core/link/rx_assembler.h"
#include "gui/instruments/config_window.h"
#include "gui/instruments/instruments_menu.h"
#include "gui/instruments/serial_ports.h"
#include "gui/instruments/traffic_monitor.h"
#include "gui/instruments/trend_tab.h"
#include "tests/gui/instruments/instr_rig.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::gui {
namespace {

using test::InstrRig;
using test::SimProcess;

constexpr int kWaitMs = 20000;

TEST(TrafficMonitor, ShowsPollingPausesFiltersAndSaves) {
    SimProcess sim({.extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    InstrRig rig;
    QMenu menu;
    QTemporaryDir folder;
    auto* instruments = InstrumentsMenu::install(&menu, rig.tap(), folder.path(), nullptr);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->objectName(), "mTrafficMonitor");
    instruments->monitorAction()->trigger();
    TfrmTrafficMonitor* monitor = instruments->showMonitor();  // the same window again
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor, instruments->showMonitor());

    rig.connectTcp(sim.tcpPort());
    ASSERT_TRUE(InstrRig::waitUntil([&] { return rig.statusBlocks >= 3; }, kWaitMs));
    monitor->refresh();
    const QString shown = monitor->shownText();
    EXPECT_TRUE(shown.contains("TX  read status block 0x0001\u00D7127  |  "));
    EXPECT_TRUE(shown.contains("RX  status block, 127 registers"));
    EXPECT_TRUE(shown.contains("RX  network identity"));
    EXPECT_TRUE(shown.contains("TX  read dry-contact record 5"));
    // The tap and the engine count the same replies separately. No events run between the wait and
    // this line, so a reply cannot slip in between the two readings.
    EXPECT_EQ(rig.tap().stats().counts().replies, rig.engine().rxCounters().accepted);
    monitor->resize(1100, 600);
    test::saveScreenshot(monitor, "traffic_monitor_polling");

    // Paused: the view stands still while the ring keeps filling.
    monitor->setPaused(true);
    const QString frozen = monitor->shownText();
    // At least five more entries must arrive: from serial 40 the wait ends at 45. Without them an
    // unchanged view would prove nothing.
    const auto before = rig.tap().log().lastSerial();
    ASSERT_TRUE(
        InstrRig::waitUntil([&] { return rig.tap().log().lastSerial() > before + 4; }, kWaitMs));
    monitor->refresh();
    EXPECT_EQ(monitor->shownText(), frozen);
    monitor->setPaused(false);
    EXPECT_GT(monitor->shownText().size(), frozen.size());

    // Only writes: nothing was written, so nothing shows.
    for (int k = 0; k < instruments::kFrameKindCount; ++k)
        monitor->setKindShown(static_cast<instruments::FrameKind>(k),
                              k == static_cast<int>(instruments::FrameKind::Write));
    monitor->refresh();
    EXPECT_TRUE(monitor->shownText().isEmpty());
    // Polls are shown again so that the saved file has lines in it; records stay hidden, which
    // lets the dry-contact check prove that saving follows the filter.
    monitor->setKindShown(instruments::FrameKind::Poll, true);

    // Two saves in the same second never share a file.
    QString error;
    const QString first = monitor->saveTo(folder.path(), &error);
    const QString second = monitor->saveTo(folder.path(), &error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    ASSERT_FALSE(second.isEmpty()) << error.toStdString();
    EXPECT_NE(first, second);
    QFile saved(first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains("read status block"));
    EXPECT_FALSE(text.contains("dry-contact"));  // records were filtered out
    // A path or a reason must come back; only an empty path with an empty error fails. The call
    // stands first in the && so that error is read after it has run.
    EXPECT_FALSE(monitor->saveTo(folder.path() + "/missing/deeper", &error).isEmpty() &&
                 error.isEmpty());

    monitor->findChild<QPushButton*>("btnClear")->click();
    EXPECT_LT(rig.tap().log().size(), 3u);
}

TEST(LinkStatistics, CountDropsAsTimeoutsAndResetOnConnect) {
    SimProcess sim({.extraArgs = {"--static", "--drop", "0.3", "--seed", "7"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    InstrRig rig;
    // At 900 ms apiece, 25 requests take about 22.5 s, which is longer than kWaitMs; hence the
    // limit of 60 s.
    rig.connectTcp(sim.tcpPort());
    // The TCP poll asks about once every 900 ms.
    ASSERT_TRUE(
        InstrRig::waitUntil([&] { return rig.tap().stats().counts().requests >= 25; }, 60000))
        << rig.tap().statsText().toStdString();
    const auto& s = rig.tap().stats();
    EXPECT_GE(s.counts().timeouts, 3u);
    EXPECT_LT(s.counts().replies, s.counts().requests);
    // The extra one is the request that may still be waiting for its answer, as in 17 replies + 7
    // time-outs + 1 = 25 requests.
    EXPECT_GE(s.counts().replies + s.counts().timeouts + 1, s.counts().requests);
    EXPECT_EQ(s.counts().crcErrors, 0u);
    ASSERT_TRUE(s.medianLatencyMs());
    EXPECT_LE(*s.medianLatencyMs(), *s.worstLatencyMs());
    EXPECT_TRUE(rig.tap().statsText().contains("Time-outs: "));
    rig.tap().sessionStarted();
    EXPECT_EQ(rig.tap().stats().counts().requests, 0u);
}

TEST(LinkStatistics, CorruptedRepliesAreCrcErrorsAsTheEngineSawThem) {
    SimProcess sim({.tcp = false, .serial = true, .extraArgs = {"--static", "--corrupt", "0.3"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    InstrRig rig;
    QString error;
    ASSERT_TRUE(rig.connectSerial(sim.serialPath(), &error)) << error.toStdString();
    ASSERT_TRUE(
        InstrRig::waitUntil([&] { return rig.tap().stats().counts().crcErrors >= 5; }, kWaitMs));
    const auto& engine = rig.engine().rxCounters();
    const auto& mine = rig.tap().stats().counts();
    EXPECT_EQ(mine.crcErrors, engine.badCrc);
    EXPECT_EQ(mine.replies, engine.accepted);
    const QString shown = QString::fromStdString(rig.tap().log().text());
    EXPECT_TRUE(shown.contains("CRC error \u2014 dropped"));
    // Each received byte is in one RX line, in order; only a frame still
    // arriving may be missing at the end.
    std::vector<std::uint8_t> lines;
    for (std::size_t i = 0; i < rig.tap().log().size(); ++i) {
        const auto& e = rig.tap().log().at(i);
        if (e.direction == instruments::Direction::Received)
            lines.insert(lines.end(), e.raw.begin(), e.raw.end());
    }
    // Had the log thrown away old entries, the joined lines would no longer begin where
    // rig.received begins, and the comparison below would fail for the wrong reason.
    ASSERT_EQ(rig.tap().log().dropped(), 0u);
    // Guards the unsigned subtraction below, which would otherwise wrap to a huge number, and
    // std::equal, which reads as many bytes from received as lines holds.
    ASSERT_LE(lines.size(), rig.received.size());
    EXPECT_LT(rig.received.size() - lines.size(), 602u);
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), rig.received.begin()));
}

// The plant's own clock, so that minutes of simulated plant fill the axis.
instruments::TrendSample plantSample(const device::DeviceSnapshot& s) {
    namespace r = device::reg;
    instruments::TrendSample sample = instruments::sampleFromSnapshot(s);
    // Seconds counted within the month: day 7 at 14:25:30 gives ((7 * 24 + 14) * 60 + 25) * 60 +
    // 30 = 656730. Month and year are left out, so two samples can be compared only within one
    // month.
    const long long seconds =
        ((s.reg(r::kDay) * 24LL + s.reg(r::kHour)) * 60 + s.reg(r::kMinute)) * 60 +
        s.reg(r::kSecond);
    sample.atMs = seconds * 1000;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%04d-%02d-%02d %02d:%02d:%02d", s.reg(r::kYear),
                  s.reg(r::kMonth), s.reg(r::kDay), s.reg(r::kHour), s.reg(r::kMinute),
                  s.reg(r::kSecond));
    sample.clock = clock;
    return sample;
}

TEST(TrendTab, PlotsMinutesOfPlantWithAnAcFailureAndExportsCsv) {
    // The serial link polls the status block about every 1.2 s: a sample per 10 s of plant.
    SimProcess sim(
        {.tcp = false, .serial = true, .extraArgs = {"--time-scale", "8", "--ac-cycle", "60:30"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    InstrRig rig;
    QString error;
    QTemporaryDir folder;
    TrendTab tab(folder.path());
    tab.resize(860, 480);  // the main window's tab area
    tab.show();
    rig.onStatusBlock = [&] { tab.addSample(plantSample(rig.engine().snapshot())); };
    ASSERT_TRUE(rig.connectSerial(sim.serialPath(), &error)) << error.toStdString();
    // Four minutes of plant: two or three AC failures.
    ASSERT_TRUE(InstrRig::waitUntil(
        [&] {
            // At eight times real speed four minutes of plant pass in about 30 s, half the limit.
            // The size test comes first because front() and back() need a sample to exist.
            const auto& s = tab.store().samples();
            return s.size() > 2 && s.back().atMs - s.front().atMs >= 4 * 60 * 1000;
        },
        60000));
    const auto& samples = tab.store().samples();
    // 1e9 lies far above the limits checked below and also replaces a missing value, so gaps
    // cannot lower the minimum. A series with no values at all would stay at 1e9 and fail the
    // checks.
    double lowestAc = 1e9, lowestBatteryCurrent = 1e9;
    for (const auto& s : samples) {
        lowestAc = std::min(lowestAc, s.value(instruments::TrendSeries::AcVoltage).value_or(1e9));
        lowestBatteryCurrent = std::min(
            lowestBatteryCurrent, s.value(instruments::TrendSeries::BatteryCurrent).value_or(1e9));
    }
    EXPECT_LT(lowestAc, 50);             // the AC failed
    EXPECT_LT(lowestBatteryCurrent, 0);  // and the battery carried the load
    test::saveScreenshot(&tab, "trend_tab_ac_failure");

    // Pausing here stops the store itself, unlike the traffic monitor, where the view freezes and
    // the log keeps filling.
    tab.setPaused(true);
    const std::size_t kept = tab.store().size();
    tab.addSample(plantSample(rig.engine().snapshot()));
    EXPECT_EQ(tab.store().size(), kept);

    const QString path = tab.exportTo(folder.path(), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // split() gives an empty piece after the last newline: 24 samples make 1 heading + 24 + 1 = 26
    // pieces.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_TRUE(lines[0].startsWith("time,ac_voltage_v,dc_voltage_v"));
    EXPECT_EQ(static_cast<std::size_t>(lines.size()), kept + 2);  // heading, samples, final newline
}

TEST(ConfigBackup, SaveChangeCompareRestoreConfirm) {
    SimProcess sim({.tcp = false, .serial = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    InstrRig rig;
    QString error;
    ASSERT_TRUE(rig.connectSerial(sim.serialPath(), &error)) << error.toStdString();
    ASSERT_TRUE(InstrRig::waitUntil([&] { return rig.statusBlocks >= 2; }, kWaitMs));

    QTemporaryDir folder;
    TfrmConfigBackup window(rig.engine(), folder.path(), 1);
    const QString path = window.saveTo(folder.path(), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();

    // Someone changes the float voltage, the DC alarms in use and dry contact 2's name,
    // through the same forms the dialogs use.
    namespace r = device::reg;
    // A reference to the engine's live snapshot: later reads through snap see new values, which is
    // why the originals are copied out before anything is written.
    const auto& snap = rig.engine().snapshot();
    const int original = snap.reg(r::kFloatVoltage);
    const int changed = original == 540 ? 545 : 540;
    const int originalDcMask = snap.reg(r::kUsedMaskDc);
    const std::string originalName = snap.dryContact(2)->Name();
    std::array<std::uint16_t, 5> masks{};
    // The five alarm groups have consecutive mask registers starting at kUsedMaskAc; index 1 is
    // the DC group, which the wait on kUsedMaskDc further down relies on.
    for (int g = 0; g < 5; ++g) masks[g] = static_cast<std::uint16_t>(snap.reg(r::kUsedMaskAc + g));
    // XOR flips the lowest bit, so the mask changes whether or not that bit was set: 0x0003
    // becomes 0x0002 and 0x0002 becomes 0x0003.
    masks[1] ^= 0x0001;
    // State and mapping are passed back as they stand, so the name is the one thing about the
    // contact that changes.
    const auto contactFrame = forms::buildDryContactFrame(
        2, static_cast<int>(forms::contactStateOf(snap, 2)), "CHANGED", *snap.dryContactMap(2));
    ASSERT_TRUE(contactFrame);
    // Sends one write between openDialog() and closeDialog() and waits until none is outstanding,
    // so the three writes go out one after another. A failed ASSERT_TRUE leaves just the lambda,
    // not the test, and skips closeDialog().
    auto write = [&](const std::function<void()>& send) {
        rig.engine().openDialog();
        send();
        ASSERT_TRUE(InstrRig::waitUntil([&] { return !rig.engine().writeOutstanding(); }, kWaitMs));
        rig.engine().closeDialog();
    };
    write([&] {
        rig.engine().startBatch(
            {{static_cast<std::uint16_t>(r::kFloatVoltage), static_cast<std::uint16_t>(changed)}});
    });
    write([&] { rig.engine().startBatch(forms::buildAlarmsInUseBatch(masks)); });
    write([&] { rig.engine().sendBlockWrite(contactFrame.value()); });
    // A finished write is not enough: the checks below need the snapshot to hold the new values,
    // and those appear once they have been read back.
    ASSERT_TRUE(InstrRig::waitUntil(
        [&] {
            return snap.reg(r::kFloatVoltage) == changed && snap.reg(r::kUsedMaskDc) == masks[1] &&
                   snap.dryContact(2)->Name() == "CHANGED";
        },
        kWaitMs));

    ASSERT_TRUE(window.openFile(path, &error)) << error.toStdString();
    // QStringList compares in order, so this also fixes the order of the keys; the set below does
    // not. All three start ticked, as the file comes from this same controller.
    const QStringList expected = {"op.FloatVoltage", "inuse.DC", "dry.2.name"};
    EXPECT_EQ(window.differingKeys(), expected);
    EXPECT_EQ(window.selectedKeys(),
              (std::set<std::string>{"op.FloatVoltage", "inuse.DC", "dry.2.name"}));
    window.resize(900, 700);
    window.show();
    test::saveScreenshot(&window, "config_compare_all");
    window.setOnlyDifferences(true);
    test::saveScreenshot(&window, "config_compare");

    // Drops what the three writes may have reported, so that the later check covers the restore
    // alone.
    rig.messages.clear();
    ASSERT_TRUE(window.restoreSelected(&error)) << error.toStdString();
    ASSERT_TRUE(InstrRig::waitUntil([&] { return !window.restoreRunning(); }, kWaitMs));
    for (const QString& key : expected)
        EXPECT_EQ(window.resultOf(key.toStdString()), "confirmed") << key.toStdString();
    // No box per step: one summary once the read-back has confirmed the values.
    EXPECT_TRUE(rig.messages.empty()) << rig.messages.front();
    auto* summary = window.findChild<QMessageBox*>("msgRestoreSummary");
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(InstrRig::waitUntil([&] { return summary->isVisible(); }, kWaitMs));
    EXPECT_EQ(summary->text(), "Restore finished: 3 confirmed, 0 not confirmed, 0 not written");
    test::saveScreenshot(summary, "config_restore_summary");
    summary->accept();
    EXPECT_EQ(snap.reg(r::kFloatVoltage), original);
    EXPECT_EQ(snap.reg(r::kUsedMaskDc), originalDcMask);
    EXPECT_EQ(snap.dryContact(2)->Name(), originalName);
    EXPECT_TRUE(window.differingKeys().isEmpty());
    // Looks in the traffic log for the restore's own write on the link, for example "write 0x0031
    // = 540"; the earlier change sent a different number.
    EXPECT_TRUE(rig.tap().log().text().find("write 0x0031 = " + std::to_string(original)) !=
                std::string::npos);
    test::saveScreenshot(&window, "config_restored");
}

TEST(ConfigBackup, AFileOfAnotherControllerSaysSoAndTicksNoIdentity) {
    SimProcess sim({.tcp = false, .serial = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    InstrRig rig;
    QString error;
    ASSERT_TRUE(rig.connectSerial(sim.serialPath(), &error)) << error.toStdString();
    ASSERT_TRUE(InstrRig::waitUntil([&] { return rig.statusBlocks >= 2; }, kWaitMs));

    // A file saved from unit 25000999 with other addresses and another float voltage.
    instruments::ConfigBackup other =
        instruments::captureConfig(rig.engine().snapshot(), "2026-12-01 10:00:00");
    const std::string ours = other.identity.serial;
    other.identity = {"25000999", other.identity.firmware, "00.1A.2B.3C.4D.99", "192.168.50.99"};
    // An item holds its key, the raw value and the text for it, and is replaced whole so that the
    // two agree. The raw voltage is in tenths: 500 reads 50.0 V.
    for (auto& item : other.items) {
        if (item.key == "net.mac") item = {item.key, "00.1A.2B.3C.4D.99", "00.1A.2B.3C.4D.99"};
        if (item.key == "net.ip") item = {item.key, "192.168.50.99", "192.168.50.99"};
        if (item.key == "op.FloatVoltage") item = {item.key, "500", "50.0 V"};
    }
    QTemporaryDir folder;
    QFile file(folder.filePath("other.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Converted after the edits, so the digest in the file covers them and the window reports it
    // as verified.
    file.write(QByteArray::fromStdString(instruments::toJson(other)));
    file.close();

    TfrmConfigBackup window(rig.engine(), folder.path(), 1);
    window.resize(900, 760);
    // isVisible() is true only while the window itself is shown, so show() has to come before the
    // checks on the warning and the table.
    window.show();
    ASSERT_TRUE(window.openFile(file.fileName(), &error)) << error.toStdString();
    EXPECT_TRUE(window.differingKeys().contains("net.mac"));
    EXPECT_TRUE(window.differingKeys().contains("net.ip"));
    // The addresses differ yet stay unticked: restoring them would give this controller the
    // identity of another one.
    EXPECT_EQ(window.selectedKeys(), (std::set<std::string>{"op.FloatVoltage"}));
    QLabel* warning = window.identityWarning();
    ASSERT_TRUE(warning->isVisible());
    EXPECT_TRUE(
        warning->text().startsWith("This file was saved from another controller (serial "
                                   "25000999, MAC 00.1A.2B.3C.4D.99, IP 192.168.50.99); "
                                   "this one is serial " +
                                   QString::fromStdString(ours)))
        << warning->text().toStdString();
    auto* identity = window.findChild<QTableWidget*>("tblIdentity");
    ASSERT_TRUE(identity->isVisible());
    EXPECT_EQ(identity->item(0, 1)->text(), "25000999");
    EXPECT_EQ(identity->item(0, 2)->text(), QString::fromStdString(ours));
    EXPECT_EQ(ours.size(), 8u);  // the control-unit dialog's eight digits
    EXPECT_TRUE(window.findChild<QLabel*>("lblVerified")->text().startsWith("Digest verified"));
    EXPECT_TRUE(
        window.findChild<QLabel*>("lblNotHeld")->text().contains("measurement calibration"));
    test::saveScreenshot(&window, "config_other_controller");

    // An edited copy is refused, with the reason shown to the engineer.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    // The new text has the same length and is still valid JSON, so the digest is what gives the
    // change away. The match depends on the spacing toJson() writes; without a match the file
    // would open and the test fail.
    text.replace("\"value\": \"500\"", "\"value\": \"560\"");
    file.resize(0);
    file.write(text);
    file.close();
    EXPECT_FALSE(window.openFile(file.fileName(), &error));
    EXPECT_TRUE(error.contains("digest does not match")) << error.toStdString();
}

TEST(ConfigBackup, RestoreNeedsAFileATickAndTheSerialLink) {
    InstrRig rig;  // never connected
    TfrmConfigBackup window(rig.engine(), QDir::tempPath(), 1);
    QString error;
    // No file is open, nothing is ticked and there is no link, so the restore is turned down at
    // once with a reason.
    EXPECT_FALSE(window.restoreSelected(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(window.saveTo(QDir::tempPath(), &error).isEmpty());
    EXPECT_TRUE(error.contains("not read yet"));

    QTemporaryDir folder;
    QFile bad(folder.filePath("bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"format\": \"something else\"}");
    bad.close();
    EXPECT_FALSE(window.openFile(bad.fileName(), &error));
    EXPECT_TRUE(error.contains("not an MVR-2700 configuration file"));

    // A file from before the digest: shown, marked, nothing ticked.
    QFile old(folder.filePath("old.json"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(
        "{\"format\": \"mvr2700-configuration\", \"version\": 1, \"saved\": \"2026-01-02\", "
        "\"controller\": {\"serial\": \"25-123\"}, \"items\": {\"op.FloatVoltage\": \"540\"}}");
    old.close();
    window.show();
    ASSERT_TRUE(window.openFile(old.fileName(), &error)) << error.toStdString();
    EXPECT_TRUE(window.selectedKeys().empty());
    auto* verified = window.findChild<QLabel*>("lblVerified");
    EXPECT_TRUE(verified->isVisible());
    EXPECT_TRUE(verified->text().startsWith("Not verified:")) << verified->text().toStdString();
    // The short serial is brought to eight digits: 25 stays in front and 123 is padded to six,
    // giving 25000123.
    EXPECT_EQ(window.findChild<QTableWidget*>("tblIdentity")->item(0, 1)->text(), "25000123");
}

TEST(SerialPorts, ByIdLinksFollowTheirPort) {
    QTemporaryDir dir;
    // An empty ordinary file does for the port; the test needs a path that the by-id link can
    // resolve to.
    QFile device(dir.filePath("ttyUSB0"));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.close();
    QDir(dir.path()).mkpath("by-id");
    ASSERT_TRUE(
        QFile::link(device.fileName(), dir.filePath("by-id/usb-FTDI_FT232R_A1B2-if00-port0")));
    // A link whose target does not exist, as after unplugging: it must yield no entry, so the
    // result has 3 entries and not 4.
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB9"), dir.filePath("by-id/usb-gone-port0")));
    const QList<platform::SerialPortEntry> ports = {{"ttyUSB0", device.fileName()},
                                                    {"ttyS0", "/nonexistent/ttyS0"}};
    const auto out = withStableNames(ports, dir.filePath("by-id"));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].name, "ttyUSB0");
    EXPECT_EQ(out[1].name, "usb-FTDI_FT232R_A1B2-if00-port0");
    // The entry keeps the path of the link and not of its target, so it still leads to the same
    // adapter when the port number changes.
    EXPECT_EQ(out[1].devicePath, dir.filePath("by-id/usb-FTDI_FT232R_A1B2-if00-port0"));
    EXPECT_EQ(out[2].name, "ttyS0");
}

}  // namespace
}  // namespace mvr::gui
