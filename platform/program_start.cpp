/*
 * Gives the running program its name and version, recognises the options answered on the console,
 * and turns what is wrong with the settings file and the accounts into lines of text.
 * reportSettingsProblems() only prints the list that settingsProblemLines() builds.
 */
#include "platform/program_start.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "platform/settings.h"

namespace mvr::platform {

void nameApplication(const char* program, std::string_view release) {
    // Settings passes the same kOrganisation to QSettings when it is given no file of its own.
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(QString::fromStdString(VersionText(release)));
}

bool isConsoleInfoOption(const char* arg) {
    // Whole arguments are compared, so "--help" matches and "--help-all" does not; `arg` must not
    // be null.
    for (const char* option : {"--help", "-h", "--version", "-v"}) {
        if (std::strcmp(arg, option) == 0) return true;
    }
    return false;
}

QStringList settingsProblemLines(const Settings& settings, const QList<AccountInfo>& accounts,
                                 const QString& program) {
    QStringList out;
    const QString file = settings.fileName();
    if (!settings.readable())
        out << QStringLiteral("warning: cannot write the settings file %1; using defaults")
                   .arg(file);
    else if (!settings.ok())
        out << QStringLiteral(
                   "warning: cannot write the settings file %1; its values are used, "
                   "but nothing changed is kept")
                   .arg(file);
    // Damaged lines are listed whether or not the file can be written; account problems come last.
    for (const QString& p : settings.problems())
        out << QStringLiteral("warning: settings file %1: %2").arg(file, p);
    for (const QString& p : accountProblems(settings.file(), accounts, program))
        out << QStringLiteral("warning: settings file %1: %2").arg(file, p);
    return out;
}

void reportSettingsProblems(const Settings& settings, const QList<AccountInfo>& accounts,
                            const QString& program) {
    for (const QString& line : settingsProblemLines(settings, accounts, program))
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace mvr::platform
