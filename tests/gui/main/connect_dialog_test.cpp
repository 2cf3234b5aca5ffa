/*
 * Drives the connection window as a user would, with a pseudo-terminal as the serial line and
 * loopback addresses for TCP. Most tests log in, open the window from its menu item, choose a link
 * and then check the engine, the links and the main form together. Choosing serial already opens a
 * port before Connect is pressed, so switching to TCP or leaving has to close it again. One
 * fixture sets the host and port in the settings; the other relies on what earlier connects stored
 * there.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTcpServer>

#include "core/session/engine.h"
#include "platform/serial_link.h"
#include "platform/tcp_link.h"
#include "tests/gui/main/main_fixture.h"
#include "tests/support_qt/sim_process.h"

using mvr::app::MenuItem;

namespace {
// The controller's end of a pseudo-terminal; the dialog opens the other end.
struct Pty {
    // Non-blocking, so reading with nothing there returns at once and doesn't stall the event loop
    // that has to produce the data. O_NOCTTY keeps the terminal from becoming the test process's
    // controlling terminal.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    QString path;
    Pty() {
        // The other end can't be opened until it is granted and unlocked. If a step fails the path
        // stays empty, which a test can check. ptsname returns a shared buffer, so its text is
        // copied into the string here.
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
};

// Logged in, with the connection window opened from its menu item.
class ConnectWindowTest : public mvr::test::MainWindowTest {
protected:
    // Gives null if the window did not appear. A failed login is only recorded, and the steps
    // after it still run.
    QDialog* open() {
        EXPECT_TRUE(login("super", "580736214"));
        settle();
        form->triggerMenu(MenuItem::mConnect);
        return form->findChild<QDialog*>("frmComPort");
    }
    // Works for radio and push buttons alike through their common base. The name must belong to a
    // button in the window, as the lookup is used directly; a click on a disabled button has no
    // effect.
    static void click(QWidget* dlg, const char* name) {
        QTest::mouseClick(dlg->findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
    // Belongs to the fixture, so the controller's end stays open for the whole test, even when the
    // form is replaced within it.
    Pty pty;
};

class ConnectDialogTest : public ConnectWindowTest {
protected:
    void configure(mvr::platform::Settings& s) override {
        s.setOverride(mvr::platform::SettingKey::TcpHost, "10.1.2.3");
        // Makes the pseudo-terminal the configured port, so the search finds it first and doesn't
        // depend on the machine's own serial ports.
        s.setOverride(mvr::platform::SettingKey::SerialPort, pty.path);
    }
};
}  // namespace

TEST_F(ConnectDialogTest, CreationStateAndChoosingALink) {
    QDialog* dlg = open();
    ASSERT_NE(dlg, nullptr);
    // Opening the window alone must not choose a link.
    EXPECT_EQ(form->engine().linkMode(), mvr::link::LinkMode::None);
    auto* serial = dlg->findChild<QRadioButton*>("rbSerial");
    auto* tcp = dlg->findChild<QRadioButton*>("rbTcp");
    auto* ports = dlg->findChild<QComboBox*>("PortSelect");
    auto* host = dlg->findChild<QLineEdit*>("edtHostIP");
    auto* connectButton = dlg->findChild<QPushButton*>("btnConnect");
    EXPECT_EQ(serial->text(), "Serial Port");
    EXPECT_EQ(tcp->text(), "TCP/IP (HOST)");
    EXPECT_FALSE(serial->isChecked());
    EXPECT_FALSE(tcp->isChecked());
    // With neither link chosen the port list is usable but the host field is not, and Connect
    // waits for a choice.
    EXPECT_TRUE(ports->isEnabled());
    EXPECT_FALSE(host->isEnabled());
    EXPECT_EQ(host->text(), "10.1.2.3");
    EXPECT_FALSE(connectButton->isEnabled());
    mvr::test::saveScreenshot(dlg, "frmComPort");

    // Choosing serial is enough to set the engine's mode and open a port; Connect has not been
    // pressed.
    click(dlg, "rbSerial");
    EXPECT_EQ(form->engine().linkMode(), mvr::link::LinkMode::Serial);
    EXPECT_TRUE(serial->isChecked());
    EXPECT_TRUE(connectButton->isEnabled());
    // The search opened the first port it offers.
    EXPECT_EQ(ports->itemText(0), pty.path);
    EXPECT_TRUE(form->serialLink().isOpen());

    // TCP after serial closes the port the search had opened.
    click(dlg, "rbTcp");
    EXPECT_EQ(form->engine().linkMode(), mvr::link::LinkMode::Tcp);
    EXPECT_FALSE(serial->isChecked());
    EXPECT_TRUE(tcp->isChecked());
    EXPECT_FALSE(ports->isEnabled());
    EXPECT_TRUE(host->isEnabled());
    EXPECT_FALSE(form->serialLink().isOpen());
}

TEST_F(ConnectDialogTest, LeavingGivesConnectBackAndClosesTheSearchedPort) {
    // Two ways out, the Exit button first and then the window's close box, must leave the same
    // state behind.
    for (bool closeBox : {false, true}) {
        QDialog* dlg = open();
        ASSERT_NE(dlg, nullptr);
        click(dlg, "rbSerial");
        // Without an open port here, the check that leaving closes it would prove nothing.
        ASSERT_TRUE(form->serialLink().isOpen());
        if (closeBox) {
            dlg->close();
        } else {
            click(dlg, "btnExit");
        }
        settle();
        EXPECT_EQ(form->findChild<QDialog*>("frmComPort"), nullptr);
        EXPECT_TRUE(form->menus()[MenuItem::mConnect]) << closeBox;
        EXPECT_FALSE(form->serialLink().isOpen()) << closeBox;
        EXPECT_FALSE(form->engine().timer1Enabled());
        // Back to "logged in" for the next round.
        form = std::make_unique<mvr::gui::TMain_Form>(*settings, *accounts);
    }
}

TEST_F(ConnectDialogTest, SerialConnectSetsUpTheLink) {
    QDialog* dlg = open();
    click(dlg, "rbSerial");
    click(dlg, "btnConnect");
    settle();
    EXPECT_EQ(form->findChild<QDialog*>("frmComPort"), nullptr);
    EXPECT_TRUE(child<QWidget>("FlatPanel3")->isVisible());
    EXPECT_FALSE(child<QWidget>("pnlConnect")->isVisible());
    EXPECT_TRUE(child<QWidget>("Gauge")->isVisible());
    EXPECT_EQ(form->statusPanelText(2), pty.path);
    EXPECT_TRUE(form->serialLink().receiveEnabled());
    EXPECT_TRUE(form->engine().timer1Enabled());
    // Serial ticks every 40 ms; the TCP test below expects 20.
    EXPECT_EQ(timer("Timer1")->interval(), 40);
    EXPECT_TRUE(timer("Timer1")->isActive());
    EXPECT_FALSE(form->menus()[MenuItem::mConnect]);
    EXPECT_TRUE(form->menus()[MenuItem::mDisconnect]);
    // The first permitted tick writes the system-information request with its CRC.
    QByteArray sent;
    // Waiting this way runs the event loop, which Timer1 needs in order to tick and write.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            char buf[64];
            const ssize_t n = ::read(pty.master, buf, sizeof buf);
            // A read returns -1 while nothing has arrived, and a request may come in pieces, so
            // bytes are gathered until there are eight.
            if (n > 0) sent.append(buf, n);
            return sent.size() >= 8;
        },
        5000));
    // More than one request may have been gathered by now; only the first eight bytes are
    // compared.
    EXPECT_EQ(sent.left(8).toHex(' ').toUpper(), "01 64 00 02 01 01 11 92");
    mvr::test::saveScreenshot(form.get(), "main_window_loading");
}

TEST_F(ConnectDialogTest, TcpHostMustBeAnAddress) {
    QDialog* dlg = open();
    click(dlg, "rbTcp");
    auto* host = dlg->findChild<QLineEdit*>("edtHostIP");
    // Starts with a valid address, so the whole field has to be checked and not just its
    // beginning.
    host->setText("10.1.2.3; reboot");
    click(dlg, "btnConnect");
    settle();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("edtHostIP")) << errors[0].toStdString();
    // Nothing happened: the dialog waits for a usable address.
    EXPECT_EQ(form->findChild<QDialog*>("frmComPort"), dlg);
    EXPECT_FALSE(form->engine().timer1Enabled());
    EXPECT_FALSE(form->menus()[MenuItem::mDisconnect]);

    // The same window accepts a corrected host, here with a port. Nothing is expected to listen on
    // port 1, so the connect is refused quickly.
    host->setText("127.0.0.1:1");
    click(dlg, "btnConnect");
    settle();
    EXPECT_EQ(form->findChild<QDialog*>("frmComPort"), nullptr);
    // The host is shown and the timer set up although the connect is going to fail; the window
    // doesn't wait for the result.
    EXPECT_EQ(form->statusPanelText(2), "127.0.0.1:1");
    EXPECT_TRUE(child<QWidget>("pnlConnect")->isVisible());
    EXPECT_EQ(timer("Timer1")->interval(), 20);
    // Refused at once: the one box for the failed connect of "접속 ".
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->shownMessages().isEmpty(); }, 5000));
    EXPECT_EQ(form->shownMessages().first(), "Please, Check PC Lan Port Connection!");
}

TEST_F(ConnectDialogTest, SmallWindowsLookRight) {
    form->triggerMenu(MenuItem::mLogin);
    auto* loginDialog = form->findChild<QWidget*>("frmRecControl");
    ASSERT_NE(loginDialog, nullptr);
    // The title ends in a space and the comparison is exact.
    EXPECT_EQ(loginDialog->windowTitle(), "로그인 ");
    mvr::test::saveScreenshot(loginDialog, "frmRecControl");
    loginDialog->close();
    settle();
    ASSERT_TRUE(login("admin", "3947"));
    settle();
    form->triggerMenu(MenuItem::mLogout);
    auto* out = form->findChild<QWidget*>("OutMessage");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->findChild<QLabel*>("Label1")->text() == "정말 실행하겠습니까 ?");
    mvr::test::saveScreenshot(out, "OutMessage");
    // Closing the question window is what brings up frmMsg, looked up next.
    out->close();
    settle();
    auto* closing = form->findChild<QWidget*>("frmMsg");
    ASSERT_NE(closing, nullptr);
    mvr::test::saveScreenshot(closing, "frmMsg");
}

TEST_F(ConnectDialogTest, ExitWithATcpLinkShowsTheClosingWindowFirst) {
    QTcpServer controller;
    // The system picks a free port, which is read back for the host field. The listener only has
    // to accept the connection; the test sends no replies from it.
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    QDialog* dlg = open();
    click(dlg, "rbTcp");
    dlg->findChild<QLineEdit*>("edtHostIP")
        ->setText(QString("127.0.0.1:%1").arg(controller.serverPort()));
    click(dlg, "btnConnect");
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->tcpLink().isConnected(); }, 5000));
    // The panel turns green separately from the link coming up, so it gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return child<QLabel>("pnlConnect")->styleSheet().contains("#00ff00"); }, 5000));

    // When this returns, the timer and the link are already down, but the form must still be
    // visible behind the closing window. It disappears later, from the event loop, which the last
    // wait allows for.
    form->triggerMenu(MenuItem::mExit);
    EXPECT_FALSE(form->engine().timer1Enabled());
    EXPECT_FALSE(form->tcpLink().isConnected());
    auto* closing = form->findChild<QWidget*>("frmMsg");
    ASSERT_NE(closing, nullptr);
    EXPECT_TRUE(closing->isVisible());
    EXPECT_TRUE(closing->findChild<QLabel*>("Label1")->text() ==
                "Now Closing... Plase, wait 5~20 Seconds!!");
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000));
}

namespace {
// No link configured: what the dialog offers comes from the last connects.
class RememberedLinkTest : public ConnectWindowTest {
protected:
    // In a new window, as after a restart.
    QDialog* openConnect() {
        // Assigning alone would build the new form while the old one still exists. Destroying the
        // old one first matches a restart, where what is remembered can only come from the
        // settings.
        form.reset();
        form = std::make_unique<mvr::gui::TMain_Form>(*settings, *accounts);
        form->show();
        return open();
    }
};
}  // namespace

TEST_F(RememberedLinkTest, TheLastPortAndHostAreOfferedFirst) {
    // With an empty path, the comparisons below could pass by matching empty text.
    ASSERT_FALSE(pty.path.isEmpty());
    QDialog* dlg = openConnect();
    ASSERT_NE(dlg, nullptr);
    click(dlg, "rbSerial");
    // Typed in rather than picked, since no configured port puts the pseudo-terminal in the list.
    dlg->findChild<QComboBox*>("PortSelect")->setEditText(pty.path);
    click(dlg, "btnConnect");
    settle();
    ASSERT_EQ(form->statusPanelText(2), pty.path);

    // A new form for the TCP connect, so the port and the host are remembered from two separate
    // sessions.
    dlg = openConnect();
    click(dlg, "rbTcp");
    dlg->findChild<QLineEdit*>("edtHostIP")->setText("127.0.0.1:1");
    click(dlg, "btnConnect");
    settle();
    ASSERT_EQ(form->statusPanelText(2), "127.0.0.1:1");

    // Next time (and in the next run: the settings file holds them) both come first.
    dlg = openConnect();
    EXPECT_EQ(dlg->findChild<QLineEdit*>("edtHostIP")->text(), "127.0.0.1:1");
    click(dlg, "rbSerial");
    auto* ports = dlg->findChild<QComboBox*>("PortSelect");
    ASSERT_GT(ports->count(), 0);
    // The last connect was over TCP, so storing a host must not push out the remembered port.
    EXPECT_EQ(ports->itemText(0), pty.path);
    mvr::test::saveScreenshot(dlg, "connect_dialog_remembered");
    // A second settings object on the same file sees what was written to disk, not what the first
    // one holds in memory.
    mvr::platform::Settings again(mvr::platform::Program::MainTool, "MVR-2700",
                                  settings->fileName());
    EXPECT_EQ(again.text(mvr::platform::SettingKey::SerialPort), pty.path);
    EXPECT_EQ(again.tcpHostText(), "127.0.0.1:1");
}
