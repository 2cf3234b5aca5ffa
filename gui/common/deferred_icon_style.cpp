/*
 * Puts off fetching one standard icon until something needs it. DeferredIconStyle::standardIcon()
 * wraps a DeferredIcon engine in a QIcon for the toolbar extension button and passes other
 * requests on. The engine's painting, pixmap and size methods all go through icon(), which asks
 * the base style once and keeps the answer.
 */
#include "gui/common/deferred_icon_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace mvr::gui {

namespace {

// Stands for the base style's icon and asks for it on first use.
class DeferredIcon final : public QIconEngine {
public:
    DeferredIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(const_cast<QWidget*>(widget)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    // Converts to logical size before asking: 48 by 48 at scale 2 requests 24 by 24 at ratio 2.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // `size` is in device pixels here.
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("mvr-deferred"); }
    // Copies the lookup state too, so a clone made before first use does its own lookup.
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

private:
    QIcon& icon() {
        // A flag, not a null test on the icon, so that a style with no such icon is asked only
        // once.
        if (!read_) {
            read_ = true;
            icon_ = style_->standardIcon(which_, nullptr, widget_);
        }
        return icon_;
    }

    // A plain pointer, so the style must outlive the icon until its first use.
    const QStyle* style_;
    QStyle::StandardPixmap which_;
    // Becomes null if the widget is destroyed before the lookup.
    QPointer<QWidget> widget_;
    bool read_ = false;
    QIcon icon_;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
    // A request with a style option goes straight through, because the deferred lookup passes
    // none.
    if (icon == SP_ToolBarHorizontalExtensionButton && !option)
        return QIcon(new DeferredIcon(baseStyle(), icon, widget));
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace mvr::gui
