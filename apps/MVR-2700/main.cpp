// MVR-2700: the main maintenance tool.
#include <time.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/version.h"
#include "gui/common/deferred_icon_style.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/common/login_dialog.h"
#include "gui/history/history_viewer.h"
#include "gui/main/main_form.h"
#include "platform/accounts.h"
#include "platform/password_command.h"
#include "platform/program_start.h"
#include "platform/settings.h"

namespace {

using mvr::platform::Program;

const char* const kProgram = "MVR-2700";

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription("MVR-2700 maintenance tool (serial or TCP link).");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {"settings", "Settings file (INI). Default: ~/.config/MVR-2700/MVR-2700.ini.", "FILE"});
    parser.addOption({"set-password",
                      "Change the password of an account (super, admin or user); the new "
                      "password is read from standard input.",
                      "ACCOUNT"});
    parser.addOption({"autologin-for-benchmark",
                      "For tests and benchmarks only: log in through the login window as the "
                      "account in MVR_AUTOLOGIN_ACCOUNT with the password in "
                      "MVR_AUTOLOGIN_PASSWORD, connect over TCP (the serial port when "
                      "MVR_AUTOLOGIN_LINK=serial) and print a line when status polling runs; "
                      "with MVR_AUTOLOGIN_LOG=alarm then read the alarm log through its "
                      "history viewer and print when it started and when it was shown."});
    mvr::platform::Settings::addOptions(parser, Program::MainTool);
}

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void autologinLine(const QByteArray& line) {
    std::fputs(("autologin: " + line + "\n").constData(), stdout);
    std::fflush(stdout);
}

// Calls `then` once, after the next paint of `widget` has been flushed.
class AfterPaint final : public QObject {
public:
    AfterPaint(QWidget* widget, std::function<void()> then)
        : QObject(widget), then_(std::move(then)) {
        widget->installEventFilter(this);
        widget->update();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            // Queued: runs once this paint and the window's flush are done.
            QTimer::singleShot(0, parent(), std::move(then_));
            then_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// MVR_AUTOLOGIN_LOG=alarm: the alarm log read as the engineer reads it, from the
// menu's history viewer (which starts the transfer as it opens).  It is opened
// right after a reply has been taken, so no poll is on the line; the end is
// the paint of the viewer's "complete" line after the last record was set.
void readAlarmLog(mvr::gui::TMain_Form& window) {
    using mvr::app::MenuItem;
    const std::size_t before = window.engine().rxCounters().accepted;
    auto* wait = new QTimer(&window);
    wait->setTimerType(Qt::PreciseTimer);
    wait->setInterval(1);
    QObject::connect(wait, &QTimer::timeout, &window, [&window, wait, before] {
        if (window.engine().rxCounters().accepted == before) return;
        wait->deleteLater();
        const double started = monotonicSeconds();
        window.triggerMenu(MenuItem::mAlarmLog);
        auto* viewer = window.findChild<mvr::gui::HistoryViewer*>();
        auto* grid = viewer ? viewer->findChild<QTableView*>("StringGrid1") : nullptr;
        auto* line = viewer ? viewer->findChild<QLabel*>("lblTransfer") : nullptr;
        if (!grid || !line) {
            autologinLine("no history viewer");
            return;
        }
        autologinLine(QByteArray("log started at ") + QByteArray::number(started, 'f', 6));
        QPointer<mvr::gui::HistoryViewer> shown(viewer);
        QObject::connect(
            grid->model(), &QAbstractItemModel::dataChanged, viewer,
            [shown, line](const QModelIndex&, const QModelIndex& last) {
                if (!shown || last.row() + 2 < shown->gridRowCount()) return;
                // The viewer hears of the end right after the last record's cells.
                QTimer::singleShot(0, shown, [shown, line] {
                    if (!shown || shown->transferRunning()) return;
                    new AfterPaint(line, [shown] {
                        autologinLine(QByteArray("log shown ") +
                                      QByteArray::number(shown ? shown->gridRowCount() - 1 : 0) +
                                      " records at " +
                                      QByteArray::number(monotonicSeconds(), 'f', 6));
                    });
                });
            });
    });
    wait->start();
}

void connectAndWatch(mvr::gui::TMain_Form& window);

// --autologin-for-benchmark: the steps the engineer takes (login window, connection
// window, TCP or the serial port), so that the shipped program can be measured
// while polling.
void autologin(mvr::gui::TMain_Form& window) {
    using mvr::app::MenuItem;
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "autologin: %s\n", what);
        std::fflush(stderr);
    };
    window.triggerMenu(MenuItem::mLogin);
    auto* login = window.findChild<mvr::gui::TfrmRecControl*>("frmRecControl");
    auto* id = login ? login->findChild<QLineEdit*>("ID_Input") : nullptr;
    auto* pw = login ? login->findChild<QLineEdit*>("PW_Input") : nullptr;
    auto* enter = login ? login->findChild<QPushButton*>("btnLogin") : nullptr;
    if (!id || !pw || !enter) return fail("no login window");
    id->setText(qEnvironmentVariable("MVR_AUTOLOGIN_ACCOUNT"));
    pw->setText(qEnvironmentVariable("MVR_AUTOLOGIN_PASSWORD"));
    // The check runs behind the dialog; the button closes it either way.
    QObject::connect(
        login, &QDialog::finished, &window,
        [&window, fail](int) {
            if (!window.menus()[MenuItem::mConnect]) return fail("login failed");
            connectAndWatch(window);
        },
        Qt::QueuedConnection);
    enter->click();
}

// After the login: the connection window, then a line once status polling runs.
void connectAndWatch(mvr::gui::TMain_Form& window) {
    using mvr::app::MenuItem;
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "autologin: %s\n", what);
        std::fflush(stderr);
    };
    window.triggerMenu(MenuItem::mConnect);
    // The serial choice opens the port the settings offer first (--serial-port).
    const bool serial = qEnvironmentVariable("MVR_AUTOLOGIN_LINK") == "serial";
    auto* dlg = window.findChild<QDialog*>("frmComPort");
    auto* choice = dlg ? dlg->findChild<QAbstractButton*>(serial ? "rbSerial" : "rbTcp") : nullptr;
    auto* connect = dlg ? dlg->findChild<QAbstractButton*>("btnConnect") : nullptr;
    if (!choice || !connect) return fail("no connection window");
    choice->click();
    connect->click();
    const bool readLog = qEnvironmentVariable("MVR_AUTOLOGIN_LOG") == "alarm";
    auto* watch = new QTimer(&window);
    watch->setInterval(100);
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch, readLog] {
        if (!window.menus()[MenuItem::mSystemOperation] || window.engine().pollState() != 0 ||
            window.engine().isStale())
            return;
        watch->deleteLater();
        // Where the pointer rests "on the diagram": the centre of the plant diagram.
        QWidget* diagram = window.findChild<QWidget*>("MainPanel");
        const QPoint c = diagram ? diagram->mapToGlobal(diagram->rect().center())
                                 : window.mapToGlobal(window.rect().center());
        std::printf("autologin: polling, diagram at %d %d\n", c.x(), c.y());
        std::fflush(stdout);
        if (readLog) readAlarmLog(window);
    });
    watch->start();
}

// --help, --version and --set-password, without windows.
int consoleCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    mvr::platform::nameApplication(kProgram, mvr::kMainToolRelease);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);  // --help and --version end here
    mvr::platform::Settings settings(Program::MainTool, kProgram, parser.value("settings"));
    mvr::platform::reportSettingsProblems(settings, {}, kProgram);
    mvr::platform::AccountStore accounts(settings.file(), mvr::platform::mainToolAccounts());
    const QString key = parser.value("set-password");
    bool known = false;
    for (const auto& s : accounts.specs()) known = known || s.key == key;
    if (!known) {
        std::fprintf(stderr, "--set-password: unknown account '%s' (super, admin or user)\n",
                     key.toLocal8Bit().constData());
        return 2;
    }
    return mvr::platform::changePasswordFromConsole(accounts, key, settings.fileName());
}

}  // namespace

int main(int argc, char** argv) {
    // Console-only commands run without a display (over ssh, in scripts).
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--set-password") == 0 || std::strncmp(a, "--set-password=", 15) == 0 ||
            mvr::platform::isConsoleInfoOption(a)) {
            return consoleCommand(argc, argv);
        }
    }

    // Read while the application connects to the display.
    mvr::gui::FontConfigurationLoad fontConfiguration;
    mvr::gui::GuardedApplication app(argc, argv);
    QApplication::setStyle(new mvr::gui::DeferredIconStyle(QApplication::style()));
    mvr::platform::nameApplication(kProgram, mvr::kMainToolRelease);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    mvr::platform::Settings settings(Program::MainTool, kProgram, parser.value("settings"));
    mvr::platform::reportSettingsProblems(settings, mvr::platform::mainToolAccounts(), kProgram);
    QString error;
    if (!settings.applyOptions(parser, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // A first start derives the account hashes while the window comes up.
    mvr::platform::AccountStore accounts(settings.file(), mvr::platform::mainToolAccounts(),
                                         mvr::platform::kPasswordIterations,
                                         mvr::platform::AccountStore::Defaults::InBackground);

    fontConfiguration.wait();
    mvr::gui::setupFonts();
    mvr::gui::TMain_Form window(settings, accounts);
    window.show();
    // Once the accounts are ready, as an engineer's login would wait for them.
    if (parser.isSet("autologin-for-benchmark"))
        accounts.whenReady(&window, [&] { autologin(window); });
    return app.exec();
}
