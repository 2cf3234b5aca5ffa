// MVR-2700_UDP: the UDP service tool.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/udptool/main_form.h"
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
    parser.addOption({"set-password",
                      "Change the administrator's password; the new password is read from "
                      "standard input."});
    mvr::platform::Settings::addOptions(parser, Program::UdpTool);
    mvr::platform::UdpToolSettings::addOptions(parser);
}

// The application's names and the options, parsed; --help and --version end here.
void parseOptions(QCoreApplication& app, QCommandLineParser& parser) {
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
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--set-password") == 0) return setPassword(argc, argv);
        if (mvr::platform::isConsoleInfoOption(argv[i])) return consoleInfo(argc, argv);
    }

    mvr::gui::GuardedApplication app(argc, argv);
    QCommandLineParser parser;
    parseOptions(app, parser);

    mvr::platform::Settings settings(Program::UdpTool, kProgram, parser.value("settings"));
    mvr::platform::reportSettingsProblems(settings, {mvr::platform::udpAdminAccount()}, kProgram);
    mvr::platform::UdpToolSettings udpSettings(settings);
    QString error;
    if (!settings.applyOptions(parser, &error) || !udpSettings.applyOptions(parser, &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 2;
    }

    mvr::gui::setupFonts();
    mvr::gui::udptool::TMain_Form window(udpSettings);
    window.show();
    return app.exec();
}
