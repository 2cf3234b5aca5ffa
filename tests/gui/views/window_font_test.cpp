// The windows' font: Verdana where the system has it, else its stand-in named
// first.  Either way it resolves to the faces, and draws the pictures, of the
// whole list of faces it stands for (Latin and Korean alike).
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "gui/common/fonts.h"

namespace {

QImage picture(const QFont& font, const QString& text) {
    QImage image(360, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

}  // namespace

TEST(WindowFont, DrawsAsTheWholeListOfFacesWouldDraw) {
    const QStringList whole = {"Verdana", "DejaVu Sans", "NanumGothic", "Noto Sans CJK KR"};
    const bool systemHasVerdana =
        QFontDatabase::families().contains("Verdana", Qt::CaseInsensitive);
    const QString text = QString::fromUtf8("Log in, then 접속 > 연결하기 0.0 V");
    const struct {
        int points;
        bool bold;
    } cases[] = {{8, false}, {9, false}, {9, true}, {11, true}, {26, true}};
    for (const auto& c : cases) {
        const QFont font = mvr::gui::verdanaFont(c.points, c.bold);
        QFont listed = font;
        listed.setFamilies(whole);
        EXPECT_EQ(font.families().value(0) == "Verdana", systemHasVerdana) << c.points;
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(listed).family()) << c.points;
        EXPECT_EQ(QFontInfo(font).bold(), c.bold) << c.points;
        EXPECT_EQ(picture(font, text), picture(listed, text)) << c.points << " " << c.bold;
    }
}
