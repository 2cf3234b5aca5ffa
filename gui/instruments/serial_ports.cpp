/*
 * Resolves each port and each by-id link to its real path and lists a matching link right after
 * the port it leads to.
 */
#include "gui/instruments/serial_ports.h"

#include <QDir>
#include <QFileInfo>

namespace mvr::gui {

QList<platform::SerialPortEntry> withStableNames(const QList<platform::SerialPortEntry>& ports,
                                                 const QString& byIdFolder) {
    // Device nodes are not regular files to QDir, so without QDir::System the links to them would
    // not be listed.
    const QFileInfoList links =
        QDir(byIdFolder)
            .entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QList<platform::SerialPortEntry> out;
    for (const platform::SerialPortEntry& port : ports) {
        out.push_back(port);
        const QString target = QFileInfo(port.devicePath).canonicalFilePath();
        if (target.isEmpty()) continue;
        for (const QFileInfo& link : links) {
            if (link.canonicalFilePath() == target && link.absoluteFilePath() != port.devicePath)
                out.push_back({link.fileName(), link.absoluteFilePath()});
        }
    }
    return out;
}

}  // namespace mvr::gui
