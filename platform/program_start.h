#pragma once
// The start of both tools' main(): the names QSettings and --version use, the
// options that must work without a display, and the warning about a settings
// file that cannot be written.
#include <string_view>

namespace mvr::platform {

class Settings;

// Organisation, application name and version of the running program; --version
// prints the name, the window's release and the build on one line.
void nameApplication(const char* program, std::string_view release);
// --help, -h, --version, -v: answered on the console, before any window exists.
bool isConsoleInfoOption(const char* arg);
// The program goes on with its defaults; the engineer is told once.
void warnIfSettingsUnwritable(const Settings& settings);

}  // namespace mvr::platform
