#pragma once
// What lies behind a widget that paints itself opaque so that a new value
// repaints it alone: the ancestors it covers, up to the one that fills its
// whole background, each as it looks there without its children (the filled
// one's background and paint, then each group box's frame over it).  Taken
// once, and again when the widget or any of those ancestors moves, changes
// size, or looks different (palette, font, style, enabled).
#include <QPixmap>
#include <QRect>
#include <QRgb>
#include <QWidget>
#include <cstddef>
#include <vector>

namespace mvr::gui {

class Backdrop {
public:
    // The picture behind `widget`, its size; taken again when it no longer holds.
    const QPixmap& behind(QWidget& widget);
    // The last picture taken (null before the first).
    const QPixmap& picture() const { return picture_; }

private:
    struct Key {
        std::vector<QRect> places;
        std::vector<std::size_t> looks;
        QRgb background = 0;
        qreal ratio = 1;
        bool operator==(const Key&) const = default;
    };
    static QWidget* filledAncestor(const QWidget& widget);
    static Key keyOf(const QWidget& widget);
    void take(QWidget& widget);

    QPixmap picture_;
    Key key_;
};

}  // namespace mvr::gui
