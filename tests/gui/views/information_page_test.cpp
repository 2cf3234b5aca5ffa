// The Information tab against the simulator's model: what a widget decides
// (which frames, lamps, labels and nodes it shows), and one screenshot per
// plant state for a person to look at.
#include "gui/views/information_page.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <map>
#include <set>

#include "core/link/frames.h"
#include "gui/views/clickable_label.h"
#include "gui/views/dry_contact_windows.h"
#include "gui/views/pictures.h"
#include "gui/views/plant_diagram.h"
#include "tests/gui/views/model_snapshot.h"

namespace mvr::gui {
namespace {

// What the page reported through its hooks. The page gets callbacks instead of a main window, so a
// test reads here what the window would have been told.
struct HookLog {
    int counterOpened = 0;
    int counterClosed = 0;
    int dryClosed = 0;
    std::vector<forms::Batch> batches;
};

class InformationPageTest : public ::testing::Test {
protected:
    // The snapshot is filled before any page exists, so a test that calls showStatus() without a
    // poll already has valid data to display.
    InformationPageTest() : model(test::StillModel()) { test::ReadAll(model, snapshot); }

    ViewHooks hooks() {
        ViewHooks h;
        // Reads the member at each call, so a test may change level after the page has been built.
        h.userLevel = [this] { return level; };
        h.tcpLink = [] { return false; };
        h.counterDialogOpened = [this] { ++log.counterOpened; };
        h.counterDialogClosed = [this] { ++log.counterClosed; };
        h.dryContactWindowClosed = [this] { ++log.dryClosed; };
        h.startCounterWrites = [this](const forms::Batch& b) { log.batches.push_back(b); };
        return h;
    }

    // Built at the first call and kept for the rest of the test. It works on the fixture's own
    // snapshot, which is why poll() can refresh that and call showStatus() without passing
    // anything. The snapshot is declared before page_ and so outlives it.
    InformationPage& page() {
        if (!page_) {
            page_ = std::make_unique<InformationPage>(snapshot, hooks());
            page_->resize(InformationPage::kWidth, InformationPage::kHeight);
        }
        return *page_;
    }

    // A status poll: the model's registers into the snapshot, then the display.
    void poll() {
        test::ReadStatus(model, snapshot);
        page().showStatus();
    }
    // Two polls and a Timer3 tick bring both alarm views up.
    void settle() {
        poll();
        poll();
        page().alarmListTick();
    }

    QString text(const char* name) { return page().findChild<QLabel*>(name)->text(); }
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
    // everything here, because many tests never show the page.
    bool shown(const char* name) { return !page().findChild<QWidget*>(name)->isHidden(); }
    // The frame (1-11) a flow line shows.
    int visibleFrame(const char* line) {
        auto* flow = page().findChild<FlowLine*>(line);
        auto* layer = page().findChild<FlowLayer*>("FlowLines");
        EXPECT_TRUE(flow && layer && !layer->isHidden()) << line;
        // Frames start at 1, so 0 stands for a line that was not found and matches no expected
        // frame.
        return flow ? flow->frame() : 0;
    }
    QStringList items(const char* tree) {
        QStringList out;
        // Walks the whole tree, each parent before its children, so the list starts with the top
        // node ("Normal" or "Alarm" in TreeViewM1).
        QTreeWidgetItemIterator it(page().findChild<QTreeWidget*>(tree));
        for (; *it; ++it) out << (*it)->text(0);
        return out;
    }

    sim::ControllerModel model;
    device::DeviceSnapshot snapshot;
    int level = 2;
    HookLog log;
    std::unique_ptr<InformationPage> page_;
};

TEST_F(InformationPageTest, HiddenUntilTheFirstStatusBlockThenTimersRun) {
    EXPECT_FALSE(shown("MainPanel"));
    EXPECT_FALSE(shown("FlatGroupBoxDry"));
    EXPECT_TRUE(page().timer4()->isActive());
    EXPECT_EQ(page().timer4()->interval(), 100);
    EXPECT_FALSE(page().timer3()->isActive());
    // No poll is needed first: the constructor has read the registers. This first display is what
    // reveals the panels and starts Timer3.
    const device::StatusDisplay d = page().showStatus();
    EXPECT_TRUE(shown("MainPanel"));
    EXPECT_TRUE(shown("TreeViewM"));
    EXPECT_TRUE(page().timer3()->isActive());
    EXPECT_EQ(page().timer3()->interval(), 2000);
    EXPECT_EQ(d.dateTimePanelText, " Date 2025-08-07 Time 09:30:00");
    EXPECT_EQ(d.ethernetPanelText, " Link Up : Full-Duplex 100M, TCP (RX:0,TX:0)");
}

TEST_F(InformationPageTest, NormalFloatCharging) {
    settle();
    // The first step shows frame 1, so three steps bring a line that runs forwards to frame 3.
    for (int i = 0; i < 3; ++i) page().flowTick();
    EXPECT_EQ(text("Label_AC3R"), "AC전압 : 221 V");
    EXPECT_EQ(text("Lable_DCV"), "DC전압 : 54.0 V");
    EXPECT_EQ(text("Lable_Batt"), "전류 : +8 A");
    EXPECT_EQ(text("Label_ChMode"), "충전모드 : 자동/FL모드");
    EXPECT_EQ(text("Label_SetV"), "Output Ref. : 54.0 V");
    EXPECT_TRUE(shown("Image_BattCh"));
    EXPECT_FALSE(shown("Image_BattDCh"));
    EXPECT_EQ(visibleFrame("Image_AC"), 3);
    EXPECT_EQ(visibleFrame("Image_Batt"), 3);
    EXPECT_EQ(items("TreeViewM1"), QStringList{"Normal"});
    test::SaveScreenshot(&page(), "information_float_charging");
}

TEST_F(InformationPageTest, AcFailedBatteryDischarging) {
    model.setReg(0x07, 0);
    // Signed 16-bit value: 0xFFF6 is 65526, and 65526 - 65536 = -10. The minus sign is what turns
    // the battery picture and its flow line to discharging.
    model.setReg(0x0D, 0xFFF6);  // -10 A
    model.setReg(0x19, 0x02);    // AC VOLT LOW
    model.setReg(0x0B, 505);
    settle();
    for (int i = 0; i < 3; ++i) page().flowTick();
    // With no AC the input and rectifier lines stay at frame 1 through all three steps, while the
    // system line, fed by the battery, moves on to 3.
    EXPECT_EQ(visibleFrame("Image_AC"), 1);
    EXPECT_EQ(visibleFrame("Image_Rect"), 1);
    EXPECT_EQ(visibleFrame("Image_Sys"), 3);
    EXPECT_EQ(visibleFrame("Image_Batt"), 10);  // 1, 11, 10: running backwards
    EXPECT_TRUE(shown("Image_BattDCh"));
    EXPECT_FALSE(shown("Image_BattCh"));
    EXPECT_EQ(text("Lable_Batt"), "전류 : -10 A");
    test::SaveScreenshot(&page(), "information_ac_failed_discharging");
}

TEST_F(InformationPageTest, SeveralAlarmsWithARectifierFault) {
    model.setReg(0x1A, 0x01);  // DC VOLT HIGH
    model.setReg(0x1C, 0x04);  // BATT TEMP1 SENSOR
    model.setReg(0x0E, 125);
    model.setReg(0x1D, 0x02);    // RECT #2 FAIL
    // 0xA1 is 1010 0001 in binary: three bits set, one for each of the three tags in the
    // rectifier's row.
    model.setReg(0x2B, 0xA1);    // UV OT COM
    // The high byte is the mask of used contacts and the low byte the mask of alarms, contact 1 in
    // bit 0. 0x1F uses all five; 0x05 sets bits 0 and 2.
    model.setReg(0x27, 0x1F05);  // contacts 1 and 3 in alarm
    settle();
    EXPECT_EQ(text("Label_BT"), "온도1 : Open");
    EXPECT_EQ(items("TreeViewM1"), (QStringList{"Alarm", "DC VOLT HIGH", "BATT TEMP1 SENSOR",
                                                "RECT #2 FAIL ( UV OT COM )"}));
    EXPECT_TRUE(shown("ImDry1Arm"));
    EXPECT_FALSE(shown("ImDry1Nor"));
    EXPECT_TRUE(shown("ImDry2Nor"));
    EXPECT_TRUE(shown("ImDry3Arm"));
    auto* list = page().findChild<QTreeWidget*>("TreeViewM1");
    EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
    auto* tree = page().findChild<QTreeWidget*>("TreeViewM");
    EXPECT_EQ(tree->topLevelItem(0)->foreground(0).color(), QColor(0x80, 0, 0));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->foreground(0).color(), QColor(Qt::blue));
    // Each node shows the picture of its state, in both views.
    const auto looksLike = [](QTreeWidgetItem* item, int picture) {
        return item->icon(0).pixmap(16, 16).toImage() ==
               AlarmIconPicture(picture).pixmap(16, 16).toImage();
    };
    EXPECT_TRUE(looksLike(list->topLevelItem(0), 2));
    EXPECT_TRUE(looksLike(list->topLevelItem(0)->child(0), 2));
    QTreeWidgetItem* dcGroup = tree->topLevelItem(0)->child(1);
    ASSERT_NE(dcGroup, nullptr);
    int alarms = 0;
    for (int i = 0; i < dcGroup->childCount(); ++i) {
        const bool alarm = dcGroup->child(i)->text(0) == "DC VOLT HIGH";
        alarms += alarm;
        EXPECT_TRUE(looksLike(dcGroup->child(i), alarm ? 2 : 1))
            << dcGroup->child(i)->text(0).toStdString();
    }
    // Proves that the alarm row was met in the loop. Without it, a group lacking that row would
    // pass with every node showing the normal picture.
    EXPECT_EQ(alarms, 1);
    // The icon checks above mean something only if the two pictures differ.
    EXPECT_FALSE(AlarmIconPicture(2).pixmap(16, 16).toImage() ==
                 AlarmIconPicture(1).pixmap(16, 16).toImage());
    page().flowTick();
    test::SaveScreenshot(&page(), "information_alarms_rectifier_fault");
}

TEST_F(InformationPageTest, TreeFollowsUsedMasksAtOnceAndListFollowsAlarmsOnTimer3) {
    settle();
    const QStringList treeBefore = items("TreeViewM");
    EXPECT_TRUE(treeBefore.contains("LOAD NFB2 OFF"));

    model.setReg(0x1F, 0x0F);  // LOAD NFB1/NFB2 no longer used
    poll();
    // The tree drops the node in the poll itself; no Timer3 tick is needed, unlike the alarm list
    // below.
    EXPECT_FALSE(items("TreeViewM").contains("LOAD NFB2 OFF"));
    EXPECT_EQ(items("TreeViewM1"), QStringList{"Normal"});

    model.setReg(0x1B, 0x01);  // BATT LOW VOLT
    poll();
    EXPECT_EQ(items("TreeViewM1"), QStringList{"Normal"});  // not before the tick
    page().alarmListTick();
    EXPECT_EQ(items("TreeViewM1"), (QStringList{"Alarm", "BATT LOW VOLT"}));
}

TEST_F(InformationPageTest, DryContactRowsAndNames) {
    model.setReg(0x27, 0x1502);  // used 1, 3, 5; contact 2 in alarm but unused
    poll();
    EXPECT_TRUE(shown("Lable_Contact1"));
    EXPECT_EQ(text("Lable_Contact1"), "AC FAIL");
    // For an unused contact both lamps and the name are hidden, and contact 2 shows that a set
    // alarm bit does not bring them back.
    for (const char* name :
         {"Lable_Contact2", "ImDry2Nor", "ImDry2Arm", "Lable_Contact4", "ImDry4Nor", "ImDry4Arm"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    EXPECT_TRUE(shown("ImDry5Nor"));
}

TEST_F(InformationPageTest, LongDryContactNamesAreShownWhole) {
    // Names as the controller may hold them: up to 27 characters, with or without blanks.
    const std::array<std::string, 5> names = {"MAIN AC INPUT FAILURE ALARM", "AC FAIL",
                                              "RECTIFIER MODULE 1 AND 2 OK",
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0", "BATT FUSE"};
    for (int k = 1; k <= 5; ++k) {
        const std::string& name = names[k - 1];
        // The last byte ahead of the name is its length, 27 for the first one. It must match the
        // bytes appended below.
        std::vector<std::uint8_t> data = {0x01, 0x07, static_cast<std::uint8_t>(k),
                                          1,    1,    static_cast<std::uint8_t>(name.size())};
        data.insert(data.end(), name.begin(), name.end());
        data.push_back(0);  // no mapped alarm
        const auto reply = model.handleFrame(link::PrivateFrame(0x64, data));
        ASSERT_EQ(reply.back(), 1) << name;  // accepted
    }
    // The names were changed in the model only, so everything is read again to bring them into the
    // snapshot before the poll displays them.
    test::ReadAll(model, snapshot);
    // All five contacts used and none in alarm, so every row is there to be measured.
    model.setReg(0x27, 0x1F00);
    poll();
    page().show();
    auto* group = page().findChild<QGroupBox*>("FlatGroupBoxDry");
    for (int k = 1; k <= 5; ++k) {
        const QString name = QString::fromStdString(names[k - 1]);
        auto* label = page().findChild<ClickableLabel*>(QString("Lable_Contact%1").arg(k));
        ASSERT_TRUE(label->isVisible()) << k;
        EXPECT_EQ(label->text(), name);
        EXPECT_EQ(label->toolTip(), name);
        // Every letter inside the label, and the label inside its row of the group.
        const QRect room = label->contentsRect();
        // Measured with the label's own font and text flags, so the text is laid out as the label
        // lays it out. A name that does not fit gives a rectangle larger than the room.
        const QRect need = QFontMetrics(label->font()).boundingRect(room, label->textFlags(), name);
        EXPECT_TRUE(room.contains(need)) << names[k - 1];
        EXPECT_TRUE(group->rect().contains(label->geometry())) << k;
        if (k < 5) {
            auto* next = page().findChild<QLabel*>(QString("Lable_Contact%1").arg(k + 1));
            EXPECT_LE(label->geometry().bottom(), next->geometry().top()) << k;
        }
    }
    test::SaveScreenshot(&page(), "information_long_contact_names");
}

TEST_F(InformationPageTest, FlowLinesMoveWithoutShowingOrHidingAWidget) {
    settle();
    page().show();
    auto* diagram = page().findChild<PlantDiagram*>("MainPanel");
    ASSERT_EQ(diagram->findChildren<FlowLine*>().size(), 4);
    // Every show or hide makes Qt look again for the widget under the pointer.
    struct Counter : QObject {
        int changes = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show || e->type() == QEvent::Hide) ++changes;
            // False lets the event go on to the widget, so counting does not change what happens.
            return false;
        }
    } counter;
    page().flowTick();  // the first step puts up the charging battery
    // Installed only after the page is shown and the battery picture is up, so those one-time show
    // events are not counted.
    for (QWidget* w : diagram->findChildren<QWidget*>()) w->installEventFilter(&counter);
    std::set<int> frames;
    // Eleven steps for eleven frames: the set reaches 11 only if no frame repeats, whichever frame
    // the line starts from.
    for (int tick = 0; tick < 11; ++tick) {
        page().flowTick();
        frames.insert(visibleFrame("Image_AC"));
    }
    EXPECT_EQ(frames.size(), 11u);  // the AC line went through all its frames
    EXPECT_EQ(counter.changes, 0);
}

// An animation step is on screen when flowTick returns, as a fresh paint of
// the whole page would show it; only the lines' own pixels change, each
// line's place shows its dashes moved on by 2 px (the battery line over the
// DC line where they meet).
TEST_F(InformationPageTest, AFlowStepPaintsTheLinesAtOnceAndNothingBeside) {
    settle();
    page().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page()));
    page().flowTick();  // puts up the charging battery
    // Lets the paints still pending from the first step finish, so that the first picture taken
    // for comparison is a settled one.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Takes the pixels already on the screen, while page().grab() paints the page anew. Both are
    // converted to RGB32 so that the images compare by colour in one format.
    const auto onScreen = [&] {
        return page()
            .screen()
            ->grabWindow(page().winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto* layer = page().findChild<FlowLayer*>("FlowLines");
    ASSERT_NE(layer, nullptr);
    // The lines' geometry is relative to the diagram; this offset turns it into page coordinates,
    // which the screenshots use.
    const QPoint diagramAt = layer->parentWidget()->mapTo(&page(), QPoint());
    QRegion lines;
    for (std::size_t i = 0; i < 4; ++i) lines += layer->line(i)->geometry().translated(diagramAt);
    const QRect ac = layer->line(0)->geometry().translated(diagramAt);
    const QColor track(0xdd, 0xe3, 0xe8);
    QImage before = onScreen();
    for (int step = 0; step < 11; ++step) {
        page().flowTick();
        const QImage shown = onScreen();
        // No events are processed between the step and the picture. A step that only scheduled its
        // repaint would still show the old frame here and fail.
        ASSERT_EQ(shown, page().grab().toImage().convertToFormat(QImage::Format_RGB32)) << step;
        QImage expected = shown.copy();
        {
            QPainter p(&expected);
            p.translate(diagramAt);
            // Painting the lines once more over a copy changes nothing only if the screen already
            // shows them at their current frames and in this order, later lines over earlier ones.
            // The block ends the painter before the image is compared.
            for (std::size_t i = 0; i < 4; ++i) layer->line(i)->paint(p, 1.0);
        }
        EXPECT_EQ(shown, expected) << step;
        bool besideSame = true;
        bool linesMoved = false;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const bool same = shown.pixel(x, y) == before.pixel(x, y);
                // A pixel inside any line's rectangle may change, and at least one has to; a pixel
                // outside must stay as it was in the step before.
                if (lines.contains(QPoint(x, y))) {
                    linesMoved = linesMoved || !same;
                } else {
                    besideSame = besideSame && same;
                }
            }
        }
        EXPECT_TRUE(besideSame) << step;
        EXPECT_TRUE(linesMoved) << step;
        // Dashes of 10 px every 22 px, starting 2 px further right each frame.
        const int frame = layer->line(0)->frame();
        // Frame 1 starts at 0, frame 2 at 2 and frame 11 at 20. One more step would be 22, a whole
        // period, so going back to frame 1 shows no jump.
        const int start = (frame - 1) * 22 / 11;
        const int middle = ac.top() + ac.height() / 2;
        // Offset 5 falls in the middle of the 10 px dash, and 16 in the middle of the 12 px gap,
        // where the bare track must show. Staying clear of the edges keeps blended pixels out of
        // the check.
        EXPECT_NE(QColor(shown.pixel(ac.left() + start + 5, middle)), track) << frame;
        EXPECT_EQ(QColor(shown.pixel(ac.left() + start + 16, middle)), track) << frame;
        before = shown;
    }
}

// The battery group's frame runs through its labels' rooms: they paint it
// behind their texts themselves, so a new value repaints no group box, and
// each looks as a plain label over the group does.
TEST_F(InformationPageTest, BatteryValuesRepaintNoGroupBoxAndLookAsOverTheGroup) {
    model.setReg(0x21, 0x0C);  // both temperature labels shown
    settle();
    page().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page()));
    QCoreApplication::processEvents();
    auto* group = page().findChild<QGroupBox*>("FlatGroupBox3");
    ASSERT_NE(group, nullptr);
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } count;
    // Installed after the first paints are done, so only repaints caused by the new values count.
    group->installEventFilter(&count);
    const QStringList names{"Lable_Batt", "Label_BT", "Label_BT2"};
    QStringList before;
    for (const QString& n : names) before << text(qPrintable(n));
    for (const int reg : {0x0D, 0x0E, 0x0F}) model.setReg(reg, 3);
    poll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Makes sure that all three texts really changed; otherwise a count of no paints would prove
    // nothing.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_NE(text(qPrintable(names[i])), before[i]) << names[i].toStdString();
    EXPECT_EQ(count.paints, 0);

    // Taken before the loop below, which hides and shows the labels and so disturbs the screen.
    const QImage screen =
        page().screen()->grabWindow(page().winId()).toImage().convertToFormat(QImage::Format_RGB32);
    for (const QString& n : names) {
        auto* label = page().findChild<QLabel*>(n);
        const QRect inDiagram(label->mapTo(page().diagram(), QPoint()), label->size());
        // What lies behind: the diagram and the group without this label.
        label->hide();
        QImage expected =
            page().diagram()->grab(inDiagram).toImage().convertToFormat(QImage::Format_RGB32);
        label->show();
        QLabel plain(label->text());
        plain.setFont(label->font());
        plain.setPalette(label->palette());
        plain.setAlignment(label->alignment());
        plain.resize(label->size());
        // DrawChildren without DrawWindowBackground leaves out the plain label's own background,
        // so its text lands on the group's picture as it would for a see-through label.
        plain.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect onScreen(label->mapTo(&page(), QPoint()), label->size());
        EXPECT_EQ(screen.copy(onScreen), expected) << n.toStdString();
    }
    test::SaveScreenshot(&page(), "information_battery_values");
}

TEST_F(InformationPageTest, AlarmTestBanner) {
    model.setReg(0x66, 1);
    model.setReg(0x67, 0x01);
    model.setReg(0x19, 0x01);
    settle();
    EXPECT_TRUE(shown("Lab_Alarm_Test"));
    page().flowTick();
    test::SaveScreenshot(&page(), "information_alarm_test");
    // Only 0x66 is cleared. The bits in 0x67 and 0x19 stay set, so the banner is shown to follow
    // 0x66 and not the alarms.
    model.setReg(0x66, 0);
    poll();
    EXPECT_FALSE(shown("Lab_Alarm_Test"));
}

// The value labels have rooms of their own: the longest texts the registers
// can make fit in them whole, and a new value never moves or resizes one.
TEST_F(InformationPageTest, ValueLabelsHoldTheirLongestTextsInPlace) {
    struct Extremes {
        int chargeLimit;    // 0x25
        int dischargeTest;  // 0x48
    };
    // The charge mode label can show only one of its two long texts at a time, so each gets a pass
    // of its own on the same page.
    for (const Extremes e : {Extremes{1, 0}, Extremes{0, 1}}) {
        for (const int reg : {0x07, 0x0A, 0x0B, 0x0C, 0x24, 0x26}) model.setReg(reg, 65535);
        // As a signed value 0x8001 is 32769 - 65536 = -32767, which takes six characters with its
        // sign.
        for (const int reg : {0x0D, 0x0E, 0x0F, 0x10}) model.setReg(reg, 0x8001);  // -32767
        model.setReg(0x21, 0x0C);  // both temperature labels shown
        model.setReg(0x25, e.chargeLimit);
        model.setReg(0x48, e.dischargeTest);
        poll();
        // Opens the counter group so that its labels are filled and measured too. The toggle at
        // the end of the pass closes it again; without that, the second pass would close it here
        // instead.
        page().toggleCountGroup();
        const std::map<std::string, QRect> before = [&] {
            std::map<std::string, QRect> m;
            for (QLabel* l : page().diagram()->findChildren<QLabel*>()) {
                // Labels that hold a picture or no text are left out; only the places of text
                // labels have to stay fixed.
                if (!l->text().isEmpty() && l->pixmap().isNull())
                    m[l->objectName().toStdString()] = l->geometry();
            }
            return m;
        }();
        for (const char* name :
             {"Label_AC3R", "Lable_DCV", "Lable_DCA", "Lable_Batt", "Label_BT", "Label_BT2",
              "Label_RT", "Label_ChMode", "Label_SetV", "Label_DA"}) {
            auto* label = page().findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << name << ": " << label->text().toStdString();
            EXPECT_LE(label->geometry().right(), label->parentWidget()->width()) << name;
        }
        if (e.chargeLimit) EXPECT_EQ(text("Label_DA"), "DA : 65535");
        EXPECT_EQ(text("Label_ChMode"),
                  e.chargeLimit ? "충전모드 : 충전전류제한" : "충전모드 : 축전지 방전시험");
        if (e.chargeLimit) test::SaveScreenshot(&page(), "information_longest_values");
        // The counters run to the edge of their group, which clips the longest ones.
        for (const char* name : {"Label_DchCnt", "Label_AcCnt", "Label_OpCnt"}) {
            auto* label = page().findChild<QLabel*>(name);
            // QRect::right() is left + width - 1, so adding 1 gives the true edge, which must meet
            // the group's width exactly.
            EXPECT_EQ(label->geometry().right() + 1, label->parentWidget()->width()) << name;
        }
        // Short values after the longest ones: a label that sized itself to its text would shrink
        // or move now.
        for (const int reg : {0x07, 0x0A, 0x0B, 0x0C, 0x24, 0x26}) model.setReg(reg, 1);
        for (const int reg : {0x0D, 0x0E, 0x0F, 0x10}) model.setReg(reg, 2);
        poll();
        for (const auto& [name, place] : before)
            EXPECT_EQ(page().findChild<QLabel*>(QString::fromStdString(name))->geometry(), place)
                << name;
        // The register counts tenths of a volt, so a raw 1 reads 0.1 V.
        EXPECT_EQ(text("Lable_DCV"), "DC전압 : 0.1 V");
        page().toggleCountGroup();
    }
}

TEST_F(InformationPageTest, StaleValuesAreGreyedAndTheFlowHoldsUntilTheNextReply) {
    settle();
    page().flowTick();
    page().setStale(true);
    // Noted after the page went stale, so the next step must leave this very frame in place.
    const int frame = visibleFrame("Image_AC");
    page().flowTick();
    EXPECT_EQ(visibleFrame("Image_AC"), frame);
    EXPECT_TRUE(shown("StaleNotice"));
    auto* dcv = page().findChild<QLabel*>("Lable_DCV");
    EXPECT_NE(dcv->palette().color(QPalette::WindowText), QColor(Qt::black));
    test::SaveScreenshot(&page(), "information_stale");

    // Nothing calls setStale(false): displaying a new status is enough to clear the stale state,
    // the notice and the grey text.
    poll();
    EXPECT_FALSE(page().stale());
    EXPECT_FALSE(shown("StaleNotice"));
    EXPECT_EQ(dcv->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(InformationPageTest, CounterGroupTogglesAndOpensTheAcCountDialog) {
    poll();
    auto* counts = page().findChild<QGroupBox*>("Count_GroupBox");
    EXPECT_TRUE(counts->isHidden());
    page().toggleCountGroup();
    EXPECT_FALSE(counts->isHidden());
    // The number in brackets is the time in seconds: 7 hours x 3600 = 25200.
    EXPECT_EQ(text("Label_AcCnt"), "AC 복전 후 7시간 (25200) : 14525");
    page().flowTick();
    test::SaveScreenshot(&page(), "information_counters");

    QTest::mouseClick(page().findChild<QLabel*>("Label_AcCnt"), Qt::LeftButton);
    EXPECT_EQ(log.counterOpened, 1);
    // The click returns with the dialog still open, so the dialog can be looked up under the
    // page's window and closed from here. Rejecting it has to report the closing once.
    auto* dialog = page().window()->findChild<QDialog*>("TfrmAC_Count");
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(log.counterClosed, 1);

    page().toggleCountGroup();
    EXPECT_TRUE(counts->isHidden());
}

TEST_F(InformationPageTest, DryContactLabelOpensItsStatusWindow) {
    model.setReg(0x27, 0x1F00);
    poll();
    page().show();
    QTest::mouseClick(page().findChild<QLabel*>("Lable_Contact2"), Qt::LeftButton);
    auto* form = page().window()->findChild<TForm1*>("TForm1");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), " Dry Contact #2");
    // Opening the window must not report a closing; the hook is for the window going away.
    EXPECT_EQ(log.dryClosed, 0);
}

}  // namespace
}  // namespace mvr::gui
