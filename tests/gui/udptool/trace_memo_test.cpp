// The trace memos' font skips text shaping: hex lines look exactly as shaped ones.
#include "gui/udptool/trace_memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <memory>

#include "core/device/formatters.h"
#include "gui/udptool/main_form.h"
#include "tests/core/udp/udp_fixtures.h"
#include "tests/support_qt/on_screen.h"

namespace {

QImage memoPicture(const QFont& font, const QStringList& lines) {
    QPlainTextEdit memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.setFont(font);
    memo.resize(420, 120);
    for (const QString& line : lines) memo.appendPlainText(line);
    return memo.grab().toImage();
}

TEST(TraceMemo, HexLinesLookTheSameWithoutShaping) {
    const auto reply = mvr::udp::test::StatusReplyBytes({.w = {{6, 231}, {7, 535}}});
    const QStringList lines = {
        "<0> CCCCAAAA0042125300000000",
        "<1> " + QString::fromStdString(mvr::device::BytesToHex(reply)),
        "<999> CCCCAAAA00421253FFFF0000",
    };
    QFont shaped = mvr::gui::udptool::traceFont();
    EXPECT_TRUE(shaped.styleStrategy() & QFont::PreferNoShaping);
    shaped.setStyleStrategy(QFont::PreferDefault);
    const QImage fast = memoPicture(mvr::gui::udptool::traceFont(), lines);
    EXPECT_FALSE(fast.isNull());
    EXPECT_EQ(fast, memoPicture(shaped, lines));
}

}  // namespace

namespace {

// Opaque scroll bars must cover every pixel of their own: what they paint on a
// transparent picture leaves nothing to show through.
TEST(TraceMemo, ScrollBarsCoverWhatTheyOwn) {
    std::unique_ptr<QPlainTextEdit> memo(mvr::gui::udptool::makeTraceMemo(nullptr, "Memo2"));
    memo->resize(300, 90);
    for (int i = 0; i < 40; ++i)
        memo->appendPlainText(QString("<%1> ").arg(i) + QString(200, QChar('A')));
    memo->show();
    for (QScrollBar* bar : {memo->verticalScrollBar(), memo->horizontalScrollBar()}) {
        ASSERT_TRUE(bar->isVisible());
        QImage picture(bar->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        bar->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        bool covered = true;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                covered = covered && qAlpha(picture.pixel(x, y)) == 255;
        EXPECT_TRUE(covered) << bar->orientation();
    }
}

}  // namespace

namespace {

using mvr::gui::udptool::makeTraceMemo;

using mvr::test::onScreen;

// A plain bar of the same size and state, as Qt paints it.
QImage plainBar(const QScrollBar& bar) {
    QScrollBar plain(bar.orientation());
    plain.setStyle(bar.style());
    plain.resize(bar.size());
    plain.setRange(bar.minimum(), bar.maximum());
    plain.setPageStep(bar.pageStep());
    plain.setSingleStep(bar.singleStep());
    plain.setValue(bar.value());
    return plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the scroll bars the style draws for the memo's own bars.
class CountingStyle final : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    mutable int memoBarsDrawn = 0;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_ScrollBar &&
            dynamic_cast<const mvr::gui::udptool::TraceScrollBar*>(widget))
            ++memoBarsDrawn;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// Line after line, both bars on screen always look as plain bars in the same
// state; once the memo is full, a new line has the style draw neither.
TEST(TraceMemo, ScrollBarsShowWhatPlainBarsShowAndDrawOnlyWhenThatMoves) {
    std::unique_ptr<QPlainTextEdit> memo(makeTraceMemo(nullptr, "Memo2"));
    CountingStyle style;
    QScrollBar* vertical = memo->verticalScrollBar();
    QScrollBar* horizontal = memo->horizontalScrollBar();
    vertical->setStyle(&style);
    horizontal->setStyle(&style);
    memo->resize(300, 110);
    memo->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(memo.get()));
    const auto line = [](int i, int width) {
        return QString("<%1> ").arg(i) + QString(width, QChar('C'));
    };
    for (int i = 0; i < 140; ++i) {
        // Longer lines for a while: the horizontal range moves too.
        memo->appendPlainText(line(i, 40 + std::min(i, 60) * 4));
        const int before = style.memoBarsDrawn;
        QApplication::processEvents();
        for (QScrollBar* bar : {vertical, horizontal}) {
            if (!bar->isVisible()) continue;
            ASSERT_EQ(onScreen(*bar), plainBar(*bar)) << "line " << i << " " << bar->orientation();
        }
        if (i >= 100) {
            EXPECT_EQ(style.memoBarsDrawn, before) << "line " << i;
        }
    }
    ASSERT_TRUE(vertical->isVisible() && horizontal->isVisible());
    ASSERT_EQ(vertical->value(), vertical->maximum());
    // Scrolled by hand, and back to the start as the trace's reset does.
    vertical->setValue(3);
    horizontal->setValue(horizontal->maximum());
    QApplication::processEvents();
    EXPECT_EQ(onScreen(*vertical), plainBar(*vertical));
    EXPECT_EQ(onScreen(*horizontal), plainBar(*horizontal));
    memo->clear();
    for (int i = 0; i < 12; ++i) memo->appendPlainText(line(i, 8));
    QApplication::processEvents();
    ASSERT_TRUE(vertical->isVisible());
    EXPECT_EQ(onScreen(*vertical), plainBar(*vertical));
}

// A page clicked on the vertical bar scrolls as on a plain memo.
TEST(TraceMemo, PagingTheBarScrollsAsAPlainMemo) {
    std::unique_ptr<QPlainTextEdit> memo(makeTraceMemo(nullptr, "memo1"));
    QPlainTextEdit plain;
    plain.setReadOnly(true);
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setFont(mvr::gui::udptool::traceFont());
    for (QPlainTextEdit* m : {memo.get(), &plain}) {
        m->resize(300, 113);
        for (int i = 0; i < 60; ++i) m->appendPlainText(QString("<%1> CCCCAAAA").arg(i));
        m->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
        m->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        m->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        m->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QApplication::processEvents();
    }
    EXPECT_GT(plain.verticalScrollBar()->value(), 0);
    EXPECT_EQ(memo->verticalScrollBar()->value(), plain.verticalScrollBar()->value());
    EXPECT_EQ(memo->cursorForPosition(QPoint(2, 2)).blockNumber(),
              plain.cursorForPosition(QPoint(2, 2)).blockNumber());
}

}  // namespace

namespace {

// A plain memo set up as the window's, for comparison.
std::unique_ptr<QPlainTextEdit> plainMemo() {
    auto m = std::make_unique<QPlainTextEdit>();
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setFont(mvr::gui::udptool::traceFont());
    return m;
}

QString hexLine(int n) {
    QString hex;
    for (int i = 0; i < 319; ++i) hex += QString::asprintf("%02X", (i * 37 + n * 11) & 0xFF);
    return QString("<%1> ").arg(n) + hex;
}

// A memo as big as in the window's trace panel, twelve lines in, shown.
void fillAndShow(QPlainTextEdit* m) {
    m->resize(520, 130);
    for (int i = 0; i < 12; ++i) m->appendPlainText(hexLine(i));
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
}

// The memo draws only what shows of each line: its viewport looks exactly as
// a plain memo's, painted whole, scrolled sideways, line after line as they
// come, and with a selection.
TEST(TraceMemo, ShowsEachLineAsAPlainMemo) {
    std::unique_ptr<QPlainTextEdit> memo(makeTraceMemo(nullptr, "memo1"));
    const auto plain = plainMemo();
    for (QPlainTextEdit* m : {memo.get(), plain.get()}) {
        ASSERT_NO_FATAL_FAILURE(fillAndShow(m));
    }
    const auto same = [&](const char* what) {
        QApplication::processEvents();
        EXPECT_EQ(onScreen(*memo->viewport()), onScreen(*plain->viewport())) << what;
        EXPECT_EQ(memo->viewport()->grab().toImage(), plain->viewport()->grab().toImage()) << what;
    };
    same("shown");
    for (const int x : {1, 333, 1000, plain->horizontalScrollBar()->maximum()}) {
        memo->horizontalScrollBar()->setValue(x);
        plain->horizontalScrollBar()->setValue(x);
        same("scrolled sideways");
    }
    memo->horizontalScrollBar()->setValue(0);
    plain->horizontalScrollBar()->setValue(0);
    for (int i = 12; i < 30; ++i) {
        memo->appendPlainText(hexLine(i));
        plain->appendPlainText(hexLine(i));
        same("appended");
        if (HasFailure()) return;
    }
    // Only the newest lines keep what their repaints reuse; the lines above let it go.
    for (int n = 0; n < 20; ++n)
        EXPECT_FALSE(memo->document()->findBlockByNumber(n).layout()->cacheEnabled()) << n;
    for (QPlainTextEdit* m : {memo.get(), plain.get()}) {
        QTextCursor c = m->textCursor();
        c.setPosition(m->document()->findBlockByNumber(25).position() + 3);
        c.setPosition(m->document()->findBlockByNumber(27).position() + 40,
                      QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
    same("selected");
}

}  // namespace

namespace {

// Lines keep coming while the engineer looks at the memo: whatever is selected
// or scrolled to, the window shows what a plain memo shows, line after line,
// also once the memo has been cleared and fills again.
TEST(TraceMemo, NewLinesShowAsOnAPlainMemoWhateverIsSelected) {
    struct Case {
        const char* what;
        int anchorLine, anchorColumn;  // -1: no selection
        int line, column;              // the cursor's end; -1 in line: the memo's end
        bool scrolledUp;
    };
    const Case cases[] = {
        {"nothing selected", -1, 0, 0, 0, false}, {"part of two lines", 8, 3, 10, 40, false},
        {"down to the end", 9, 5, -1, 0, false},  {"up from the end", -1, 0, 9, 5, false},
        {"scrolled up", -1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QPlainTextEdit> memo(makeTraceMemo(nullptr, "memo1"));
        const auto plain = plainMemo();
        for (QPlainTextEdit* m : {memo.get(), plain.get()}) {
            ASSERT_NO_FATAL_FAILURE(fillAndShow(m));
            QTextDocument* doc = m->document();
            const auto at = [&](int line, int column) {
                return line < 0 ? doc->characterCount() - 1
                                : doc->findBlockByNumber(line).position() + column;
            };
            QTextCursor cursor = m->textCursor();
            if (c.anchorLine >= 0 || c.line != 0) {
                // "up from the end": the anchor sits at the end, the cursor above it.
                cursor.setPosition(c.anchorLine >= 0 ? at(c.anchorLine, c.anchorColumn)
                                                     : at(-1, 0));
                cursor.setPosition(at(c.line, c.column), QTextCursor::KeepAnchor);
                m->setTextCursor(cursor);
            }
            if (c.scrolledUp) m->verticalScrollBar()->setValue(2);
            QApplication::processEvents();
        }
        for (int i = 12; i < 40; ++i) {
            if (i == 30) {
                memo->clear();
                plain->clear();
            }
            memo->appendPlainText(hexLine(i));
            plain->appendPlainText(hexLine(i));
            QApplication::processEvents();
            ASSERT_EQ(onScreen(*memo->viewport()), onScreen(*plain->viewport())) << "line " << i;
            ASSERT_EQ(memo->verticalScrollBar()->value(), plain->verticalScrollBar()->value());
        }
        EXPECT_EQ(memo->toPlainText(), plain->toPlainText());
        EXPECT_EQ(memo->textCursor().selectedText(), plain->textCursor().selectedText());
    }
}

}  // namespace

namespace {

// The bars come and go as on a plain memo: as lines arrive, grow longer than
// the memo is wide, and after the memo is cleared; the window shows the same.
TEST(TraceMemo, BarsComeAndGoAsOnAPlainMemo) {
    std::unique_ptr<QPlainTextEdit> memo(makeTraceMemo(nullptr, "memo1"));
    const auto plain = plainMemo();
    for (QPlainTextEdit* m : {memo.get(), plain.get()}) {
        m->resize(300, 120);
        m->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    }
    struct Step {
        const char* what;
        int lines, width;  // lines appended, characters each
        bool clearFirst;
    };
    const Step steps[] = {
        {"a few short lines", 3, 8, false},   {"enough to scroll", 12, 8, false},
        {"one long line", 1, 200, false},     {"cleared, one long line", 1, 200, true},
        {"cleared, short lines", 4, 8, true}, {"then many long ones", 20, 300, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (QPlainTextEdit* m : {memo.get(), plain.get()}) {
            if (s.clearFirst) m->clear();
            for (int i = 0; i < s.lines; ++i)
                m->appendPlainText(QString("<%1> ").arg(i) + QString(s.width, QChar('A')));
        }
        QApplication::processEvents();
        QApplication::processEvents();
        for (auto bar : {&QPlainTextEdit::verticalScrollBar, &QPlainTextEdit::horizontalScrollBar})
            EXPECT_EQ(((*memo).*bar)()->isVisible(), ((*plain).*bar)()->isVisible());
        EXPECT_EQ(memo->viewport()->geometry(), plain->viewport()->geometry());
        EXPECT_EQ(onScreen(*memo), onScreen(*plain));
    }
}

}  // namespace
