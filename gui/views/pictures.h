#pragma once
// The views' pictures, drawn from the SVG files compiled in as :/pictures/<file>.
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace mvr::gui {

// The picture rendered at exactly `size`; a null pixmap if the file is missing.
QPixmap SvgPixmap(const QString& file, QSize size);
// Image-list icons of the alarm views: 1 normal, 2 alarm.
QIcon AlarmIconPicture(int index);

}  // namespace mvr::gui
