/*
 * Compares the pixmaps the views use with a reference rendered during the test, so no stored
 * images have to be kept in step with the SVG files.
 */
#include "gui/views/pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Each picture at the size a view shows it, against Qt Svg's renderer drawing
// the same file straight onto a transparent picture with antialiasing.
TEST(Pictures, EachIsDrawnAsTheSvgRendererDrawsItAtItsSize) {
    const struct {
        const char* file;
        QSize size;
    } pictures[] = {
        {"ac_source.svg", {73, 65}},
        {"rectifier.svg", {113, 43}},
        {"load.svg", {70, 63}},
        {"battery_charge.svg", {65, 69}},
        {"battery_discharge.svg", {65, 69}},
        {"lamp_normal.svg", {18, 18}},
        {"lamp_alarm.svg", {18, 18}},
        {"alarm_alarm.svg", {16, 16}},
        {"alarm_normal.svg", {32, 32}},
        {"cell_wiring.svg", {273, 185}},
    };
    for (const auto& p : pictures) {
        QSvgRenderer renderer(QStringLiteral(":/pictures/") + p.file);
        // An invalid renderer would draw nothing and leave a blank reference, so the test stops
        // here.
        ASSERT_TRUE(renderer.isValid()) << p.file;
        QImage expected(p.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, and the SVG does not have to cover them all.
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // Both images need the same pixel format before they can be compared.
        const QImage shown = mvr::gui::SvgPixmap(p.file, p.size)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown.size(), p.size) << p.file;
        EXPECT_TRUE(shown == expected) << p.file;
    }
    // An unknown name gives a null pixmap, not a blank one of the requested size.
    EXPECT_TRUE(mvr::gui::SvgPixmap("no_such_picture.svg", {16, 16}).isNull());
}

}  // namespace
