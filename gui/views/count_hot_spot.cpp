/*
 * Turns a release of the left button into clicked while the widget is enabled; it paints nothing
 * itself.
 */
#include "gui/views/count_hot_spot.h"

#include <QMouseEvent>

namespace mvr::gui {

CountHotSpot::CountHotSpot(QWidget* parent) : QWidget(parent) {
    setObjectName("Image1");
    setFixedSize(25, 25);
}

void CountHotSpot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace mvr::gui
