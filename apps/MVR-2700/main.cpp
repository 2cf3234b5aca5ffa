// MVR-2700: the main maintenance tool.
#include <QAbstractButton>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/version.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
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
                      "MVR_AUTOLOGIN_PASSWORD, connect over TCP and print a line when "
                      "status polling runs."});
    mvr::platform::Settings::addOptions(parser, Program::MainTool);
}

// --autologin-for-benchmark: the steps the engineer takes (login window, connection
// window, TCP), so that the shipped program can be measured while polling.
void autologin(mvr::gui::TMain_Form& window) {
    using mvr::app::MenuItem;
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "autologin: %s\n", what);
        std::fflush(stderr);
    };
    window.triggerMenu(MenuItem::mLogin);
    auto* login = window.findChild<QWidget*>("frmRecControl");
    auto* id = login ? login->findChild<QLineEdit*>("ID_Input") : nullptr;
    auto* pw = login ? login->findChild<QLineEdit*>("PW_Input") : nullptr;
    auto* enter = login ? login->findChild<QPushButton*>("btnLogin") : nullptr;
    if (!id || !pw || !enter) return fail("no login window");
    id->setText(qEnvironmentVariable("MVR_AUTOLOGIN_ACCOUNT"));
    pw->setText(qEnvironmentVariable("MVR_AUTOLOGIN_PASSWORD"));
    enter->click();
    if (!window.menus()[MenuItem::mConnect]) return fail("login failed");
    window.triggerMenu(MenuItem::mConnect);
    auto* dlg = window.findChild<QDialog*>("frmComPort");
    auto* tcp = dlg ? dlg->findChild<QAbstractButton*>("rbTcp") : nullptr;
    auto* connect = dlg ? dlg->findChild<QAbstractButton*>("btnConnect") : nullptr;
    if (!tcp || !connect) return fail("no connection window");
    tcp->click();
    connect->click();
    auto* watch = new QTimer(&window);
    watch->setInterval(100);
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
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

    mvr::gui::GuardedApplication app(argc, argv);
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
    mvr::platform::AccountStore accounts(settings.file(), mvr::platform::mainToolAccounts());

    mvr::gui::setupFonts();
    mvr::gui::TMain_Form window(settings, accounts);
    window.createStartupWindows();
    window.show();
    if (parser.isSet("autologin-for-benchmark"))
        QTimer::singleShot(0, &window, [&] { autologin(window); });
    return app.exec();
}
