#pragma once
// The two trace memos ("송신 데이타", "수신 데이타"): read-only, unwrapped hex
// lines in a monospaced face, appended twice a second while polling.
#include <QFont>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <optional>
#include <vector>

class QStyleOptionSlider;
class QTextBlock;
class QWidget;

namespace mvr::gui::udptool {

// The font of the two trace memos.
QFont traceFont();

// A memo as the window shows it, with the scroll bars below.
QPlainTextEdit* makeTraceMemo(QWidget* parent, const char* name);

// A trace memo.  A received line is 650 characters of hex, of which the memo
// shows about eighty; a plain memo hands every glyph of each line it repaints
// to the painter, which looks each one up and clips it away.  This one draws
// only the characters that reach into what is repainted, at the places the
// line's layout gives them: the same pixels.  While anything beyond plain
// lines is to be shown (a selection, a cursor, a placeholder), it paints as a
// plain memo.
//
// A line appended below the others leaves the line before it as it was: a
// plain memo lays that line out again and repaints it, with the same result.
// This one lays out and paints the new line alone while it shows plain lines
// (with a selection or a cursor the line before may look different: then as
// a plain memo does).  The new line keeps the glyphs of its layout for the
// paint that follows.
class TraceMemo final : public QPlainTextEdit {
public:
    explicit TraceMemo(QWidget* parent = nullptr);

    // The memo's face from when it is first shown on: a memo that stays
    // hidden until the login loads no monospaced face at the start.
    void setFontWhenShown(const QFont& font);

    // Nothing shown but the lines themselves.
    bool showsPlainLines() const { return plainLinesOnly(getPaintContext()); }
    // The newest lines are repainted with each of the next few lines; their
    // layouts keep their glyphs meanwhile, and let them go as the lines move up.
    void keepGlyphsOfNewestLines(const QTextBlock& block);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QFont> fontWhenShown_;
    bool plainLinesOnly(const QAbstractTextDocumentLayout::PaintContext& context) const;
    void releaseOlderLines(QPainter& painter);
    std::vector<int> keptBlocks_;
    static void drawShownPart(QPainter& painter, const QTextBlock& block, QPointF offset,
                              const QRect& exposed, bool fixedPitch);
};

// A memo's scroll bar.  Every new line moves the vertical bar's range, and the
// memo then lays its bars out again and raises each above the other: both
// bars repaint with every line.  Yet once a few dozen lines are in, the slider
// keeps its smallest length at the bottom and nothing they show changes.  So
// each bar keeps the picture it painted last and paints it again as long as
// what it shows is the same (the slider's place and length, the ends, size,
// state, palette), and draws anew only when that moves.  While the pointer is
// over it or a button is down, the style paints it as usual (hover and press).
// It paints every pixel it owns (opaque): the memo's frame and the group box
// behind it never repaint with it.  The groove, which fills the whole bar,
// is drawn once for each size and look: a new slider is drawn over it.
class TraceScrollBar final : public QScrollBar {
public:
    explicit TraceScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QSize size;
        qreal ratio = 1;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool empty = false;
        bool upsideDown = false;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(const QStyleOptionSlider& option) const;
    QPixmap drawn(QStyleOptionSlider option, QStyle::SubControls parts, const QPixmap& under) const;

    QPixmap picture_;
    Look pictured_;
    // The groove alone, what the style draws first, and its look (the slider
    // left out): while the slider moves or changes its length, only the
    // slider and the arrows are drawn again, over it.
    QPixmap groove_;
    Look grooveLook_;
};

}  // namespace mvr::gui::udptool
