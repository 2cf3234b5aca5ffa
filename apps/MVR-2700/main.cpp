// MVR-2700: the main maintenance tool.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/version.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/main/main_form.h"
#include "platform/accounts.h"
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
    mvr::platform::Settings::addOptions(parser, Program::MainTool);
}

// --help, --version and --set-password, without windows.
int consoleCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(mvr::kToolsVersion);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);  // --help and --version end here
    mvr::platform::Settings settings(Program::MainTool, kProgram, parser.value("settings"));
    mvr::platform::AccountStore accounts(settings.file(), mvr::platform::mainToolAccounts());
    const QString key = parser.value("set-password");
    bool known = false;
    for (const auto& s : accounts.specs()) known = known || s.key == key;
    if (!known) {
        std::fprintf(stderr, "--set-password: unknown account '%s' (super, admin or user)\n",
                     key.toLocal8Bit().constData());
        return 2;
    }
    const auto first =
        mvr::platform::readSecretLine(QStringLiteral("New password for %1: ").arg(key));
    if (!first || first->isEmpty()) {
        std::fprintf(stderr, "No password given; nothing changed.\n");
        return 1;
    }
    if (isatty(0)) {
        const auto again = mvr::platform::readSecretLine(QStringLiteral("Again: "));
        if (!again || *again != *first) {
            std::fprintf(stderr, "The passwords differ; nothing changed.\n");
            return 1;
        }
    }
    if (!accounts.setPassword(key, *first)) {
        std::fprintf(stderr, "Could not write %s\n", settings.fileName().toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "Password of '%s' changed in %s\n", key.toLocal8Bit().constData(),
                 settings.fileName().toLocal8Bit().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Console-only commands run without a display (over ssh, in scripts).
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--set-password") == 0 || std::strncmp(a, "--set-password=", 15) == 0 ||
            std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 ||
            std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            return consoleCommand(argc, argv);
        }
    }

    mvr::gui::GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(mvr::platform::kOrganisation);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(mvr::kToolsVersion);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    mvr::platform::Settings settings(Program::MainTool, kProgram, parser.value("settings"));
    if (!settings.ok()) {
        std::fprintf(stderr, "warning: cannot write the settings file %s; using defaults\n",
                     settings.fileName().toLocal8Bit().constData());
    }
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
    return app.exec();
}
