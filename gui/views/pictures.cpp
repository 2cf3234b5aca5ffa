#include "gui/views/pictures.h"

#include <QImage>
#include <QImageReader>

namespace mvr::gui {

QPixmap SvgPixmap(const QString& file, QSize size) {
    // Through Qt's SVG image plugin, which renders as QSvgRenderer does: Qt
    // Svg is loaded with the first picture (on a page built after the
    // window's first paint) rather than at every start.
    QImageReader reader(QStringLiteral(":/pictures/") + file, "svg");
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (image.isNull()) return {};
    return QPixmap::fromImage(image);
}

QIcon AlarmIconPicture(int index) {
    const QString file = index == 2 ? "alarm_alarm.svg" : "alarm_normal.svg";
    QIcon icon;
    icon.addPixmap(SvgPixmap(file, QSize(16, 16)));
    icon.addPixmap(SvgPixmap(file, QSize(32, 32)));
    return icon;
}

}  // namespace mvr::gui
