#pragma once
// The start of both tools' main(): the names QSettings and --version use, the
// options that must work without a display, and what is wrong with the
// settings file.
#include <QList>
#include <QString>
#include <QStringList>
#include <string_view>

#include "platform/accounts.h"

namespace mvr::platform {

class Settings;

// Organisation, application name and version of the running program; --version
// prints the name, the window's release and the build on one line.
void nameApplication(const char* program, std::string_view release);
// --help, -h, --version, -v: answered on the console, before any window exists.
bool isConsoleInfoOption(const char* arg);
// What the engineer is told about the settings file at start, one line each:
// a file that cannot be written, each damaged line or value (what was done
// about it), each account whose stored hash opens nothing.  Empty when sound.
QStringList settingsProblemLines(const Settings& settings, const QList<AccountInfo>& accounts,
                                 const QString& program);
// The same on standard error; the program goes on.
void reportSettingsProblems(const Settings& settings, const QList<AccountInfo>& accounts,
                            const QString& program);

}  // namespace mvr::platform
