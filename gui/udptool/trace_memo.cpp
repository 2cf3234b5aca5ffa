#include "gui/udptool/trace_memo.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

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
    auto* m = new TraceMemo(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFontWhenShown(traceFont());
    auto* vertical = new TraceScrollBar(Qt::Vertical, m);
    auto* horizontal = new TraceScrollBar(Qt::Horizontal, m);
    m->setVerticalScrollBar(vertical);
    m->setHorizontalScrollBar(horizontal);
    // The memo moves its cursor with a page clicked on its own vertical bar;
    // it tied that to the bar it made, which is gone.
    QObject::connect(vertical, SIGNAL(actionTriggered(int)), m,
                     SLOT(_q_verticalScrollbarActionTriggered(int)));
    // Each new line moves the vertical range, and on each move the memo lays
    // out its bars and viewport again, raising each bar above the other (both
    // repaint), though neither bar comes nor goes.  It does so now only when
    // a bar's range opens while it is hidden, or closes while it shows: then
    // the bars may come or go.
    for (QScrollBar* bar :
         {static_cast<QScrollBar*>(vertical), static_cast<QScrollBar*>(horizontal)}) {
        if (!QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), m,
                                 SLOT(_q_showOrHideScrollBars())))
            continue;
        QObject::connect(bar, &QScrollBar::rangeChanged, m, [m, bar](int minimum, int maximum) {
            if ((minimum < maximum) == bar->parentWidget()->isHidden())
                QMetaObject::invokeMethod(m, "_q_showOrHideScrollBars", Qt::QueuedConnection);
        });
    }
    return m;
}

namespace {
// How many of the newest lines keep their glyphs: those a new line repaints.
constexpr int kKeptLines = 6;

// The memo's document layout: a plain one, told of an appended line as of a
// change to the new line alone.
class TraceLayout final : public QPlainTextDocumentLayout {
public:
    TraceLayout(QTextDocument* document, TraceMemo& memo)
        : QPlainTextDocumentLayout(document), memo_(memo) {}

protected:
    void documentChanged(int from, int removed, int added) override {
        // One line appended: a separator at the end of the line before, then
        // the new line's text, and nothing after it.
        const QTextDocument* doc = document();
        const QTextBlock last = doc->lastBlock();
        if (removed == 0 && added > 1 && last.position() == from + 1 &&
            last.position() + last.length() - 1 == from + added && last.blockNumber() > 0 &&
            memo_.showsPlainLines()) {
            memo_.keepGlyphsOfNewestLines(last);
            QPlainTextDocumentLayout::documentChanged(from + 1, 0, added - 1);
            return;
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

private:
    TraceMemo& memo_;
};

// Drawing nothing lets a layout drop the glyphs it made, as its own drawing
// does: a thousand lines of them would be megabytes.
void dropGlyphs(QPainter& painter, const QTextLayout& layout) {
    layout.draw(&painter, QPointF(), {}, QRectF(0, -1e7, 1, 1));
}
}  // namespace

TraceMemo::TraceMemo(QWidget* parent) : QPlainTextEdit(parent) {
    auto* doc = new QTextDocument(this);
    auto* layout = new TraceLayout(doc, *this);
    // As the memo sets up the document it makes itself.
    layout->setPaintDevice(viewport());
    doc->setDocumentLayout(layout);
    doc->setDefaultFont(font());
    setDocument(doc);
}

void TraceMemo::setFontWhenShown(const QFont& font) {
    if (isVisible()) {
        setFont(font);
        return;
    }
    // Polishing, which the window does to every child when it shows, is too
    // early: it reaches the hidden memos too.
    fontWhenShown_ = font;
}

void TraceMemo::showEvent(QShowEvent* event) {
    if (fontWhenShown_) {
        setFont(*fontWhenShown_);
        fontWhenShown_.reset();
    }
    QPlainTextEdit::showEvent(event);
}

void TraceMemo::keepGlyphsOfNewestLines(const QTextBlock& block) {
    const int n = block.blockNumber();
    if (n < document()->blockCount() - kKeptLines || block.layout()->cacheEnabled()) return;
    block.layout()->setCacheEnabled(true);
    keptBlocks_.push_back(n);
}

void TraceMemo::releaseOlderLines(QPainter& painter) {
    const int newest = document()->blockCount() - 1;
    std::erase_if(keptBlocks_, [&](int n) {
        if (n > newest - kKeptLines && n <= newest) return false;
        // Numbers, not blocks: a cleared memo's blocks are gone; another
        // block by that number only loses glyphs it can make again.
        const QTextBlock b = document()->findBlockByNumber(n);
        if (b.isValid() && b.layout()->cacheEnabled()) {
            b.layout()->setCacheEnabled(false);
            dropGlyphs(painter, *b.layout());
        }
        return true;
    });
}

bool TraceMemo::plainLinesOnly(const QAbstractTextDocumentLayout::PaintContext& context) const {
    return context.selections.isEmpty() && isReadOnly() &&
           !(textInteractionFlags() & Qt::TextSelectableByKeyboard) && !backgroundVisible() &&
           !document()->isEmpty() && !overwriteMode();
}

void TraceMemo::paintEvent(QPaintEvent* event) {
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    if (!plainLinesOnly(context)) {
        QPlainTextEdit::paintEvent(event);
        return;
    }
    // As QPlainTextEdit paints its blocks, each line drawn in part.
    QPainter painter(viewport());
    QPointF offset(contentOffset());
    QRect exposed = event->rect();
    const QRect viewportRect = viewport()->rect();
    const qreal maximumWidth = document()->documentLayout()->documentSize().width();
    painter.setBrushOrigin(offset);
    const int maxX = int(offset.x() + qMax(qreal(viewportRect.width()), maximumWidth) -
                         document()->documentMargin());
    exposed.setRight(qMin(exposed.right(), maxX));
    painter.setClipRect(exposed);
    painter.setPen(context.palette.text().color());
    const bool fixedPitch = QFontInfo(font()).fixedPitch();
    releaseOlderLines(painter);
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF r = blockBoundingRect(block).translated(offset);
        if (block.isVisible() && r.bottom() >= exposed.top() && r.top() <= exposed.bottom()) {
            if (block.blockFormat().background().style() == Qt::NoBrush) {
                keepGlyphsOfNewestLines(block);
                drawShownPart(painter, block, offset, exposed, fixedPitch);
            } else {
                block.layout()->draw(&painter, offset, {}, exposed);
            }
        }
        offset.ry() += r.height();
        if (offset.y() > viewportRect.height()) break;
    }
}

void TraceMemo::drawShownPart(QPainter& painter, const QTextBlock& block, QPointF offset,
                              const QRect& exposed, bool fixedPitch) {
    const QTextLayout& layout = *block.layout();
    // Where a character is follows from its index alone when every one has
    // the same advance: printable ASCII in a fixed-pitch face, as hex lines are.
    const QString text = block.text();
    const bool evenAdvances = fixedPitch && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                                  return c.unicode() >= 0x20 && c.unicode() < 0x7F;
                              });
    if (!evenAdvances) {
        layout.draw(&painter, offset, {}, exposed);
        return;
    }
    // A glyph may reach a little beyond its own advance: characters to spare on each side.
    constexpr int kSpare = 2;
    const QPointF at = offset + layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.textLength() <= 0 || line.y() + at.y() > exposed.bottom() ||
            line.y() + line.height() + at.y() < exposed.top())
            continue;
        const qreal advance = line.naturalTextWidth() / line.textLength();
        if (advance <= 0) continue;
        const qreal left = exposed.left() - at.x() - line.x();
        const qreal right = exposed.right() + 1 - at.x() - line.x();
        const int start = line.textStart();
        const int end = start + line.textLength();
        const int from = std::max(start, start + int(std::floor(left / advance)) - kSpare);
        const int to = std::min(end, start + int(std::ceil(right / advance)) + kSpare);
        if (to <= from) continue;
        for (const QGlyphRun& run : line.glyphRuns(from, to - from)) painter.drawGlyphRun(at, run);
    }
    if (!layout.cacheEnabled()) dropGlyphs(painter, layout);
}

namespace {
// Styles whose scroll bar is the groove first, then the rest over it: the
// groove may be drawn apart, and the rest over a copy of it.
bool drawsGrooveFirst(const QStyle* style) {
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) style = proxy->baseStyle();
    return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}
}  // namespace

// The bar's parts as the style draws them, over `under` (or nothing).
QPixmap TraceScrollBar::drawn(QStyleOptionSlider option, QStyle::SubControls parts,
                              const QPixmap& under) const {
    const qreal ratio = devicePixelRatioF();
    QPixmap picture;
    if (under.isNull()) {
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
    } else {
        picture = under.copy();
    }
    option.subControls = parts;
    QPainter p(&picture);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
    return picture;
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
        if (drawsGrooveFirst(style())) {
            Look bare = now;
            bare.slider = QRect();
            if (groove_.isNull() || bare != grooveLook_) {
                groove_ = drawn(option, QStyle::SC_ScrollBarGroove, QPixmap());
                grooveLook_ = bare;
            }
            picture_ = drawn(option, ~QStyle::SubControls(QStyle::SC_ScrollBarGroove), groove_);
        } else {
            picture_ = drawn(option, QStyle::SC_All, QPixmap());
        }
        pictured_ = now;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

}  // namespace mvr::gui::udptool
