/*
 * Drives a whole main window through menu items, clicks, keys and direct calls, and checks what
 * the user would then see: enabled commands, status panels, dialogs, message boxes, timers and
 * layout. Tests that need a moment before the pages exist build a second window on the fixture's
 * settings, since the fixture's own window already has them. The controller's side is a simulator
 * process, a reply frame handed to the engine, or a direct call that reports a decoded block or an
 * opened link. Dialogs are deleted late and passwords are checked on another thread, so many
 * checks come only after settle.
 */
#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <future>
#include <set>
#include <vector>

#include "core/link/frames.h"
#include "core/session/engine.h"
#include "gui/common/fonts.h"
#include "gui/common/password_notice.h"
#include "gui/views/information_page.h"
#include "tests/gui/main/main_fixture.h"
#include "tests/support_qt/sim_process.h"

using mvr::app::MenuItem;
using mvr::test::MainWindowTest;

namespace {
// Gives object names rather than captions, in a set, so one comparison catches a command wrongly
// enabled as well as one wrongly disabled. An item without an action is left out.
std::set<std::string> enabledMenuNames(mvr::gui::TMain_Form& form) {
    std::set<std::string> out;
    for (std::size_t i = 0; i < mvr::app::kMenuItemCount; ++i) {
        auto item = static_cast<MenuItem>(i);
        QAction* a = form.menuAction(item);
        if (a && a->isEnabled()) out.insert(a->objectName().toStdString());
    }
    return out;
}
}  // namespace

TEST_F(MainWindowTest, FrameAtStart) {
    EXPECT_EQ(form->windowTitle(), "MVR-2700 V2.4 (2025-08-07)");
    EXPECT_EQ(form->width(), 876);
    // The menu bar is taken off because its height follows the style and font, while the 610 below
    // it is fixed.
    EXPECT_EQ(form->height() - form->menuBar()->height(), 610);
    auto* bar = form->findChild<QStatusBar*>("ComSetting");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Only the first three panels have a set width; the fourth takes what is left of the bar.
    for (int i = 0; i < 3; ++i) {
        const int widths[] = {280, 120, 120};
        EXPECT_EQ(child<QLabel>(qPrintable(QString("ComSettingPanel%1").arg(i)))->width(),
                  widths[i]);
    }
    auto* tabs = child<QTabWidget>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->isVisible());
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Information");
    EXPECT_EQ(tabs->tabText(1), "ACL ");
    EXPECT_EQ(tabs->tabText(2), "Log");
    EXPECT_EQ(tabs->tabText(3), "Trend");  // the instruments' own, after the controller's
    EXPECT_FALSE(child<QWidget>("Gauge")->isVisible());
    EXPECT_TRUE(child<QWidget>("Image4")->isVisible());

    // Timers of 100 ms or less are precise; the poll timer waits for "접속 ".
    for (const char* name : {"Timer1", "Timer7"}) {
        ASSERT_NE(timer(name), nullptr) << name;
        EXPECT_EQ(timer(name)->timerType(), Qt::PreciseTimer) << name;
    }
    EXPECT_FALSE(timer("Timer1")->isActive());
    EXPECT_EQ(timer("Timer1")->interval(), 300);
    EXPECT_TRUE(timer("Timer7")->isActive());
    EXPECT_EQ(timer("Timer7")->interval(), 100);
    for (const char* name : {"Timer3", "Timer4", "Timer6"}) EXPECT_NE(timer(name), nullptr) << name;
    mvr::test::saveScreenshot(form.get(), "main_window_start");
}

// Timer4 and Timer7 keep their 100 ms and fall due together: each tick of
// one comes in the same turn of the event loop as a tick of the other.
TEST_F(MainWindowTest, TheFlowAndTcpTimersTickInTheSameTurns) {
    // Both timers note the turn they fire in. If they fire together in turn 5, both lists get a 5;
    // if the loop waits between them, one gets 5 and the other 6, and the lists differ.
    QTimer* flow = timer("Timer4");
    QTimer* collect = timer("Timer7");
    ASSERT_TRUE(flow && collect);
    for (QTimer* t : {flow, collect}) {
        EXPECT_TRUE(t->isActive()) << t->objectName().toStdString();
        EXPECT_EQ(t->interval(), 100) << t->objectName().toStdString();
        EXPECT_EQ(t->timerType(), Qt::PreciseTimer) << t->objectName().toStdString();
    }
    QEventLoop loop;
    int turn = 0;  // the loop's turns, counted where it may block
    // The count goes up just before the loop may sleep, so ticks handled without a wait between
    // them share a number. The local loop is the context object, so the connections end with it
    // and the lambdas are not called after the test.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, [&] { ++turn; });
    std::vector<int> flowTurns;
    std::vector<int> collectTurns;
    QObject::connect(flow, &QTimer::timeout, &loop, [&] {
        flowTurns.push_back(turn);
        // quit only marks the loop to end. A timer due in the same pass still fires, so the other
        // list can get its eighth entry too.
        if (flowTurns.size() == 8) loop.quit();
    });
    QObject::connect(collect, &QTimer::timeout, &loop, [&] { collectTurns.push_back(turn); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never waits for ever
    loop.exec();
    // Eight ticks take about 0.8 s, well inside the 10 s limit. Fewer than eight means that the
    // limit ended the loop, and the comparisons below would say little.
    ASSERT_EQ(flowTurns.size(), 8u);
    EXPECT_EQ(collectTurns, flowTurns);
    // The set drops duplicates, so equal sizes mean that no turn held two ticks, as a late timer
    // catching up would cause.
    EXPECT_EQ(std::set<int>(flowTurns.begin(), flowTurns.end()).size(), flowTurns.size());
}

// Polling over TCP, the poll timer's 300 ms ticks come in turns of the 100 ms
// timers: the engine's (re)starts of Timer1 restart Timer4 and Timer7 beside it,
// and those two keep ticking together.
TEST_F(MainWindowTest, ThePollTimerTicksInTurnsOfTheTenthTimers) {
    mvr::test::SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    QTimer* poll = timer("Timer1");
    QTimer* flow = timer("Timer4");
    QTimer* collect = timer("Timer7");
    ASSERT_TRUE(poll && flow && collect);
    // Connects through the session, without login or dialog, because only the timers matter here.
    form->session().connectTcp("127.0.0.1", sim.tcpPort());
    // From the connect's short interval to the polling one, a restart of Timer1.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return poll->isActive() && poll->interval() == 300; }, 10000));
    QEventLoop loop;
    int turn = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, [&] { ++turn; });
    // A set here, as only the distinct turns count: the loop ends at the sixth, after about 1.8 s
    // at 300 ms a tick.
    std::set<int> pollTurns;
    std::vector<int> flowTurns;
    std::vector<int> collectTurns;
    QObject::connect(poll, &QTimer::timeout, &loop, [&] {
        pollTurns.insert(turn);
        if (pollTurns.size() == 6) loop.quit();
    });
    QObject::connect(flow, &QTimer::timeout, &loop, [&] { flowTurns.push_back(turn); });
    QObject::connect(collect, &QTimer::timeout, &loop, [&] { collectTurns.push_back(turn); });
    int restarts = 0;  // its own ticks never restart Timer1
    QObject::connect(&form->session(), &mvr::platform::SessionHost::timer1Restarted, &loop,
                     [&] { ++restarts; });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // never waits for ever
    loop.exec();
    ASSERT_EQ(pollTurns.size(), 6u);
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(poll->interval(), 300);
    for (QTimer* t : {flow, collect}) EXPECT_EQ(t->interval(), 100);
    // A set of the same turns serves two checks: its size shows whether a turn repeats, and the
    // poll turns are looked up in it.
    const std::set<int> flowSet(flowTurns.begin(), flowTurns.end());
    EXPECT_EQ(flowSet.size(), flowTurns.size());  // one tick a turn: the rate is kept
    EXPECT_EQ(collectTurns, flowTurns);
    // Asks for inclusion, not equality, because the 100 ms timers tick three times for each poll
    // tick. With ticks in turns 1 to 9, the poll timer may own 3, 6 and 9.
    for (int t : pollTurns) EXPECT_TRUE(flowSet.count(t)) << "poll tick alone in turn " << t;
}

TEST_F(MainWindowTest, ThePagesAreBuiltOnceTheWindowIsPainted) {
    // A second window, before and after it is first on screen.
    mvr::gui::TMain_Form late(*settings, *accounts);
    // Looked up on late itself, since the fixture's child helper searches the fixture's window.
    auto* tabs = late.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    // The four tabs exist from the constructor on, but they are empty until the pages are built,
    // so a search for page content finds nothing yet.
    EXPECT_EQ(late.findChild<QWidget*>("MainPanel"), nullptr);
    EXPECT_FALSE(late.pagesBuilt());
    late.setStale(true);  // no reply yet: the page built later starts stale too
    late.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.pagesBuilt(); }));
    // Each page in its own tab, the way the first status block finds them.
    const struct {
        int tab;
        const char* page;
    } pages[] = {
        {0, "MainPanel"}, {0, "Timer4"}, {1, "AclPage"}, {2, "TabSheetLog"}, {3, "TrendTab"}};
    // Searching below each tab's own widget shows that the page is in the right tab, not merely
    // somewhere in the window. Tab 0 is listed twice because it must hold both the panel and the
    // flow timer.
    for (const auto& p : pages) {
        EXPECT_NE(tabs->widget(p.tab)->findChild<QObject*>(p.page), nullptr) << p.page;
    }
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(late.findChild<QWidget*>("Image4")->isVisible());
    EXPECT_TRUE(late.findChild<mvr::gui::InformationPage*>()->stale());
}

TEST_F(MainWindowTest, AStatusBlockBeforeThePagesBuildsThemAndShowsThem) {
    mvr::gui::TMain_Form early(*settings, *accounts);
    // No event loop runs between this call and the checks, so the pages must be built inside the
    // call and cannot wait for a first paint.
    early.statusBlockDecoded();
    ASSERT_TRUE(early.pagesBuilt());
    auto* tabs = early.findChild<QTabWidget*>("PageControl1");
    // The window is never shown, so isVisible would be false for everything in it. isVisibleTo
    // asks whether the widget would show if the window did.
    EXPECT_TRUE(tabs->isVisibleTo(&early));
    EXPECT_TRUE(early.findChild<QWidget*>("MainPanel")->isVisibleTo(&early));
    EXPECT_FALSE(early.findChild<QWidget*>("Image4")->isVisibleTo(&early));
}

TEST_F(MainWindowTest, OnAFirstStartTheLoginButtonWaitsForTheAccounts) {
    // A first start whose hashes are held back until the test lets them come.
    QSettings first(dir.filePath("first.ini"), QSettings::IniFormat);
    std::promise<void> gate;
    // A shared future can be waited on more than once, so the hash of every default account can
    // stop at the same gate.
    std::shared_future<void> open = gate.get_future().share();
    // Declared before the window, so the store outlives the window that refers to it. The hash
    // function calls the real one after the gate, so the accounts made here accept the usual
    // passwords.
    mvr::platform::AccountStore fresh(first, mvr::platform::mainToolAccounts(), 1000,
                                      mvr::platform::AccountStore::Defaults::InBackground,
                                      [open](const QString& password, int iterations) {
                                          open.wait();
                                          return mvr::platform::hashPassword(password, iterations);
                                      });
    mvr::gui::TMain_Form window(*settings, fresh);
    window.show();
    window.triggerMenu(MenuItem::mLogin);
    auto* dlg = window.findChild<QWidget*>("frmRecControl");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    auto* note = dlg->findChild<QLabel*>("lblPreparing");
    auto* button = dlg->findChild<QPushButton*>("btnLogin");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Preparing accounts…");
    EXPECT_FALSE(button->isEnabled());
    mvr::test::saveScreenshot(dlg, "login_waiting_for_accounts");
    // Typed ahead, Enter waits too: no refusal, the dialog stays as typed.
    dlg->findChild<QLineEdit*>("ID_Input")->setText("admin");
    auto* pw = dlg->findChild<QLineEdit*>("PW_Input");
    pw->setText("3947");
    QTest::keyClick(pw, Qt::Key_Return);
    // The same pointer as before shows that the dialog was kept, not closed and opened anew.
    EXPECT_EQ(window.findChild<QWidget*>("frmRecControl"), dlg);
    EXPECT_TRUE(window.shownMessages().isEmpty());
    EXPECT_FALSE(window.menus()[MenuItem::mConnect]);

    // Lets the held hashes run. They finish in the background, so the button becomes enabled some
    // time later and the test has to wait for it.
    gate.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }));
    EXPECT_FALSE(note->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(mvr::test::waitForLoginChecks());
    EXPECT_TRUE(window.menus()[MenuItem::mConnect]);
    EXPECT_EQ(window.statusPanelText(1), "  Admin User Mode");
}

TEST_F(MainWindowTest, OnlyExitLoginAndHomePageAtStart) {
    EXPECT_EQ(enabledMenuNames(*form), (std::set<std::string>{"mExit", "mLogin", "Orvento1"}));
    // A disabled command does nothing even when called.
    form->triggerMenu(MenuItem::mConnect);
    EXPECT_EQ(form->findChild<QWidget*>("frmComPort"), nullptr);
    // The menu bar's captions and separators.
    QStringList captions;
    // Builds one line of the whole menu bar: a menu title stands in brackets, its items follow,
    // and a bar marks a separator.
    for (QAction* top : form->menuBar()->actions()) {
        captions << "[" + top->text() + "]";
        // Qt hides a separator at the start of a menu when separators may collapse. The first menu
        // begins with one, so collapsing has to be off for it to show.
        EXPECT_FALSE(top->menu()->separatorsCollapsible()) << top->text().toStdString();
        for (QAction* a : top->menu()->actions()) captions << (a->isSeparator() ? "|" : a->text());
    }
    EXPECT_EQ(
        captions.join(";").toStdString(),
        "[나가기 ];|;종료 ;[접속 ];연결하기 ;연결끊기 ;|;로그인 ;로그아웃 ;[조회/설정 ];알람 설정 ;"
        "운용/알람 설정 ;정류유니트 관리 ;제어유니트 관리 ;|;계측값 설정 ;날짜/시간 설정 ;"
        "IP 설정 ;ACL 설정;|;제어보드 리셋 ;공장 초기화 ;경보 시험 ;[이력 ];알람 이력 ;"
        "데이터 이력 ;이벤트 이력 ;이력 초기화 ;[홈페이지 ];Orvento ;"
        "[Tools];Traffic monitor...;Configuration backup...");
    // Asked of the menu's own action, because enabledMenuNames reports on single items and says
    // nothing about the menu that holds them.
    EXPECT_FALSE(form->findChild<QMenu*>("mTools")->menuAction()->isEnabled());
}

TEST_F(MainWindowTest, EachAccountLogsInWithItsLevelText) {
    struct Case {
        const char* name;
        const char* password;
        const char* text;
        mvr::app::UserLevel level;
    } cases[] = {
        {"super", "580736214", "  Super User Mode", mvr::app::UserLevel::Super},
        {"admin", "3947", "  Admin User Mode", mvr::app::UserLevel::Admin},
        {"user", "8047", "  User Mode", mvr::app::UserLevel::User},
    };
    for (const auto& c : cases) {
        // A new window for each account starts logged out, so no level text or enabled command is
        // carried over from the account before.
        form = std::make_unique<mvr::gui::TMain_Form>(*settings, *accounts);
        ASSERT_TRUE(login(c.name, c.password)) << c.name;
        settle();
        EXPECT_EQ(form->findChild<QWidget*>("frmRecControl"), nullptr) << c.name;
        EXPECT_EQ(form->statusPanelText(1), c.text);
        EXPECT_EQ(form->userLevel(), c.level);
        // The level must reach the engine as well as the window, and the engine holds it as a
        // plain number.
        EXPECT_EQ(form->engine().userLevel(), static_cast<int>(c.level));
        // Login changes two things against the start: connect becomes enabled, and logout takes
        // the place of login.
        EXPECT_EQ(enabledMenuNames(*form),
                  (std::set<std::string>{"mExit", "mConnect", "mLogout", "Orvento1"}));
        EXPECT_TRUE(form->shownMessages().isEmpty());
    }
}

TEST_F(MainWindowTest, WrongPasswordByButtonClosesTheDialog) {
    // The password belongs to the user account, so it is a real one that must still fail for this
    // name.
    EXPECT_FALSE(login("admin", "8047"));
    settle();
    EXPECT_EQ(form->findChild<QWidget*>("frmRecControl"), nullptr);
    EXPECT_EQ(form->shownMessages(), QStringList{" Please try again "});
    EXPECT_EQ(enabledMenuNames(*form), (std::set<std::string>{"mExit", "mLogin", "Orvento1"}));
}

TEST_F(MainWindowTest, WrongPasswordByEnterKeepsTheDialogAsTyped) {
    QWidget* dlg = openLogin("user", "3947");
    ASSERT_NE(dlg, nullptr);
    auto* pw = dlg->findChild<QLineEdit*>("PW_Input");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    QTest::keyClick(pw, Qt::Key_Return);
    settle();
    // Enter and the button differ on a refusal: the button closes the dialog, while Enter leaves
    // the very same one open with both fields as typed.
    ASSERT_EQ(form->findChild<QWidget*>("frmRecControl"), dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->findChild<QLineEdit*>("ID_Input")->text(), "user");
    EXPECT_EQ(pw->text(), "3947");
    EXPECT_EQ(form->shownMessages(), QStringList{" Please try again "});

    // Corrected, Enter logs in and closes.
    pw->setText("8047");
    QTest::keyClick(pw, Qt::Key_Return);
    settle();
    EXPECT_EQ(form->findChild<QWidget*>("frmRecControl"), nullptr);
    EXPECT_EQ(form->statusPanelText(1), "  User Mode");
}

// The refusal is seen, not only recorded: by button (the dialog closes) and by
// Enter (the dialog stays) the box is a shown window with its text.
TEST_F(MainWindowTest, AWrongPasswordShowsTheBoxOnBothPaths) {
    // Each pass opens its own dialog and is refused once, so the two ways of sending the form are
    // held to the same box.
    for (bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "button");
        QWidget* dlg = openLogin("admin", "8047");
        ASSERT_NE(dlg, nullptr);
        if (byEnter) {
            QTest::keyClick(dlg->findChild<QLineEdit*>("PW_Input"), Qt::Key_Return);
        } else {
            QTest::mouseClick(dlg->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
        }
        settle();
        QMessageBox* shown = nullptr;
        // A message box is a window of its own, so it is looked for among the top-level widgets.
        // Visibility and text are both checked, as a hidden or different box would prove nothing.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->text() == " Please try again ") shown = box;
        }
        ASSERT_NE(shown, nullptr);
        // Compares two truths: by button the dialog is gone, false against false; by Enter it is
        // still there, true against true.
        EXPECT_EQ(form->findChild<QWidget*>("frmRecControl") != nullptr, byEnter);
        mvr::test::saveScreenshot(shown->window(),
                                  byEnter ? "login_refused_enter" : "login_refused_button");
        // The box and any dialog left open are closed and deleted here, so the second pass cannot
        // find those of the first.
        shown->close();
        if (QWidget* left = form->findChild<QWidget*>("frmRecControl")) left->close();
        settle();
    }
    EXPECT_EQ(enabledMenuNames(*form), (std::set<std::string>{"mExit", "mLogin", "Orvento1"}));
}

// The password is right for super, so only the name can cause the refusal. Names must match
// exactly, including blanks and capitals, and each attempt adds one message.
TEST_F(MainWindowTest, NameWithTrailingBlankIsRefused) {
    EXPECT_FALSE(login("super ", "580736214"));
    EXPECT_FALSE(login("Super", "580736214"));
    EXPECT_EQ(form->shownMessages().size(), 2);
}

TEST_F(MainWindowTest, LeavingTheLoginDialogChangesNothing) {
    // These details would be accepted, so it is leaving by the exit button, not a refusal, that
    // keeps the commands as they were.
    openLogin("super", "580736214");
    auto* dlg = form->findChild<QWidget*>("frmRecControl");
    QTest::mouseClick(dlg->findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    settle();
    EXPECT_EQ(form->findChild<QWidget*>("frmRecControl"), nullptr);
    EXPECT_EQ(enabledMenuNames(*form), (std::set<std::string>{"mExit", "mLogin", "Orvento1"}));
    EXPECT_TRUE(form->shownMessages().isEmpty());
}

// The password is checked on a thread of its own: the click returns at once
// with the shown dialog busy, and the login lands when the check reports.
TEST_F(MainWindowTest, TheLoginIsCheckedBehindTheShownDialog) {
    QWidget* dlg = openLogin("admin", "3947");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    auto* button = dlg->findChild<QPushButton*>("btnLogin");
    auto* note = dlg->findChild<QLabel*>("lblPreparing");
    auto* pw = dlg->findChild<QLineEdit*>("PW_Input");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Checking the password…");
    // Read-only, so what is being checked cannot be edited meanwhile, though the field still
    // receives the Enter sent below.
    EXPECT_TRUE(pw->isReadOnly());
    EXPECT_FALSE(form->menus()[MenuItem::mConnect]);
    mvr::test::saveScreenshot(dlg, "login_checking");
    // Enter and the button again start nothing more while it runs.
    QTest::keyClick(pw, Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    // One login has landed and no message was added, so the extra Enter and click neither started
    // a second check nor caused a refusal.
    EXPECT_EQ(form->findChild<QWidget*>("frmRecControl"), nullptr);
    EXPECT_EQ(form->statusPanelText(1), "  Admin User Mode");
    EXPECT_TRUE(form->shownMessages().isEmpty());
}

// Left, or the window closed, while a check runs: it changes nothing and
// nothing is shown when it reports.
TEST_F(MainWindowTest, ClosingDuringALoginCheckDropsIt) {
    QWidget* dlg = openLogin("admin", "3947");
    ASSERT_NE(dlg, nullptr);
    QTest::mouseClick(dlg->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
    // Follows the login click directly, so the dialog is left before its check has been waited
    // for.
    QTest::mouseClick(dlg->findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    settle();
    // Gives a late report some time to arrive, so the checks below would notice if it still logged
    // in or showed something.
    QTest::qWait(100);
    EXPECT_EQ(form->findChild<QWidget*>("frmRecControl"), nullptr);
    EXPECT_EQ(enabledMenuNames(*form), (std::set<std::string>{"mExit", "mLogin", "Orvento1"}));
    EXPECT_TRUE(form->shownMessages().isEmpty());

    // Uses a wrong password this time, because a refusal would put up a box, and that box is what
    // the visibility loop below would find.
    dlg = openLogin("admin", "8047");
    QTest::mouseClick(dlg->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
    form.reset();
    QTest::qWait(150);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    // The store belongs to the fixture and not to the window, so it must go on answering after the
    // window was destroyed during a check.
    EXPECT_EQ(accounts->login("admin", "3947"), 1);
}

TEST_F(MainWindowTest, LogoutThroughTheConfirmation) {
    ASSERT_TRUE(login("admin", "3947"));
    settle();
    // "나가기 " and the close box both leave things as they were.
    for (bool closeBox : {false, true}) {
        form->triggerMenu(MenuItem::mLogout);
        auto* out = form->findChild<QDialog*>("OutMessage");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->windowTitle(), "주의 ");
        // Disconnecting asks through a dialog of the same object name, so the group title tells
        // which question is open.
        EXPECT_EQ(out->findChild<QGroupBox*>("GroupBox1")->title(), "Logout");
        if (closeBox) {
            out->close();
        } else {
            QTest::mouseClick(out->findChild<QPushButton*>("btnExit"), Qt::LeftButton);
        }
        settle();
        // Declining must leave the engine's poll flag on. Only the confirmed logout below turns it
        // off.
        EXPECT_TRUE(form->engine().timer1Enabled()) << closeBox;
        EXPECT_TRUE(form->menus()[MenuItem::mLogout]);
    }
    form->triggerMenu(MenuItem::mLogout);
    auto* out = form->findChild<QDialog*>("OutMessage");
    ASSERT_NE(out, nullptr);
    QTest::mouseClick(out->findChild<QPushButton*>("btnYes"), Qt::LeftButton);
    settle();
    // A confirmed logout clears the poll flag and brings the commands back to those of the start.
    EXPECT_FALSE(form->engine().timer1Enabled());
    EXPECT_EQ(enabledMenuNames(*form), (std::set<std::string>{"mExit", "mLogin", "Orvento1"}));
    // The level text stays until the next login.
    EXPECT_EQ(form->statusPanelText(1), "  Admin User Mode");
}

TEST_F(MainWindowTest, HomePageMustBeAWebAddress) {
    settings->setOverride(mvr::platform::SettingKey::HomePage, "file:///usr/bin/xterm");
    form->triggerMenu(MenuItem::Orvento1);
    // Exactly one error is required before errors[0] is read, as reading from an empty list would
    // end the test program. The hook collects the text, so no box opens.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("file:///usr/bin/xterm"));
}

TEST_F(MainWindowTest, AnExceptionInAHandlerGoesToTheErrorBox) {
    // The exception must not leave this call: if it did, the checks below would not run. Its text
    // has to arrive unchanged.
    mvr::gui::runGuarded(form.get(), [] { throw std::runtime_error("conversion failed: edtX"); });
    EXPECT_EQ(errors, QStringList{"conversion failed: edtX"});
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, EngineMessagesStandOverTheOpenDialog) {
    auto* dialog = new QDialog(form.get());
    dialog->open();
    settle();
    form->showMessage(mvr::session::MessageKind::Information, " Setting Sucess!!");
    // Searched below the dialog, because a box that belonged to the main window could end up
    // behind the modal dialog or be blocked by it.
    auto* box = dialog->findChild<QMessageBox*>("MessageBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), " Setting Sucess!!");
    box->close();
    dialog->close();
    settle();
    // With nothing in front, over the main window.
    form->showMessage(mvr::session::MessageKind::Information, " Setting Sucess!!");
    box = form->findChild<QMessageBox*>("MessageBox");
    ASSERT_NE(box, nullptr);
    // findChild looks through all levels, so finding the box is not enough; its direct parent has
    // to be the window.
    EXPECT_EQ(box->parentWidget(), form.get());
    box->close();
}

TEST_F(MainWindowTest, ExitWithoutALinkClosesAtOnce) {
    form->triggerMenu(MenuItem::mExit);
    // Checked without settle: with no link open the window must already be hidden when the command
    // returns, with no question asked.
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, ShortcutsOfTheFrequentCommandsAndWhyTcpLeavesCommandsDark) {
    const std::pair<const char*, const char*> shortcuts[] = {
        {"mConnect", "Ctrl+K"},  {"mDisconnect", "Ctrl+Shift+K"}, {"mLogin", "Ctrl+L"},
        {"mAlarmLog", "Ctrl+1"}, {"mDataLog", "Ctrl+2"},          {"mEventLog", "Ctrl+3"},
    };
    for (auto [name, keys] : shortcuts) EXPECT_EQ(action(name)->shortcut(), QKeySequence(keys));
    // A shortcut does what its menu item does.
    QApplication::setActiveWindow(form.get());
    // Shortcuts work only in the active window, so the key must not be sent before activation is
    // confirmed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    QWidget* dlg = form->findChild<QWidget*>("frmRecControl");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    dlg->close();
    settle();

    ASSERT_TRUE(login("super", "580736214"));
    settle();
    // The mode is set before the opened link is reported, so the window finds TCP when it works
    // out its commands. Nothing is really connected; the address is only passed in.
    form->engine().setLinkMode(mvr::link::LinkMode::Tcp);
    form->tcpLinkOpened("127.0.0.1:1");
    const QString why = QString::fromUtf8("Over TCP the controller does not accept this setting");
    EXPECT_EQ(action("mIPSet")->toolTip(), why);
    // The reason goes into the tooltip alone, and the caption stays as it was.
    EXPECT_EQ(action("mIPSet")->text(), QString::fromUtf8("IP 설정 "));
    EXPECT_EQ(action("mAlarmLog")->toolTip(), "Over TCP the controller's logs are not read");
    // Qt menus do not show the tooltips of their actions unless told to, so without this the
    // reason would never be seen.
    EXPECT_TRUE(form->findChild<QMenu*>("mnuSettings")->toolTipsVisible());
    form->linkClosed(mvr::app::CloseMode::Disconnect);
    // The reason holds only for a TCP link and has to go when the link closes.
    EXPECT_NE(action("mIPSet")->toolTip(), why);
}

// The clock in panel 0 and the Ethernet counters in panel 3 change with every
// status block: the panels keep their size and place, so the bar and the
// window are not laid out again for them.
TEST_F(MainWindowTest, StatusPanelsFollowEachStatusBlockWithoutANewLayout) {
    ASSERT_TRUE(login("super", "580736214"));
    settle();
    auto& engine = form->engine();
    engine.setLinkMode(mvr::link::LinkMode::Serial);
    engine.connectSerial();  // no port: requests go nowhere
    // Builds a status reply that differs only in its second and its TCP counters. The vector has
    // 0x80 entries so that an index equals its register number; entry 0 is not sent.
    auto reply = [](int second, int tcpCounts) {
        std::vector<int> regs(0x80, 0);
        regs[0x01] = 2025, regs[0x02] = 8, regs[0x03] = 7;
        regs[0x04] = 9, regs[0x05] = 30, regs[0x06] = second;
        regs[0x07] = 220, regs[0x0A] = 540;
        regs[0x28] = 0x3A, regs[0x29] = tcpCounts;
        // The last of these bytes is the data length: registers 1 to 0x7F are 127 values of two
        // bytes, which makes 254, or 0xFE. Sending another range means changing it too.
        mvr::link::Bytes f{0x01, 0x04, 0xFE};
        for (int reg = 1; reg <= 0x7F; ++reg) {
            // High byte first: 540 is 0x021C and goes out as 0x02, 0x1C.
            f.push_back(static_cast<std::uint8_t>(regs[reg] >> 8));
            f.push_back(static_cast<std::uint8_t>(regs[reg] & 0xFF));
        }
        return mvr::link::SerialEnvelope(f);
    };
    engine.closeDialog();  // the status block is asked next
    // The first block is handled before any position is noted, so building and showing the pages
    // does not count as a change.
    engine.onBytesReceived(reply(0, 0x0102));
    // The once-only notice about the default password gives its room back.
    EXPECT_TRUE(mvr::gui::dismissPasswordNotice(form->statusBar()));
    settle();
    QLabel* panels[4];
    QRect places[4];
    for (int i = 0; i < 4; ++i) {
        panels[i] = child<QLabel>(qPrintable(QStringLiteral("ComSettingPanel%1").arg(i)));
        // Mapped to the window, so a move of the whole bar is noticed as well as a move of a panel
        // inside it.
        places[i] = QRect(panels[i]->mapTo(form.get(), QPoint(0, 0)), panels[i]->size());
    }
    // Counts layout requests as an event filter and returns false, so each event still reaches its
    // receiver and the layout works as usual.
    struct LayoutCount final : QObject {
        int requests = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::LayoutRequest) ++requests;
            return false;
        }
    } count;
    // Installed only after the first block has settled, so requests from the first showing are not
    // counted.
    form->installEventFilter(&count);
    form->statusBar()->installEventFilter(&count);
    for (int second = 1; second <= 3; ++second) {
        engine.closeDialog();
        // The counters share one register, received in the high byte and sent in the low one:
        // 0x0302 has to show as RX:3,TX:2.
        engine.onBytesReceived(reply(second, 0x0300 + second));
        settle();
        EXPECT_EQ(form->statusPanelText(0),
                  QStringLiteral(" Date 2025-08-07 Time 09:30:%1").arg(second, 2, 10, QChar('0')));
        EXPECT_EQ(form->statusPanelText(3),
                  QStringLiteral(" Link Up : Full-Duplex 100M, TCP (RX:3,TX:%1)").arg(second));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(QRect(panels[i]->mapTo(form.get(), QPoint(0, 0)), panels[i]->size()),
                      places[i])
                << i;
    }
    EXPECT_EQ(count.requests, 0);
    // Panel 3 takes the rest of the bar and shows its whole text.
    QStatusBar* bar = form->statusBar();
    // The panel's right edge may end at most 8 pixels before the bar's own.
    EXPECT_GE(panels[3]->mapTo(bar, QPoint(panels[3]->width(), 0)).x(), bar->width() - 8);
    // The text's width is measured against the room inside the panel, so a cut-off text fails even
    // when the panel itself reaches the edge.
    EXPECT_LE(panels[3]->fontMetrics().horizontalAdvance(form->statusPanelText(3)),
              panels[3]->contentsRect().width());
    EXPECT_TRUE(panels[3]->isVisible());
    mvr::test::saveScreenshot(form.get(), "main_window_status_panels");
}

// A message on the status bar shows in the window's bold face, from one that
// comes before the pages are built on, and the bar is as high with it as without.
TEST_F(MainWindowTest, StatusMessagesShowInTheWindowsBoldFaceOnABarOfOneHeight) {
    // Latin and Hangul together, so the comparison of heights covers both scripts.
    const QString message = QStringLiteral("Serial adapter lost: ttyUSB0 (접속 끊김)");
    mvr::gui::TMain_Form early(*settings, *accounts);
    early.show();
    ASSERT_FALSE(early.pagesBuilt());
    QStatusBar* bar = early.statusBar();
    bar->showMessage(message);
    // Checked while the pages are still missing, so the font cannot depend on their being built.
    EXPECT_EQ(bar->font(), mvr::gui::verdanaFont(9, true));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&early));
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.pagesBuilt(); }));
    // Taken while the message is up and kept for the last check, where a window whose pages came
    // first must draw the same pixels.
    const QImage shown = bar->grab().toImage();
    const QRect withMessage = bar->geometry();
    bar->clearMessage();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->geometry(), withMessage);
    // The same message on a window whose pages came before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->pagesBuilt(); }));
    form->statusBar()->showMessage(message);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->statusBar()->geometry(), withMessage);
    EXPECT_EQ(form->statusBar()->grab().toImage(), shown);
}

TEST_F(MainWindowTest, ThePageTabsOnceShownAreSizedAsAPlainTabBarSizesThem) {
    auto* tabs = child<QTabWidget>("PageControl1");
    ASSERT_NE(tabs, nullptr);
    // Stands in for a first status block, which is what makes the tabs visible, so no link is
    // needed.
    form->statusBlockDecoded();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(tabs->isVisible());
    // The same captions in the same font and place, in a tab widget that
    // measured them as they came.
    QTabWidget plain(form.get());
    plain.setFont(tabs->font());
    plain.setGeometry(tabs->geometry());
    // The plain widget takes ownership of these empty pages. Only the captions matter, as the tab
    // bar gets its sizes from them.
    for (int i = 0; i < tabs->count(); ++i) plain.addTab(new QWidget, tabs->tabText(i));
    plain.show();
    plain.raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->tabBar()->sizeHint(), plain.tabBar()->sizeHint());
    EXPECT_EQ(tabs->tabBar()->geometry(), plain.tabBar()->geometry());
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_EQ(tabs->tabBar()->tabRect(i), plain.tabBar()->tabRect(i)) << i;
        // Guards against both tab bars being wrong in the same way: each tab must be wider than
        // its caption.
        EXPECT_GT(tabs->tabBar()->tabRect(i).width(),
                  tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
            << i;
    }
    EXPECT_EQ(tabs->widget(0)->geometry(), plain.widget(0)->geometry());
    EXPECT_EQ(tabs->tabBar()->drawBase(), plain.tabBar()->drawBase());
    EXPECT_EQ(tabs->tabBar()->grab().toImage(), plain.tabBar()->grab().toImage());
    // The plain widget lies over the real tabs, so it is hidden before the screenshot.
    plain.hide();
    tabs->setCurrentIndex(0);
    mvr::test::saveScreenshot(form.get(), "main_window_tabs_shown");
}
