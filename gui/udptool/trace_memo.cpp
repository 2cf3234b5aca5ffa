#include "gui/udptool/trace_memo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionSlider>

namespace mvr::gui::udptool {

QFont traceFont() {
    QFont f("DejaVu Sans Mono", 8);
    // Hex digits and blanks in a monospaced face: nothing for text shaping to
    // change, and every trace line (a status reply is 650 characters) would
    // be shaped on each append and each repaint.  The glyphs are the same.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QPlainTextEdit* makeTraceMemo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(traceFont());
    auto* vertical = new TraceScrollBar(Qt::Vertical, m);
    m->setVerticalScrollBar(vertical);
    m->setHorizontalScrollBar(new TraceScrollBar(Qt::Horizontal, m));
    // The memo moves its cursor with a page clicked on its own vertical bar;
    // it tied that to the bar it made, which is gone.
    QObject::connect(vertical, SIGNAL(actionTriggered(int)), m,
                     SLOT(_q_verticalScrollbarActionTriggered(int)));
    return m;
}

TraceScrollBar::TraceScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TraceScrollBar::event(QEvent* event) {
    const bool done = QScrollBar::event(event);
    // A new home in the memo, or a style's polish, takes the attribute away again.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ParentChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return done;
}

TraceScrollBar::Look TraceScrollBar::lookOf(const QStyleOptionSlider& option) const {
    Look l;
    l.size = size();
    l.ratio = devicePixelRatioF();
    l.state = option.state;
    l.direction = option.direction;
    l.palette = option.palette.cacheKey();
    l.style = style();
    l.slider =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    l.atMinimum = option.sliderPosition <= option.minimum;
    l.atMaximum = option.sliderPosition >= option.maximum;
    l.empty = option.minimum >= option.maximum;
    l.upsideDown = option.upsideDown;
    return l;
}

void TraceScrollBar::paintEvent(QPaintEvent* event) {
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        picture_ = QPixmap();
        QScrollBar::paintEvent(event);
        return;
    }
    // What QScrollBar paints with no part under the pointer or held down.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const Look now = lookOf(option);
    if (picture_.isNull() || now != pictured_) {
        QPixmap picture(size() * now.ratio);
        picture.setDevicePixelRatio(now.ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
        p.end();
        picture_ = picture;
        pictured_ = now;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

}  // namespace mvr::gui::udptool
