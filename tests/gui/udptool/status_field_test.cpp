// The status page's fields are opaque: a new value repaints the field alone,
// and the field looks exactly as a plain line edit in its place.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "core/udp/status.h"
#include "gui/common/colours.h"
#include "gui/udptool/status_page.h"
#include "tests/core/udp/udp_fixtures.h"
#include "tests/support_qt/on_screen.h"

namespace {

using mvr::gui::udptool::StatusPage;

mvr::udp::StatusPage decoded(std::uint16_t dcTenths, std::uint16_t second) {
    const auto d = mvr::udp::test::StatusReplyBytes(
        {.w = {{0, 2025}, {1, 8}, {2, 7}, {5, second}, {6, 231}, {7, dcTenths}, {27, 3}},
         .c = {{0, 10}, {3, 1}, {4, 10}, {7, 254}, {80, 0xAB}}});
    return *mvr::udp::DecodeStatus(d);
}

struct PaintCount final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class StatusFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As in the window: the page in a scroll area, which fills its background.
        scroll.setWidget(page);
        scroll.resize(page->sizeHint() + QSize(20, 20));
        page->apply(decoded(535, 1));
        scroll.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
        QTest::qWait(50);  // the first paint
    }
    QLineEdit* field(const char* name) { return page->findChild<QLineEdit*>(name); }

    QScrollArea scroll;
    StatusPage* page = new StatusPage;
};

// What a field paints behind itself is what the page shows there without it:
// its frame's corners blend over the same pixels as before.
TEST_F(StatusFieldTest, AFieldPaintsWhatLiesBehindIt) {
    // In a group box, in the units' grid, in a group inside a group, centred.
    for (const char* name : {"edtDCV", "edtTime", "edtUV1", "edtACL_IP11", "edtDeviceID"}) {
        auto* f = page->findChild<mvr::gui::udptool::StatusField*>(name);
        ASSERT_NE(f, nullptr) << name;
        ASSERT_FALSE(f->text().isEmpty()) << name;
        const QRect place(f->mapTo(page, QPoint(0, 0)), f->size());
        const QImage shown = page->grab(place).toImage();
        f->hide();
        const QImage behind = page->grab(place).toImage();
        f->show();
        EXPECT_EQ(f->backdrop().convertToFormat(behind.format()), behind) << name;
        EXPECT_NE(shown, behind) << name;
    }
}

TEST_F(StatusFieldTest, ANewValueRepaintsTheFieldNotItsGroup) {
    auto* group = page->findChild<QGroupBox*>("gbMeasure");
    ASSERT_NE(group, nullptr);
    auto* dcv = page->findChild<mvr::gui::udptool::StatusField*>("edtDCV");
    QTRY_VERIFY(!dcv->backdrop().isNull());  // painted once, with the page
    PaintCount groupPaints, fieldPaints;
    group->installEventFilter(&groupPaints);
    field("edtDCV")->installEventFilter(&fieldPaints);
    page->apply(decoded(536, 1));
    QTRY_VERIFY(fieldPaints.paints > 0);
    QTest::qWait(50);
    EXPECT_EQ(field("edtDCV")->text(), "53.6 V");
    EXPECT_EQ(groupPaints.paints, 0);
}

}  // namespace

namespace {

using mvr::test::onScreen;

// On screen a field is its backdrop with a plain line edit painted over it,
// after new values and greyed as stale: the frame it paints from a picture is
// the frame the line edit draws.
TEST_F(StatusFieldTest, AFieldIsItsBackdropWithALineEditPaintedOverIt) {
    page->apply(decoded(536, 2));
    page->setStale(true);
    QTest::qWait(50);
    for (const char* name : {"edtDCV", "edtTime", "edtUV1", "edtACL_IP11", "edtDeviceID"}) {
        auto* f = page->findChild<mvr::gui::udptool::StatusField*>(name);
        ASSERT_NE(f, nullptr) << name;
        QLineEdit plain(f->text(), f->parentWidget());
        plain.hide();
        plain.resize(f->size());
        plain.setReadOnly(true);
        plain.setFocusPolicy(Qt::NoFocus);
        plain.setAlignment(f->alignment());
        plain.setPalette(f->palette());
        plain.setCursorPosition(0);
        plain.ensurePolished();
        QImage expected = f->backdrop().convertToFormat(QImage::Format_RGB32);
        {
            QPainter p(&expected);
            plain.render(&p, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        EXPECT_EQ(onScreen(*f), expected) << name;
    }
}

mvr::udp::StatusPage withRelays(std::uint16_t dcTenths, std::uint16_t relays) {
    const auto d = mvr::udp::test::StatusReplyBytes(
        {.w = {{0, 2025}, {1, 8}, {2, 7}, {6, 231}, {7, dcTenths}, {26, relays}, {27, 3}}});
    return *mvr::udp::DecodeStatus(d);
}

// The page follows every reply, also one that comes back to what a reply
// before the last said, and after a run of identical replies.
TEST(StatusPageReplies, EachReplyShowsWhatItSaysAfterRepeatsAndReturns) {
    StatusPage page;
    const auto a = withRelays(535, 0);
    const auto b = withRelays(541, 1);
    ASSERT_NE(a.text("edtDCV"), b.text("edtDCV"));
    ASSERT_NE(a.lamps.at("spACF_RY"), b.lamps.at("spACF_RY"));
    for (const auto* reply : {&a, &a, &b, &b, &a, &b}) {
        page.apply(*reply);
        EXPECT_EQ(page.fieldText("edtDCV").toStdString(), reply->text("edtDCV"));
        EXPECT_EQ(page.lampColour("spACF_RY"), reply->lamps.at("spACF_RY") == mvr::udp::Lamp::Red
                                                   ? mvr::gui::colours::kRed
                                                   : mvr::gui::colours::kLime);
    }
}

}  // namespace
