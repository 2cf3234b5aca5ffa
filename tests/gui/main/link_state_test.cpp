// What the main window says while a link is being made, has failed or is
// lost: the status bar, the picture over the tab area and the note behind it
// never point at a command that is disabled.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>

#include "gui/main/loading_picture.h"
#include "tests/gui/main/main_fixture.h"
#include "tests/support/loopback.h"
#include "tests/support_qt/sim_process.h"

using mvr::app::MenuItem;

namespace {

constexpr int kWaitMs = 15000;

// A loopback port that takes no more connections: its accept queue is full,
// so the kernel drops further SYNs and a connect neither succeeds nor fails.
class SilentPort {
public:
    SilentPort() {
        listener_ = mvr::test::listenOnLoopback(0, port_);
        if (listener_ < 0) return;
        sockaddr_in a = mvr::test::loopbackAddress(port_);
        for (int& f : fillers_) {
            f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        QTest::qWait(200);  // the fillers' handshakes settle
    }
    ~SilentPort() {
        for (int f : fillers_)
            if (f >= 0) ::close(f);
        if (listener_ >= 0) ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    quint16 port_ = 0;
};

class LinkStateTest : public mvr::test::MainWindowTest {
protected:
    QLabel* panel(int i) {
        return child<QLabel>(qPrintable(QStringLiteral("ComSettingPanel%1").arg(i)));
    }
    QString picture() { return child<mvr::gui::LoadingPicture>("Image4")->shownText(); }
    bool logIn() {
        const bool in = login("super", "580736214");
        settle();
        // The once-only notice about the default password covers the panels
        // for its time; the engineer sees them again after it.
        form->statusBar()->clearMessage();
        return in;
    }

    void connectTcp(quint16 port) {
        form->triggerMenu(MenuItem::mConnect);
        auto* dlg = form->findChild<QDialog*>("frmComPort");
        ASSERT_NE(dlg, nullptr);
        QTest::mouseClick(dlg->findChild<QAbstractButton*>("rbTcp"), Qt::LeftButton);
        dlg->findChild<QLineEdit*>("edtHostIP")->setText("127.0.0.1:" + QString::number(port));
        QTest::mouseClick(dlg->findChild<QAbstractButton*>("btnConnect"), Qt::LeftButton);
        settle();
    }
    // Panel 3 as shown and in full (its tooltip), and the picture's line.
    bool shows(const QString& start) {
        return QTest::qWaitFor(
            [&] {
                return panel(3)->isVisible() && panel(3)->toolTip().startsWith(start) &&
                       panel(3)->text().startsWith(start.left(12)) && picture().startsWith(start);
            },
            kWaitMs);
    }
    // What was shown instead, for a failure's message.
    std::string shown() {
        return "panel 3 " + std::string(panel(3)->isVisible() ? "shown" : "hidden") + ": '" +
               panel(3)->text().toStdString() + "' / '" + panel(3)->toolTip().toStdString() +
               "'; picture: '" + picture().toStdString() + "'";
    }
};

}  // namespace

TEST_F(LinkStateTest, TheHintFollowsTheLogin) {
    EXPECT_EQ(picture(), "Log in, then  접속  >  연결하기");
    ASSERT_TRUE(logIn());
    EXPECT_EQ(picture(), "접속  >  연결하기");
}

TEST_F(LinkStateTest, AConnectThatNeverAnswersCountsItsSecondsThenSaysItFailed) {
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    const QString address = "127.0.0.1:" + QString::number(silent.port());
    ASSERT_TRUE(logIn());
    connectTcp(silent.port());
    const QString connecting = "Connecting to " + address + "… (";
    ASSERT_TRUE(shows(connecting)) << shown();
    // The seconds of the attempt, as shown; -1 once it shows something else.
    const auto seconds = [&]() -> int {
        static const QRegularExpression kCount("… \\((\\d+) s\\)$");
        const QString tip = panel(3)->toolTip();
        const auto m = kCount.match(tip);
        return tip.startsWith(connecting) && m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int first = seconds();
    ASSERT_GE(first, 0) << shown();
    EXPECT_LE(first, 2) << shown();  // the attempt gives up after 3 s
    mvr::test::saveScreenshot(form.get(), "main_window_connecting");
    // It counts on while the attempt lasts.  A machine so slow that the window
    // missed the rest of the attempt may go straight to the failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seconds() != first; }, kWaitMs)) << shown();
    if (seconds() >= 0) {
        EXPECT_GT(seconds(), first) << shown();
    }
    ASSERT_TRUE(shows("Cannot connect to " + address + ": no answer")) << shown();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->shownMessages().contains("Please, Check PC Lan Port Connection!"); },
        kWaitMs));
    // It keeps trying and says so.
    ASSERT_TRUE(shows("Cannot connect to " + address + ": no answer. Trying again… (")) << shown();
    mvr::test::saveScreenshot(form.get(), "main_window_connect_failed");
}

TEST_F(LinkStateTest, ARefusedConnectAfterADisconnectNeverPointsAtADisabledCommand) {
    const quint16 closed = mvr::test::freeTcpPort();
    const QString address = "127.0.0.1:" + QString::number(closed);
    ASSERT_TRUE(logIn());
    connectTcp(closed);
    ASSERT_TRUE(shows("Cannot connect to " + address + ": Connection refused")) << shown();
    // Not the stage text of a link that answers.
    EXPECT_NE(picture(), "Reading controller information ...");

    form->triggerMenu(MenuItem::mDisconnect);
    auto* out = form->findChild<QDialog*>("OutMessage");
    ASSERT_NE(out, nullptr);
    QTest::mouseClick(out->findChild<QAbstractButton*>("btnYes"), Qt::LeftButton);
    settle();
    auto* note = child<QLabel>("lblNoLink");
    ASSERT_TRUE(form->menus()[MenuItem::mConnect]);
    EXPECT_EQ(note->text(), "Not connected.\n\n접속  >  연결하기  to read the controller again.");
    EXPECT_TRUE(panel(3)->toolTip().isEmpty());

    // Connecting again: 연결하기 is disabled, so the note says what the link does.
    connectTcp(closed);
    ASSERT_FALSE(form->menus()[MenuItem::mConnect]);
    ASSERT_TRUE(shows("Cannot connect to " + address + ": Connection refused")) << shown();
    EXPECT_TRUE(note->text().startsWith("Cannot connect to " + address))
        << note->text().toStdString();
}
