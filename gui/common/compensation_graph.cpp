/*
 * Paints two axes, a three-part curve and a dashed centre line, all scaled from the widget's
 * current size and taking no data.
 */
#include "gui/common/compensation_graph.h"

#include <QPainter>

namespace mvr::gui {

CompensationGraph::CompensationGraph(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setMinimumHeight(70);
}

void CompensationGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 6, -8, -8);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topLeft());
    // With r starting at 8 and 200 wide, the slope runs from 58 to 158. The fractions mirror each
    // other, so the curve crosses the dashed line at half height.
    const double x1 = r.left() + r.width() * 0.25, x2 = r.left() + r.width() * 0.75;
    const double yHigh = r.top() + r.height() * 0.15, yLow = r.top() + r.height() * 0.85;
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 2));
    const QPointF line[] = {{r.left(), yHigh}, {x1, yHigh}, {x2, yLow}, {r.right(), yLow}};
    p.drawPolyline(line, 4);
    p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

}  // namespace mvr::gui
