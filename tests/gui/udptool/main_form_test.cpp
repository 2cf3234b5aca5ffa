// TMain_Form of the UDP tool: login, link, status page, traces, stale values.
#include "gui/udptool/main_form.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUdpSocket>

#include "core/udp/status.h"
#include "gui/common/colours.h"
#include "gui/udptool/status_page.h"
#include "tests/core/udp/udp_fixtures.h"
#include "tests/gui/udptool/udp_fixture.h"

using mvr::test::FakeController;
using mvr::test::UdpToolTest;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

QStringList boxTexts(QWidget* parent, const char* name) {
    QStringList out;
    for (auto* b : parent->findChildren<QMessageBox*>(name)) out << b->text();
    return out;
}

}  // namespace

TEST_F(UdpToolTest, LoginUnlocksTheWindow) {
    makeForm(9);
    EXPECT_EQ(form->windowTitle(), "MVR-2700_UDP V0.6 (2025-08-07)");
    EXPECT_TRUE(child("Log_In")->isVisible());
    EXPECT_TRUE(child("Exit")->isVisible());
    for (const char* hidden : {"btnConnect", "CBoxLAdressen", "IP_Read", "edtHostIP", "btnIPSet",
                               "PageControl1", "Memo2"})
        EXPECT_FALSE(child(hidden)->isVisible()) << hidden;

    // The button closes the dialog after a failed check; Enter keeps it open.
    form->openLogin();
    auto* dialog = form->findChild<mvr::gui::TfrmRecControl*>();
    child<QLineEdit>("ID_Input", dialog)->setText("admin");
    child<QLineEdit>("PW_Input", dialog)->setText("wrong");
    mvr::test::saveScreenshot(dialog, "udp_login");
    dialog->loginEnter();
    ASSERT_TRUE(mvr::test::waitForLoginChecks());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(boxTexts(form.get(), "msgLogin"), QStringList({" Please try again "}));
    child<QLineEdit>("PW_Input", dialog)->setText("3947");
    child<QLineEdit>("ID_Input", dialog)->setText("Admin");
    QPointer<QWidget> closing(dialog);
    dialog->loginButton();
    ASSERT_TRUE(mvr::test::waitForLoginChecks());
    // The box over the window outlives the dialog (and the one over it).
    EXPECT_TRUE(!closing || !closing->isVisible());
    EXPECT_FALSE(form->isUnlocked());
    EXPECT_EQ(boxTexts(form.get(), "msgLogin"), QStringList({" Please try again "}));
    EXPECT_EQ(closing, nullptr);

    login();
    EXPECT_TRUE(form->isUnlocked());
    EXPECT_FALSE(child("Log_In")->isVisible());
    for (const char* shown : {"CBoxLAdressen", "IP_Read", "edtHostIP", "Label_PC_IP", "pnlConnect",
                              "btnIPSet", "btnAlarmLog", "PageControl1", "Memo2", "memo1"})
        EXPECT_TRUE(child(shown)->isVisible()) << shown;
    EXPECT_FALSE(child("btnConnect")->isVisible());
    EXPECT_FALSE(child("btnIPSet")->isEnabled());
    form->readPcAddresses();
    EXPECT_TRUE(child("btnConnect")->isVisible());
    EXPECT_FALSE(form->PcAddress().isEmpty());
}

// The page and the traces come in at the login below the top row, which keeps
// its place: before, the row is alone at the top of the window, as high as it
// needs to be.
TEST_F(UdpToolTest, AtTheLoginThePageAndTracesComeInBelowTheTopRow) {
    makeForm(9);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* split = child<QSplitter>("splMain");
    ASSERT_NE(split, nullptr);
    EXPECT_FALSE(split->isVisible());
    auto* top = child("pnlTop");
    const QRect topBefore = top->geometry();
    EXPECT_EQ(topBefore.height(), top->sizeHint().height());
    EXPECT_LT(topBefore.top(), 12);
    const QPoint exitBefore = child("Exit")->mapTo(form.get(), QPoint());
    EXPECT_EQ(child("Log_In")->mapTo(form.get(), QPoint()).y(), exitBefore.y());

    login();
    ASSERT_TRUE(form->isUnlocked());
    QCoreApplication::processEvents();
    EXPECT_EQ(top->geometry().top(), topBefore.top());
    EXPECT_EQ(child("Exit")->mapTo(form.get(), QPoint()).x(), exitBefore.x());
    ASSERT_TRUE(split->isVisible());
    EXPECT_GE(split->geometry().top(), top->geometry().bottom());
    const int traces = child("pnlTrace")->height();
    EXPECT_GE(traces, 90);
    EXPECT_LE(traces, 150);
    EXPECT_GT(child("PageControl1")->height(), traces);
    mvr::test::saveScreenshot(form.get(), "udp_after_login");
}

// Closed while the password is checked: the window's own account store waits
// for the check, which reports to nobody.
TEST_F(UdpToolTest, ClosingTheWindowDuringALoginCheckIsSafe) {
    makeForm(9);
    form->openLogin();
    auto* dialog = form->findChild<mvr::gui::TfrmRecControl*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    child<QLineEdit>("ID_Input", dialog)->setText("admin");
    child<QLineEdit>("PW_Input", dialog)->setText("3947");
    QTest::keyClick(child<QLineEdit>("PW_Input", dialog), Qt::Key_Return);
    EXPECT_TRUE(dialog->checking());
    EXPECT_FALSE(child<QPushButton>("btnLogin", dialog)->isEnabled());
    EXPECT_TRUE(child<QWidget>("lblPreparing", dialog)->isVisible());
    EXPECT_FALSE(form->isUnlocked());
    form.reset();
    QTest::qWait(150);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST_F(UdpToolTest, TheStatusPageComesAfterThePaintWhenItsSizeIsNotedFromTheLastStart) {
    QTemporaryDir home;
    mvr::platform::Settings s(mvr::platform::Program::UdpTool, "MVR-2700_UDP",
                              home.filePath("udp.ini"));
    mvr::platform::UdpToolSettings own(s);
    const QString note = home.filePath("udp.ini.layout");
    QSize firstSize;
    {
        // A first start lays the page out before it sizes the window, and notes its size.
        mvr::gui::udptool::TMain_Form first(own);
        EXPECT_TRUE(first.statusPageBuilt());
        firstSize = first.size();
        EXPECT_TRUE(QFile::exists(note));
    }
    // The next start: the same window size, the page only once the window is painted.
    mvr::gui::udptool::TMain_Form next(own);
    EXPECT_FALSE(next.statusPageBuilt());
    EXPECT_EQ(next.findChild<QWidget*>("tsStatus"), nullptr);
    EXPECT_EQ(next.size(), firstSize);
    next.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.statusPageBuilt(); }));
    EXPECT_NE(next.findChild<QScrollArea*>("sbStatus")->widget()->findChild<QLineEdit*>("edtACV"),
              nullptr);

    // A note that no longer fits (another font, toolkit or screen) is laid out again.
    QFile f(note);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("another toolkit|font\n900 400\n");
    f.close();
    mvr::gui::udptool::TMain_Form changed(own);
    EXPECT_TRUE(changed.statusPageBuilt());
    EXPECT_EQ(changed.size(), firstSize);
    // Asked for before it was built, the page is there at once.
    mvr::gui::udptool::TMain_Form asked(own);
    EXPECT_FALSE(asked.statusPageBuilt());
    EXPECT_NE(asked.statusPage()->findChild<QLineEdit*>("edtACV"), nullptr);
}

TEST_F(UdpToolTest, ConnectedStatusPageFollowsTheControllerAndDisconnectResets) {
    FakeController controller;
    makeForm(controller.port());
    connectLoopback();
    EXPECT_EQ(child<QLabel>("Label_PC_IP")->text(),
              QString("PC IP : 127.0.0.1   UDP Port : %1").arg(localPort));
    EXPECT_TRUE(child("btnIPSet")->isEnabled());
    EXPECT_FALSE(child("edtHostIP")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(!field("edtACV").isEmpty(), kWaitMs);
    const auto expected = mvr::udp::DecodeStatus(controller.model.statusReply());
    ASSERT_TRUE(expected);
    EXPECT_EQ(field("edtMAC"), QString::fromStdString(expected->text("edtMAC")));
    EXPECT_EQ(field("edtIP"), QString::fromStdString(expected->text("edtIP")));
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel0")->text().left(5), " Link");
    EXPECT_TRUE(
        child<QPlainTextEdit>("Memo2")->toPlainText().startsWith("<0> CCCCAAAA0042125300000000"));
    EXPECT_TRUE(child<QPlainTextEdit>("memo1")->toPlainText().startsWith("<0> CCCCAAAA00421225"));
    for (const char* memo : {"Memo2", "memo1"}) {
        const QFont f = child<QPlainTextEdit>(memo)->font();
        EXPECT_EQ(f.family(), mvr::gui::udptool::traceFont().family()) << memo;
        EXPECT_EQ(f.styleStrategy(), mvr::gui::udptool::traceFont().styleStrategy()) << memo;
        auto* m = child<QPlainTextEdit>(memo);
        for (QScrollBar* bar : {m->verticalScrollBar(), m->horizontalScrollBar()})
            EXPECT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent)) << memo;
    }

    // The page follows the plant: the controller's clock moves on.
    const QString time = field("edtTime");
    controller.model.advance(3000);
    QTRY_VERIFY_WITH_TIMEOUT(field("edtTime") != time, kWaitMs);
    // As on a 1366 x 768 laptop: the whole page with no scroll bar, traces below.
    auto* scroll = child<QScrollArea>("sbStatus");
    ASSERT_NE(scroll, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!scroll->verticalScrollBar()->isVisible(), kWaitMs);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_GE(child("pnlTrace")->height(), 90);
    mvr::test::saveScreenshot(form.get(), "udp_main_connected");
    // The instruments ride along: the trend has samples, the monitor opens on its button.
    auto* trend = form->findChild<QWidget*>("TrendTab");
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(child("btnMonitor")->isEnabled());
    qobject_cast<QPushButton*>(child("btnMonitor"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QWidget*>("TfrmTrafficMonitor") != nullptr, kWaitMs);

    // Another PC address while connected waits for the next connect: replies keep coming.
    auto* addresses = child<QComboBox>("CBoxLAdressen");
    addresses->addItem("192.0.2.77");
    form->choosePcAddress(addresses->count() - 1);
    EXPECT_EQ(form->PcAddress(), "192.0.2.77");
    const int replies = child<QPlainTextEdit>("memo1")->blockCount();
    QTRY_VERIFY_WITH_TIMEOUT(child<QPlainTextEdit>("memo1")->blockCount() > replies + 1, kWaitMs);

    form->toggleConnect();
    EXPECT_EQ(child<QPushButton>("btnConnect")->text(), u("통신연결"));
    EXPECT_EQ(child<QLabel>("Label_PC_IP")->text(),
              QString("PC IP :    UDP Port : %1").arg(localPort));
    EXPECT_TRUE(child<QPlainTextEdit>("Memo2")->toPlainText().isEmpty());
    EXPECT_FALSE(child("btnIPSet")->isEnabled());
    EXPECT_FALSE(field("edtACV").isEmpty());  // the page keeps the last values

    // Again without choosing an address: bound to all local addresses.
    const int before = controller.received;
    form->toggleConnect();
    EXPECT_EQ(child<QPushButton>("btnConnect")->text(), u("통신해제"));
    QTRY_VERIFY_WITH_TIMEOUT(controller.received > before, kWaitMs);
}

TEST_F(UdpToolTest, BindingFailureKeepsTheButtonReadyToTryAgain) {
    makeForm(9);
    login();
    form->readPcAddresses();
    auto* box = child<QComboBox>("CBoxLAdressen");
    box->addItem("192.0.2.77");  // not an address of this PC
    form->choosePcAddress(box->count() - 1);
    form->toggleConnect();
    EXPECT_EQ(child<QPushButton>("btnConnect")->text(), u("통신연결"));
    EXPECT_EQ(form->informationShown(), QStringList{"Please, Check PC Lan Port Connection!"});
    EXPECT_FALSE(child("btnIPSet")->isEnabled());
    EXPECT_TRUE(child("edtHostIP")->isEnabled());
}

TEST_F(UdpToolTest, DatagramsFromAnotherSourceAreNotTraced) {
    FakeController controller;
    controller.silent = true;
    makeForm(controller.port());
    connectLoopback();
    FakeController stranger;  // same address, other port
    auto datagram = [](std::uint16_t acVolts) {
        const auto d = mvr::udp::test::StatusReplyBytes({.w = {{6, acVolts}}});
        return QByteArray(reinterpret_cast<const char*>(d.data()), int(d.size()));
    };
    // Both are queued at once, the stranger's first: once the controller's is on
    // the page, the stranger's has been read and must have left no trace.
    stranger.send(datagram(231), localPort);
    controller.send(datagram(232), localPort);
    QTRY_COMPARE_WITH_TIMEOUT(field("edtACV"), QString("232 V"), kWaitMs);
    const QStringList lines = child<QPlainTextEdit>("memo1")->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("<0> CCCCAAAA00421225"));
}

TEST_F(UdpToolTest, SilenceGreysThePageUntilTheNextReply) {
    FakeController controller;
    makeForm(controller.port());
    connectLoopback();
    QTRY_VERIFY_WITH_TIMEOUT(!field("edtACV").isEmpty(), kWaitMs);
    auto* lamp = child("spACF_RY", form->statusPage());
    const QString freshLamp = lamp->styleSheet();
    controller.silent = true;
    form->engine().elapse(6000);
    EXPECT_TRUE(form->statusPage()->isStale());
    EXPECT_EQ(child<QLabel>("StatusBar1_Panel1")->text(), "No reply for 6 s");
    EXPECT_EQ(child<QLineEdit>("edtACV", form->statusPage())->palette().color(QPalette::Text),
              mvr::gui::colours::kStaleText);
    EXPECT_NE(lamp->styleSheet(), freshLamp);  // faded, but still its colour
    EXPECT_EQ(form->statusPage()->lampColour("spACF_RY"), mvr::gui::colours::kLime);
    mvr::test::saveScreenshot(form.get(), "udp_main_stale");
    controller.silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(!form->statusPage()->isStale(), kWaitMs);
    EXPECT_TRUE(child<QLabel>("StatusBar1_Panel1")->text().isEmpty());
    EXPECT_EQ(lamp->styleSheet(), freshLamp);
}

// Each request shows in Memo2 by the time its answer shows in memo1, in the
// order sent; unanswered requests show as well, and the window shows them.
TEST_F(UdpToolTest, EveryRequestIsTracedAnsweredOrNot) {
    FakeController controller;
    controller.silent = true;
    makeForm(controller.port());
    connectLoopback();
    auto* sent = child<QPlainTextEdit>("Memo2");
    auto* received = child<QPlainTextEdit>("memo1");
    QTRY_VERIFY_WITH_TIMEOUT(sent->toPlainText().contains("<1> CCCCAAAA"), kWaitMs);
    EXPECT_TRUE(received->toPlainText().isEmpty());
    EXPECT_TRUE(sent->isVisible());
    int behind = 0;
    QObject::connect(received->document(), &QTextDocument::blockCountChanged, received, [&] {
        if (sent->toPlainText().split('\n').size() < controller.received) ++behind;
    });
    controller.silent = false;
    QTRY_VERIFY_WITH_TIMEOUT(received->document()->blockCount() >= 3, kWaitMs);
    EXPECT_EQ(behind, 0);
    const QStringList lines = sent->toPlainText().split('\n');
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QString("<%1> CCCCAAAA").arg(i))) << lines[i].toStdString();
}

TEST_F(UdpToolTest, LampsShowEnableAndStatus) {
    makeForm(9);
    form->engine().onDatagram(mvr::udp::test::StatusReplyBytes(
        {.w = {{12, 0b001}, {17, 0b011}, {13, 0b1}, {18, 0}, {26, 0b100}}}));
    auto* page = form->statusPage();
    EXPECT_EQ(page->lampColour("spACH"), mvr::gui::colours::kRed);
    EXPECT_EQ(page->lampColour("spACL"), mvr::gui::colours::kLime);
    EXPECT_EQ(page->lampColour("spAC_NFB"), mvr::gui::colours::kSilver);
    EXPECT_EQ(page->lampColour("spDCH"), mvr::gui::colours::kSilver);
    EXPECT_EQ(page->lampColour("spBF_RY"), mvr::gui::colours::kRed);
    EXPECT_EQ(page->lampColour("spUF1"), mvr::gui::colours::kLime);
    EXPECT_EQ(page->fieldText("Lab_AcCnt"), u("0 시간 (0)초"));
}

TEST_F(UdpToolTest, RectifierAlarmFieldShowsEveryFlagWhole) {
    makeForm(9);
    login();
    // Unit 1 with every flag the decoder names, unit 2 with one.
    form->engine().onDatagram(
        mvr::udp::test::StatusReplyBytes({.w = {{27, 0b11}, {28, 0xF5}, {29, 0x04}}}));
    auto* ua1 = child<QLineEdit>("edtUA1", form->statusPage());
    ASSERT_NE(ua1, nullptr);
    ASSERT_TRUE(ua1->isVisible());
    EXPECT_EQ(ua1->text(), "AF UV OT FF OV Etc ");
    EXPECT_EQ(field("edtUA2"), "AF ");
    // The room the line edit draws its text in, as its style lays it out.
    QStyleOptionFrame frame;
    frame.initFrom(ua1);
    frame.rect = ua1->rect();
    frame.lineWidth = ua1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, ua1);
    const QMargins margins = ua1->textMargins();
    const int room =
        ua1->style()->subElementRect(QStyle::SE_LineEditContents, &frame, ua1).width() -
        margins.left() - margins.right() - 4;  // QLineEdit's own 2-pixel margins
    EXPECT_GE(room, ua1->fontMetrics().horizontalAdvance(ua1->text()));
    mvr::test::saveScreenshot(form.get(), "udp_rectifier_alarm_flags");
}

TEST_F(UdpToolTest, APortInUseIsNamedInTheBoxUnderTheFixedText) {
    makeForm(9);
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, localPort));
    login();
    form->readPcAddresses();
    auto* box = child<QComboBox>("CBoxLAdressen");
    form->choosePcAddress(box->findText("127.0.0.1"));
    form->toggleConnect();
    QMessageBox* shown = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "msgInformation" && w->isVisible())
                    shown = qobject_cast<QMessageBox*>(w);
            return shown != nullptr;
        },
        kWaitMs));
    EXPECT_EQ(shown->text(), "Please, Check PC Lan Port Connection!");
    EXPECT_TRUE(shown->informativeText().contains("already in use"))
        << shown->informativeText().toStdString();
    mvr::test::saveScreenshot(shown, "udp_port_in_use");
    delete shown;
}

TEST_F(UdpToolTest, TheEngineNotTheCaptionSaysWhetherTheLinkIsUp) {
    FakeController controller;
    makeForm(controller.port());
    connectLoopback();
    ASSERT_TRUE(form->engine().isConnected());
    auto* button = child<QPushButton>("btnConnect");
    button->setText("?");
    form->toggleConnect();
    EXPECT_FALSE(form->engine().isConnected());
    EXPECT_EQ(button->text(), u("통신연결"));
}
