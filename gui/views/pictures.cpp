#include "gui/views/pictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace mvr::gui {

QPixmap SvgPixmap(const QString& file, QSize size) {
    QSvgRenderer renderer(QStringLiteral(":/pictures/") + file);
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return pixmap;
}

QIcon AlarmIconPicture(int index) {
    const QString file = index == 2 ? "alarm_alarm.svg" : "alarm_normal.svg";
    QIcon icon;
    icon.addPixmap(SvgPixmap(file, QSize(16, 16)));
    icon.addPixmap(SvgPixmap(file, QSize(32, 32)));
    return icon;
}

}  // namespace mvr::gui
