// The trace memos' font skips text shaping: hex lines look exactly as shaped ones.
#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>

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
