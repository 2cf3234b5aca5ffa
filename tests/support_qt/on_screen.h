#pragma once
// What the window shows of a widget: the pixels flushed to the screen, not a
// fresh render of the widget as it is now.
#include <QImage>
#include <QPoint>
#include <QScreen>
#include <QWidget>

namespace mvr::test {

inline QImage onScreen(const QWidget& w) {
    const QPoint at = w.mapTo(w.window(), QPoint(0, 0));
    return w.screen()
        ->grabWindow(w.window()->winId(), at.x(), at.y(), w.width(), w.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace mvr::test
