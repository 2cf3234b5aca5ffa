/*
 * A label that emits clicked and can break a word at any character. Normally QLabel paints it;
 * with wrapAnywhere_ set, paintEvent draws the text itself with the flags from textFlags, which
 * callers can also use for measuring.
 */
#include "gui/views/clickable_label.h"

#include <QMouseEvent>
#include <QPainter>

namespace mvr::gui {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The label that took the press also gets the release, even outside its area; dragging off
    // before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickableLabel::setWrapAnywhere(bool on) {
    if (wrapAnywhere_ == on) return;
    wrapAnywhere_ = on;
    update();
}

int ClickableLabel::textFlags() const {
    int flags = static_cast<int>(alignment());
    if (wordWrap()) flags |= Qt::TextWordWrap;
    if (wrapAnywhere_) flags |= Qt::TextWrapAnywhere;
    return flags;
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    if (!wrapAnywhere_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(contentsRect(), textFlags(), text());
}

}  // namespace mvr::gui
