// The trace memos' font skips text shaping: hex lines look exactly as shaped ones.
#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "core/device/formatters.h"
#include "gui/udptool/main_form.h"
#include "tests/core/udp/udp_fixtures.h"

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
    QPlainTextEdit memo;
    memo.setLineWrapMode(QPlainTextEdit::NoWrap);
    memo.resize(300, 90);
    for (int i = 0; i < 40; ++i)
        memo.appendPlainText(QString("<%1> ").arg(i) + QString(200, QChar('A')));
    memo.show();
    for (QScrollBar* bar : {memo.verticalScrollBar(), memo.horizontalScrollBar()}) {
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
