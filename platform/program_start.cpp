#include "platform/program_start.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "platform/settings.h"

namespace mvr::platform {

void nameApplication(const char* program, std::string_view release) {
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(QString::fromStdString(VersionText(release)));
}

bool isConsoleInfoOption(const char* arg) {
    for (const char* option : {"--help", "-h", "--version", "-v"}) {
        if (std::strcmp(arg, option) == 0) return true;
    }
    return false;
}

void warnIfSettingsUnwritable(const Settings& settings) {
    if (settings.ok()) return;
    std::fprintf(stderr, "warning: cannot write the settings file %s; using defaults\n",
                 settings.fileName().toLocal8Bit().constData());
}

}  // namespace mvr::platform
