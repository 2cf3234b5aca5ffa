// The main tool's style defers only the menu bar's extension icon: what it
// draws is the base style's icon, pixel for pixel, and every other icon and
// metric is the base style's own.
#include "gui/common/deferred_icon_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

QImage drawn(const QIcon& icon, int side, QIcon::Mode mode) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, image.rect(), Qt::AlignCenter, mode);
    return image;
}

}  // namespace

TEST(DeferredIconStyle, TheExtensionIconIsTheBaseStylesAndTheRestUntouched) {
    std::unique_ptr<QStyle> base(QStyleFactory::create("Fusion"));
    ASSERT_NE(base, nullptr);
    mvr::gui::DeferredIconStyle style(QStyleFactory::create("Fusion"));
    const QIcon want = base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon got = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(got.isNull());
    EXPECT_EQ(got.availableSizes(), want.availableSizes());
    for (int side : {8, 16, 24, 32}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            EXPECT_EQ(got.actualSize(QSize(side, side), mode),
                      want.actualSize(QSize(side, side), mode));
            EXPECT_EQ(got.pixmap(side, mode).toImage(), want.pixmap(side, mode).toImage()) << side;
            EXPECT_EQ(drawn(got, side, mode), drawn(want, side, mode)) << side;
        }
    }
    EXPECT_EQ(got.pixmap(QSize(16, 16), 2.0).toImage(), want.pixmap(QSize(16, 16), 2.0).toImage());
    for (auto other :
         {QStyle::SP_DialogOkButton, QStyle::SP_ArrowDown, QStyle::SP_TitleBarCloseButton})
        EXPECT_EQ(style.standardIcon(other).pixmap(16).toImage(),
                  base->standardIcon(other).pixmap(16).toImage());
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarExtensionExtent),
              base->pixelMetric(QStyle::PM_ToolBarExtensionExtent));
}

// Counts what the deferring style asks of the style under it.
class CountingStyle final : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton) ++extensionAsks;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    mutable int extensionAsks = 0;
};

// A menu bar made under the style does not read the extension icon; once too
// narrow for its menus it shows the extension button with that icon.
TEST(DeferredIconStyle, TheMenuBarReadsTheExtensionIconOnlyWhenItIsShown) {
    const QString before = QApplication::style()->name();
    auto* counting = new CountingStyle;
    QApplication::setStyle(new mvr::gui::DeferredIconStyle(counting));
    {
        QMainWindow window;
        QMenuBar* bar = window.menuBar();
        for (const char* title : {"First menu", "Second menu", "Third menu", "Fourth menu"})
            bar->addMenu(title);
        EXPECT_EQ(counting->extensionAsks, 0);
        window.resize(120, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QToolButton* extension = nullptr;
        for (auto* b : bar->findChildren<QToolButton*>())
            if (b->isVisible()) extension = b;
        ASSERT_NE(extension, nullptr);
        std::unique_ptr<QStyle> base(QStyleFactory::create("Fusion"));
        const QIcon want = base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        EXPECT_EQ(extension->grab().toImage(), [&] {
            // The same button drawn with the base style's icon.
            extension->setIcon(want);
            return extension->grab().toImage();
        }());
        EXPECT_EQ(counting->extensionAsks, 1);
    }
    QApplication::setStyle(QStyleFactory::create(before));
}
