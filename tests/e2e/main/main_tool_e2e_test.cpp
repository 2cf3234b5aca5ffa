// MVR-2700's main window in this process against the real simulator, over TCP
// and over the simulator's serial pseudo-terminal.
#include <unistd.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <cstdio>
#include <set>

#include "core/session/engine.h"
#include "platform/serial_link.h"
#include "platform/tcp_link.h"
#include "tests/gui/main/main_fixture.h"
#include "tests/support_qt/sim_process.h"

using mvr::app::MenuItem;

namespace {

// Upper limit for waits on the simulator and the window; qWaitFor returns as soon as its condition
// holds.
constexpr int kWaitMs = 20000;

// Gives object names instead of enum values, so a failed comparison prints names one can read.
// Items without an action are passed over.
std::set<std::string> enabledMenuNames(mvr::gui::TMain_Form& form) {
    std::set<std::string> out;
    for (std::size_t i = 0; i < mvr::app::kMenuItemCount; ++i) {
        QAction* a = form.menuAction(static_cast<MenuItem>(i));
        if (a && a->isEnabled()) out.insert(a->objectName().toStdString());
    }
    return out;
}

// These sets are compared whole, so an item enabled too many fails as well as one too few. The
// strings must match the actions' object names to the letter, "mRectMansger" included.
const std::set<std::string> kStarted = {"mExit", "mLogin", "Orvento1"};
const std::set<std::string> kLoggedIn = {"mExit", "mConnect", "mLogout", "Orvento1"};
const std::set<std::string> kTcpPolling = {"mExit",        "mDisconnect",      "mLogout",
                                           "Orvento1",     "mSystemOperation", "mRectMansger",
                                           "mSiteManager", "mAlarmManager"};

// Standard output into a file while it lives (the trace lines of the poll).
class StdoutCapture {
public:
    // Redirects the descriptor itself, so output is caught however the process writes it,
    // GoogleTest's own lines included. The flush sends text already buffered to the old output,
    // and dup() keeps that output for restore().
    StdoutCapture() {
        file_.open();
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }
    // May be called more than once: saved_ is -1 after the first call, so the destructor does not
    // switch back again. The flush has to come before dup2(), or buffered lines would miss the
    // file. A second QFile reads from the beginning, whatever the position of file_.
    QStringList restore() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        QFile f(file_.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

class MainToolE2E : public mvr::test::MainWindowTest {
protected:
    void SetUp() override {}  // each test starts the simulator first

    // Does the base set-up that SetUp() leaves out. The simulator has to be running by then
    // because its port goes into the settings, and a test must call this before it logs in or
    // connects.
    void start(const mvr::test::SimProcess& sim) {
        MainWindowTest::SetUp();
        settings->setOverride(mvr::platform::SettingKey::TcpHost, "127.0.0.1");
        settings->setOverride(mvr::platform::SettingKey::TcpPort, sim.tcpPort());
    }

    // Gives null if no such dialog is open. The pointer is good for one connection: the dialog is
    // gone once Connect has been handled.
    QDialog* openConnectDialog() {
        form->triggerMenu(MenuItem::mConnect);
        return form->findChild<QDialog*>("frmComPort");
    }

    // The assertion leaves only this helper; a test that calls it runs on after the failure.
    void click(QWidget* dlg, const char* name) {
        auto* b = dlg->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Poll state 0 is the one traced as "[ 00 ]", which comes after the start-up states. The menu
    // is checked too, so callers can go on to test the window and not just the engine.
    bool polling() {
        return QTest::qWaitFor(
            [&] {
                return form->menus()[MenuItem::mSystemOperation] && form->engine().pollState() == 0;
            },
            kWaitMs);
    }

    // The alarm tree is built on the second status block, the alarm list on
    // the Timer3 tick after it (every 2 s): what the engineer sees a few
    // seconds after connecting.
    bool alarmViewsFilled() {
        return QTest::qWaitFor(
            [&] {
                auto* tree = child<QTreeWidget>("TreeViewM");
                auto* list = child<QTreeWidget>("TreeViewM1");
                return tree && list && tree->topLevelItemCount() == 1 &&
                       tree->topLevelItem(0)->childCount() == 5 && list->topLevelItemCount() == 1;
            },
            kWaitMs);
    }

    // For items that ask first: the menu opens the OutMessage box, and the command goes ahead on
    // its Yes button. The caller can check the result on return, since events are settled here.
    void confirm(MenuItem item) {
        form->triggerMenu(item);
        auto* out = form->findChild<QDialog*>("OutMessage");
        ASSERT_NE(out, nullptr);
        click(out, "btnYes");
        settle();
    }
};

}  // namespace

TEST_F(MainToolE2E, TcpConnectPollDisconnectAndLoseTheSimulator) {
    mvr::test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    start(sim);
    ASSERT_TRUE(login("super", "580736214"));
    settle();

    QDialog* dlg = openConnectDialog();
    ASSERT_NE(dlg, nullptr);
    auto* host = dlg->findChild<QLineEdit*>("edtHostIP");
    EXPECT_EQ(host->text(), QString("127.0.0.1:%1").arg(sim.tcpPort()));
    // Until a link type is chosen, neither the address nor Connect can be used. Choosing TCP then
    // frees the address and leaves the serial port list disabled.
    EXPECT_FALSE(host->isEnabled());
    EXPECT_FALSE(dlg->findChild<QPushButton*>("btnConnect")->isEnabled());
    click(dlg, "rbTcp");
    EXPECT_TRUE(host->isEnabled());
    EXPECT_FALSE(dlg->findChild<QComboBox*>("PortSelect")->isEnabled());
    // Begins before Connect is clicked, because the trace starts with the first tick and "[ 03 ]"
    // would be lost otherwise.
    StdoutCapture console;
    click(dlg, "btnConnect");
    settle();
    EXPECT_EQ(form->findChild<QDialog*>("frmComPort"), nullptr);
    EXPECT_TRUE(child<QWidget>("pnlConnect")->isVisible());
    // The link type decides which panel shows: pnlConnect for TCP, FlatPanel3 for serial, where
    // the serial test expects the reverse.
    EXPECT_FALSE(child<QWidget>("FlatPanel3")->isVisible());

    // Start-up sequence, then status polling: menus by the TCP rules, whatever the level.
    ASSERT_TRUE(polling());
    // One trace line per permitted tick: system information, dry contacts,
    // network identity, then status polling (a slow reply repeats a state).
    QStringList states;
    for (const QString& line : console.restore()) {
        if (!line.startsWith("RectMode >>  [ ")) continue;
        // Drops a line only when it equals the one before: 03, 03, 04, 05, 05, 00 becomes 03, 04,
        // 05, 00, while a return to an earlier state would still show up and fail.
        if (states.isEmpty() || states.last() != line) states << line;
    }
    EXPECT_EQ(states.join('|').toStdString(),
              "RectMode >>  [ 03 ]|RectMode >>  [ 04 ]|RectMode >>  [ 05 ]|RectMode >>  [ 00 ]");
    QTest::qWait(1500);  // a network block too
    EXPECT_EQ(enabledMenuNames(*form), kTcpPolling);
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isVisible());
    EXPECT_FALSE(child<QWidget>("Gauge")->isVisible());
    // The state of the link is read from the style sheet: #00ff00 while connected, #808080 after a
    // disconnect or a loss.
    EXPECT_TRUE(child<QLabel>("pnlConnect")->styleSheet().contains("#00ff00"));
    EXPECT_EQ(form->statusPanelText(2), QString("127.0.0.1:%1").arg(sim.tcpPort()));
    EXPECT_TRUE(form->statusPanelText(0).startsWith(" Date "));
    // The poll interval depends on the link: 300 ms here, 200 ms in the serial test.
    EXPECT_EQ(form->engine().timer1IntervalMs(), 300);
    EXPECT_TRUE(form->shownMessages().isEmpty()) << form->shownMessages().join('|').toStdString();
    ASSERT_TRUE(alarmViewsFilled());
    // The link statistics saw the same traffic as the engine.
    const QString stats = form->statusBar()->toolTip();
    EXPECT_TRUE(stats.contains("Requests sent: ")) << stats.toStdString();
    EXPECT_FALSE(stats.contains("Replies accepted: 0\n")) << stats.toStdString();
    mvr::test::saveScreenshot(form.get(), "main_window_tcp");

    confirm(MenuItem::mDisconnect);
    // Disconnecting ends the polling but not the login: mConnect and mLogout are enabled, as they
    // were before the connection.
    EXPECT_EQ(enabledMenuNames(*form), kLoggedIn);
    EXPECT_FALSE(form->engine().timer1Enabled());
    EXPECT_TRUE(child<QLabel>("pnlConnect")->styleSheet().contains("#808080"));

    // Connect again at once; then the simulator goes away.
    dlg = openConnectDialog();
    // dlg has to be looked up again, since the dialog it pointed to was closed by the first
    // Connect.
    ASSERT_NE(dlg, nullptr);
    click(dlg, "rbTcp");
    click(dlg, "btnConnect");
    // The link must be up before the simulator is stopped, or this would test a first connection
    // that fails instead of one that is lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->tcpLink().isConnected(); }, kWaitMs));
    QSignalSpy failures(&form->tcpLink(), &mvr::platform::TcpLink::connectFailed);
    sim.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return child<QLabel>("pnlConnect")->styleSheet().contains("#808080"); }, kWaitMs));
    // It keeps trying, one attempt per poll, and the UI thread keeps answering.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() >= 3; }, kWaitMs));
    // A zero timer fires when control returns to the event loop, so an answer within a second
    // shows that the connection attempts do not block it.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 1000));
    // After a loss the poll timer stays on, unlike after mDisconnect, and that is what drives the
    // further attempts.
    EXPECT_TRUE(form->engine().timer1Enabled());
    // A lost controller is not a lost LAN port: no box on every retry.
    EXPECT_TRUE(form->shownMessages().isEmpty()) << form->shownMessages().join('|').toStdString();
    // Stale values say so in the status bar.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->statusPanelText(0).startsWith(" No reply for "); }, kWaitMs));

    confirm(MenuItem::mLogout);
    EXPECT_EQ(enabledMenuNames(*form), kStarted);
    // Logging out resets the menus, but the mode text in this panel is expected to stay.
    EXPECT_EQ(form->statusPanelText(1), "  Super User Mode");
    mvr::test::saveScreenshot(form.get(), "main_window_logged_out");
}

TEST_F(MainToolE2E, SerialPseudoTerminalByLevel) {
    mvr::test::SimProcess::Options o;
    o.serial = true;
    mvr::test::SimProcess sim(o);
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    ASSERT_FALSE(sim.serialPath().isEmpty());
    start(sim);
    // The pseudo-terminal is not a listed port: the settings name it, as the demo does.
    settings->setOverride(mvr::platform::SettingKey::SerialPort, sim.serialPath());
    ASSERT_TRUE(login("admin", "3947"));
    settle();

    QDialog* dlg = openConnectDialog();
    ASSERT_NE(dlg, nullptr);
    click(dlg, "rbSerial");
    settle();
    auto* ports = dlg->findChild<QComboBox*>("PortSelect");
    EXPECT_EQ(ports->currentText(), sim.serialPath());
    // The port is already open here, before Connect: choosing the serial link has opened the port
    // named in the settings.
    EXPECT_TRUE(form->serialLink().isOpen()) << errors.join('|').toStdString();
    // Chosen again (typed and Enter): closed and opened anew.
    ASSERT_TRUE(ports->isEditable());
    ports->lineEdit()->setText(sim.serialPath());
    QTest::keyClick(ports->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(form->serialLink().isOpen()) << errors.join('|').toStdString();
    click(dlg, "btnConnect");
    settle();
    EXPECT_TRUE(child<QWidget>("FlatPanel3")->isVisible());
    EXPECT_FALSE(child<QWidget>("pnlConnect")->isVisible());
    EXPECT_EQ(form->statusPanelText(2), sim.serialPath());

    ASSERT_TRUE(polling());
    // The enabled items are read once below, so this waits for mACLSet as well; polling() looks at
    // mSystemOperation alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->menus()[MenuItem::mACLSet]; }, kWaitMs));
    EXPECT_EQ(form->engine().timer1IntervalMs(), 200);
    // Only the listed names are checked here, not the whole set as over TCP, so a change to
    // another item does not fail this test.
    const auto enabled = enabledMenuNames(*form);
    // Administrator on serial: alarm test yes; calibration, factory reset, log erase no.
    for (const char* on : {"mAlarmTest", "mEventLog", "mDataTimeSet", "mIPSet", "mACLSet",
                           "mControllerReset", "mAlarmLog", "mDataLog", "mAlarmManager"}) {
        EXPECT_TRUE(enabled.count(on)) << on;
    }
    // mConnect is off because a link is up and not because of the level; it is enabled again after
    // the disconnect below.
    for (const char* off : {"mMeasurementSet", "mFactoryInitial", "mInitialLog", "mConnect"}) {
        EXPECT_FALSE(enabled.count(off)) << off;
    }
    EXPECT_TRUE(child<QWidget>("Image1")->isEnabled());
    // Covers the port being opened, closed and opened again above, as nothing has cleared errors
    // since.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    ASSERT_TRUE(alarmViewsFilled());
    mvr::test::saveScreenshot(form.get(), "main_window_serial");

    confirm(MenuItem::mDisconnect);
    EXPECT_EQ(enabledMenuNames(*form), kLoggedIn);
    EXPECT_FALSE(form->serialLink().isOpen());
}

TEST_F(MainToolE2E, SerialPortThatFailsToOpenShowsTheSystemsReason) {
    mvr::test::SimProcess sim;
    ASSERT_TRUE(sim.ok());
    start(sim);
    ASSERT_TRUE(login("user", "8047"));
    settle();
    QDialog* dlg = openConnectDialog();
    click(dlg, "rbSerial");
    settle();
    auto* ports = dlg->findChild<QComboBox*>("PortSelect");
    // A path in the test's own directory where no device exists, so opening it fails whatever
    // ports the machine has.
    ports->lineEdit()->setText(dir.filePath("no-such-tty"));
    // Choosing the serial link may already have tried a port and reported an error. Clearing here
    // makes sure that the last one comes from Connect.
    errors.clear();
    click(dlg, "btnConnect");
    settle();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().contains("no-such-tty")) << errors.last().toStdString();
    // The dialog closes even though the port did not open, and polling must not have begun.
    EXPECT_EQ(form->findChild<QDialog*>("frmComPort"), nullptr);
    EXPECT_FALSE(form->engine().timer1Enabled());
}

TEST_F(MainToolE2E, TheProgramStartsWithTheDemoArguments) {
    // What scripts/run.sh passes.
    mvr::test::SimProcess sim;
    ASSERT_TRUE(sim.ok());
    QTemporaryDir tmp;
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the child process run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    const QString ini = tmp.filePath("MVR-2700.ini");
    tool.start(QString(MVR_BINARY_DIR) + "/bin/MVR-2700",
               {"--settings", ini, "--tcp-host", QString("127.0.0.1:%1").arg(sim.tcpPort())});
    ASSERT_TRUE(tool.waitForStarted(10000));
    // The file is there from the start; the account hashes are in it once the
    // first start has derived them (in the background, behind the window).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The file is opened afresh on each try, because the program is writing it in the
            // meantime and may not have created it yet.
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("pbkdf2-sha256$");
        },
        kWaitMs));
    // Gives a start that breaks down just after writing the hashes time to show itself before the
    // state is checked.
    QTest::qWait(500);
    EXPECT_EQ(tool.state(), QProcess::Running) << tool.readAllStandardError().toStdString();
    tool.terminate();
    // terminate() only asks the program to end; kill() makes sure that no process outlives the
    // test if it does not.
    if (!tool.waitForFinished(5000)) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    // Read after the process has ended, so that nothing can change the file any more.
    QSettings written(ini, QSettings::IniFormat);
    // The override is for this run only; the file keeps the factory default.
    EXPECT_EQ(written.value("controller/tcpPort").toInt(), 502);
    EXPECT_TRUE(written.value("accounts/super/hash").toString().startsWith("pbkdf2-sha256$"));
}

TEST(MainToolProgram, SetPasswordChangesOneAccountAndStoresOnlyItsHash) {
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("MVR-2700.ini");
    const QString program = QString(MVR_BINARY_DIR) + "/bin/MVR-2700";
    // The password goes in through standard input. Closing the channel marks its end, so with
    // empty input the program does not wait for a line.
    auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.start(program, args);
        p.waitForStarted(10000);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(30000)) p.kill();
        return p.exitCode();
    };
    // Exit codes: 0 for a stored password, 2 for the account name "root", 1 when no password is
    // given. The two refused runs come after the good one, so the checks below also show that they
    // spoiled nothing.
    EXPECT_EQ(run({"--settings", ini, "--set-password", "admin"}, "field-2027\n"), 0);
    EXPECT_EQ(run({"--settings", ini, "--set-password", "root"}, "x\n"), 2);
    EXPECT_EQ(run({"--settings", ini, "--set-password", "user"}, ""), 1);

    QSettings file(ini, QSettings::IniFormat);
    mvr::platform::AccountStore store(file, mvr::platform::mainToolAccounts());
    // login() gives 1 for admin and 2 for user, and nullopt when refused. The old admin password
    // must stop working, while user, whose change was refused, keeps its own.
    EXPECT_EQ(store.login("admin", "field-2027"), 1);
    EXPECT_EQ(store.login("admin", "3947"), std::nullopt);
    EXPECT_EQ(store.login("user", "8047"), 2);
    QFile raw(ini);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Searches the raw bytes, so the password in clear text is found under any key.
    EXPECT_FALSE(raw.readAll().contains("field-2027"));
}

TEST(MainToolProgram, HelpAndVersionNeedNoDisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Linux a Qt GUI application ends with an abort when it has no display or platform plugin
    // to use. Both options therefore have to be answered before that start-up.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    for (const QString& option : {QString("--help"), QString("-v")}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString(MVR_BINARY_DIR) + "/bin/MVR-2700", {option});
        ASSERT_TRUE(p.waitForFinished(30000)) << option.toStdString();
        // Checked apart from the exit code, which says nothing reliable after a crash.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << option.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << option.toStdString();
        const QByteArray out = p.readAllStandardOutput();
        EXPECT_TRUE(out.contains(option == "--help" ? "--set-password" : "MVR-2700"))
            << option.toStdString() << ": " << out.toStdString();
    }
}

TEST_F(MainToolE2E, ALostSerialAdapterIsShownNotBoxedAndReopenedWhenItComesBack) {
    // Declared before the simulators, so the directory that holds the link is removed after they
    // have ended.
    QTemporaryDir links;
    const QString path = links.filePath("ttyMVR");
    mvr::test::SimProcess::Options o;
    o.tcp = false;
    o.serial = true;
    // Gives the pseudo-terminal a fixed name. The second simulator gets the same options and so
    // appears under the same path, like an adapter plugged in again.
    o.extraArgs = {"--serial-link", path, "--static"};
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<mvr::test::SimProcess>(o);
    ASSERT_TRUE(first->ok()) << first->error().toStdString();
    start(*first);
    settings->setOverride(mvr::platform::SettingKey::SerialPort, path);
    ASSERT_TRUE(login("admin", "3947"));
    settle();
    // The once-only default-password notice covers the panels for its time.
    form->statusBar()->clearMessage();
    QDialog* dlg = openConnectDialog();
    ASSERT_NE(dlg, nullptr);
    click(dlg, "rbSerial");
    settle();
    click(dlg, "btnConnect");
    settle();
    ASSERT_TRUE(polling());

    first.reset();  // the adapter is pulled
    auto* panel3 = child<QLabel>("ComSettingPanel3");
    const QString lost = "Serial adapter lost: " + path;
    // The tooltip carries the full text with the path and is compared whole; the label is checked
    // by its beginning only.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel3->toolTip() == lost; }, kWaitMs));
    EXPECT_TRUE(panel3->isVisible());
    EXPECT_TRUE(panel3->text().startsWith("Serial adapter lost: ")) << panel3->text().toStdString();
    // The values turn stale, and no box covers the diagram.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->statusPanelText(0).startsWith(" No reply for "); }, kWaitMs));
    for (const char* lamp : {"pnl_TX", "pnl_RX"})
        EXPECT_TRUE(child<QLabel>(lamp)->styleSheet().contains("#808080")) << lamp;
    EXPECT_TRUE(form->engine().isStale());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_TRUE(form->shownMessages().isEmpty()) << form->shownMessages().join('|').toStdString();
    // Looks for visible dialogs directly, which also finds a box recorded in neither errors nor
    // shownMessages.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->objectName().toStdString();
    mvr::test::saveScreenshot(form.get(), "main_window_serial_lost");

    // Plugged in again, under the same name: read again without the engineer's help.
    mvr::test::SimProcess second(o);
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    // No menu or dialog has been used since the loss, so values can be fresh again only if the
    // tool reopened the port by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->engine().isStale(); }, kWaitMs));
    EXPECT_TRUE(form->serialLink().isOpen());
    // The notice has to go once the port is back; an empty tooltip shows that it was withdrawn.
    EXPECT_TRUE(panel3->toolTip().isEmpty());
    EXPECT_FALSE(form->statusPanelText(0).startsWith(" No reply for "));
    EXPECT_FALSE(child<QLabel>("pnl_RX")->styleSheet().contains("#808080"));
    // This test does not clear errors, so the check covers the whole outage, including the
    // attempts to reopen the port.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}
