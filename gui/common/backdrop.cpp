/*
 * Renders what lies under a widget into a pixmap and keeps it until its key changes. behind()
 * compares a fresh key of geometry and appearance with the stored one and calls take() on a
 * mismatch. keyOf() and take() both stop at filledAncestor(), so the key follows the same
 * ancestors the picture is painted from.
 */
#include "gui/common/backdrop.h"

#include <QFont>
#include <QHashFunctions>
#include <QPainter>
#include <QPalette>

namespace mvr::gui {

const QPixmap& Backdrop::behind(QWidget& widget) {
    Key key = keyOf(widget);
    if (picture_.isNull() || !(key == key_)) {
        take(widget);
        key_ = std::move(key);
    }
    return picture_;
}

QWidget* Backdrop::filledAncestor(const QWidget& widget) {
    // Without a filling ancestor this ends at the topmost parent; a widget with no parent gives
    // null.
    QWidget* w = widget.parentWidget();
    while (w && !w->autoFillBackground() && w->parentWidget()) w = w->parentWidget();
    return w;
}

Backdrop::Key Backdrop::keyOf(const QWidget& widget) {
    Key k;
    QWidget* root = filledAncestor(widget);
    for (const QWidget* w = &widget; w && w != root; w = w->parentWidget())
        k.places.push_back(QRect(w->mapTo(root, QPoint(0, 0)), w->size()));
    for (const QWidget* w = widget.parentWidget(); w; w = w->parentWidget()) {
        k.looks.push_back(qHashMulti(0, w->palette().cacheKey(), w->font(), w->isEnabled(),
                                     static_cast<const void*>(w->style())));
        if (w == root) break;
    }
    if (root) k.background = root->palette().color(root->backgroundRole()).rgba();
    k.ratio = widget.devicePixelRatioF();
    return k;
}

void Backdrop::take(QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    // The pixmap is sized in device pixels: 100 by 20 at ratio 1.5 becomes 150 by 30.
    QPixmap picture(widget.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QWidget* root = filledAncestor(widget);
    std::vector<QWidget*> under;
    for (QWidget* w = widget.parentWidget(); w && w != root; w = w->parentWidget())
        under.push_back(w);
    QPainter p(&picture);
    const auto paintOf = [&](QWidget* w, QWidget::RenderFlags flags) {
        const QPoint at = widget.mapTo(w, QPoint(0, 0));
        w->render(&p, QPoint(0, 0), QRegion(QRect(at, widget.size())), flags);
    };
    if (root) paintOf(root, QWidget::DrawWindowBackground);
    // `under` runs from the nearest parent outwards, so it is painted in reverse to put inner
    // frames on top.
    for (auto it = under.rbegin(); it != under.rend(); ++it) paintOf(*it, {});
    p.end();
    picture_ = picture;
}

}  // namespace mvr::gui
