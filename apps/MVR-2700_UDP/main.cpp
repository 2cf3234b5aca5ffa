// MVR-2700_UDP: the UDP service tool.
#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/common/login_dialog.h"
#include "gui/udptool/main_form.h"
#include "gui/udptool/status_page.h"
#include "platform/accounts.h"
#include "platform/password_command.h"
#include "platform/program_start.h"
#include "platform/settings.h"
#include "platform/udp_tool_settings.h"

namespace {

using mvr::platform::Program;

const char* const kProgram = "MVR-2700_UDP";

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription("MVR-2700 UDP service tool.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {"settings", "Settings file (INI). Default: ~/.config/MVR-2700/MVR-2700_UDP.ini.", "FILE"});
    // Takes no value, unlike an option that names an account: this tool has the single account
    // "admin", which setPassword() fills in itself. main() therefore compares the argument with
    // the bare "--set-password".
    parser.addOption({"set-password",
                      "Change the administrator's password; the new password is read from "
                      "standard input."});
    mvr::platform::Settings::addOptions(parser, Program::UdpTool);
    mvr::platform::UdpToolSettings::addOptions(parser);
    parser.addOption({"autologin-for-benchmark",
                      "For tests and benchmarks only: log in through the login window with the "
                      "password in MVR_AUTOLOGIN_PASSWORD, choose 127.0.0.1 as the PC address, "
                      "connect and print a line when the status page fills."});
}

void connectAndWatch(mvr::gui::udptool::TMain_Form& window);

// --autologin-for-benchmark: the steps the engineer takes (login window, PC
// address, connect), so that the shipped program can be measured while polling.
void autologin(mvr::gui::udptool::TMain_Form& window) {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "autologin: %s\n", what);
        std::fflush(stderr);
    };
    // The lookups that follow need the dialog to be a descendant of the window, with its input
    // fields built, by the time this call returns.
    window.openLogin();
    auto* login = window.findChild<mvr::gui::TfrmRecControl*>();
    // Each lookup yields null when the one before it did, so the single test below covers a
    // missing dialog as well as a missing field.
    auto* id = login ? login->findChild<QLineEdit*>("ID_Input") : nullptr;
    auto* pw = login ? login->findChild<QLineEdit*>("PW_Input") : nullptr;
    if (!id || !pw) return fail("no login window");
    id->setText("admin");
    pw->setText(qEnvironmentVariable("MVR_AUTOLOGIN_PASSWORD"));
    // The check runs behind the dialog; the button closes it either way.
    QObject::connect(
        login, &QDialog::finished, &window,
        [&window, fail](int) {
            // The dialog's result code is ignored; whether the window is unlocked decides. Being
            // queued, this runs from the event loop after the code that emitted finished() has
            // returned.
            if (!window.isUnlocked()) return fail("login failed");
            connectAndWatch(window);
        },
        Qt::QueuedConnection);
    // Pressed last: the fields are filled and finished() is already connected, so the result
    // cannot be missed.
    login->loginButton();
}

// After the login: PC address, connect, then a line once the status page fills.
void connectAndWatch(mvr::gui::udptool::TMain_Form& window) {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "autologin: %s\n", what);
        std::fflush(stderr);
    };
    // Has to come before the search below, which looks for the loopback address among the entries
    // of the combo box.
    window.readPcAddresses();
    auto* box = window.findChild<QComboBox*>("CBoxLAdressen");
    // A missing combo box and a missing entry both give -1, so one test handles the two cases.
    const int i = box ? box->findText("127.0.0.1") : -1;
    if (i < 0) return fail("127.0.0.1 is not among the PC addresses");
    box->setCurrentIndex(i);
    // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
    // window is told of the choice directly.
    window.choosePcAddress(i);
    window.toggleConnect();
    auto* watch = new QTimer(&window);
    // Looks ten times a second and has no time limit: if the page never fills, no line is printed
    // and the tool keeps running.
    watch->setInterval(100);
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
        auto* acv = window.statusPage()->findChild<QLineEdit*>("edtACV");
        // Text alone is not enough, as the page must also not be stale. Until both hold, the tick
        // does nothing and the next one looks again.
        if (!acv || acv->text().isEmpty() || window.statusPage()->isStale()) return;
        // deleteLater() because this lambda is running inside the timer's own signal; deleting the
        // timer here would destroy the lambda and its captures under it.
        watch->deleteLater();
        QWidget* page = window.statusPage();
        // Screen coordinates of the page's middle. A page of 800 by 600 has its centre at 399,
        // 299; with its top left corner at 100, 50 on the screen the line reads 499 349.
        const QPoint c = page->mapToGlobal(page->rect().center());
        std::printf("autologin: polling, diagram at %d %d\n", c.x(), c.y());
        // Standard output is buffered in blocks when it goes to a pipe, so without the flush a
        // waiting script would not see the line.
        std::fflush(stdout);
    });
    watch->start();
}

// The application's names and the options, parsed; --help and --version end here.
void parseOptions(QCoreApplication& app, QCommandLineParser& parser) {
    // The name and release are set before parsing because process() may print them and end the
    // program. It also exits by itself on an unknown option.
    mvr::platform::nameApplication(kProgram, mvr::kUdpToolRelease);
    addOptions(parser);
    parser.process(app);
}

// Without windows, so that it works over ssh and in scripts.
int setPassword(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parseOptions(app, parser);
    mvr::platform::Settings settings(Program::UdpTool, kProgram, parser.value("settings"));
    mvr::platform::reportSettingsProblems(settings, {}, kProgram);
    mvr::platform::AccountStore accounts(settings.file(), {mvr::platform::udpAdminAccount()});
    return mvr::platform::changePasswordFromConsole(accounts, QStringLiteral("admin"),
                                                    settings.fileName());
}

// --help and --version without a display (over ssh, in scripts).
int consoleInfo(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parseOptions(app, parser);
    // Reached only when process() found nothing that made it exit.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // The first matching argument picks the path, before anything that needs a display is
        // built. With "--set-password --help" setPassword() runs, and its parser prints the help
        // and exits before any password is read.
        if (std::strcmp(argv[i], "--set-password") == 0) return setPassword(argc, argv);
        if (mvr::platform::isConsoleInfoOption(argv[i])) return consoleInfo(argc, argv);
    }

    // Read while the application connects to the display.
    mvr::gui::FontConfigurationLoad fontConfiguration;
    mvr::gui::GuardedApplication app(argc, argv);
    QCommandLineParser parser;
    parseOptions(app, parser);

    mvr::platform::Settings settings(Program::UdpTool, kProgram, parser.value("settings"));
    mvr::platform::reportSettingsProblems(settings, {mvr::platform::udpAdminAccount()}, kProgram);
    mvr::platform::UdpToolSettings udpSettings(settings);
    QString error;
    // The second call is skipped when the first fails, so the printed text belongs to the first
    // group of options that was refused.
    if (!settings.applyOptions(parser, &error) || !udpSettings.applyOptions(parser, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }

    fontConfiguration.wait();
    mvr::gui::setupFonts();
    // Declared last, so it is destroyed first: the widgets go before the settings and before the
    // application object they depend on.
    mvr::gui::udptool::TMain_Form window(udpSettings, nullptr,
                                         mvr::platform::AccountStore::Defaults::InBackground);
    window.show();
    // Once the accounts are ready, as an engineer's login would wait for them.
    if (parser.isSet("autologin-for-benchmark"))
        window.accounts().whenReady(&window, [&] { autologin(window); });
    return app.exec();
}
