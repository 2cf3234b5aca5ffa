// The windows opened from the live views: rectifier grid, dry-contact status
// and mapping, BQL counter correction, battery wiring.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "gui/dialogs/dialog_host.h"
#include "gui/views/bql_count_dialogs.h"
#include "gui/views/dry_contact_windows.h"
#include "gui/views/rect_window.h"
#include "tests/gui/views/model_snapshot.h"

namespace mvr::gui {
namespace {

// Matches the caption exactly, so a caller must include the trailing space some captions carry.
// ADD_FAILURE does not end the test, and the caller still gets the null pointer.
QPushButton* button(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

TEST(TfrmRect, FillsBothUnitsAndPaintsTheAlarmColumn) {
    int opened = 0, closed = 0;
    ViewHooks hooks;
    hooks.rectifierWindowOpened = [&] { ++opened; };
    hooks.rectifierWindowClosed = [&] { ++closed; };
    auto model = test::StillModel();
    device::DeviceSnapshot s;
    test::ReadAll(model, s);
    // 0x00A4 sets bits 2, 5 and 7, and the alarm cell is expected to show three words for them.
    s.rectifierRecords[0].Flags = 0x00A4;
    // Read as a signed 16-bit number, 0xFFFB is 65531 - 65536 = -5, the "-5 C" expected below.
    s.rectifierRecords[0].Temperature = 0xFFFB;
    s.registerImage.set(0x22, 0x01);  // unit 2 not in use
    // Unit 2 gets a non-zero flag word as well, yet its alarm cell must read only "Unused ".
    s.rectifierRecords[1].Flags = 0x0100;

    TfrmRect window(hooks);
    // The opened hook runs in the constructor, before show().
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(window.windowTitle(), "정류유니트 관리 ");
    QTableWidget* grid = window.grid();
    EXPECT_EQ(grid->objectName(), "StringGridRect");
    // Row 0 holds the headings as ordinary items, so unit n is in row n and two units make three
    // rows.
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->columnCount(), 7);
    EXPECT_EQ(grid->item(0, 2)->text(), "DC 전압");
    EXPECT_EQ(grid->columnWidth(5), 270);
    EXPECT_EQ(grid->item(1, 0)->text(), "");  // cleared on opening

    // The constructor leaves the unit rows blank; the values appear only once a snapshot is passed
    // in here.
    window.showRectifiers(s);
    EXPECT_EQ(grid->item(1, 0)->text(), "01");
    EXPECT_EQ(grid->item(1, 2)->text(), "54.0V");
    EXPECT_EQ(grid->item(1, 4)->text(), "-5 C");
    EXPECT_EQ(grid->item(1, 5)->text(), "AF OT UV ");
    EXPECT_EQ(grid->item(2, 5)->text(), "Unused ");
    EXPECT_EQ(grid->item(2, 6)->text(), "---");
    window.show();
    test::SaveScreenshot(&window, "rectifier_window");

    // The painted cell: red with the words for unit 1, yellow "Unused" for unit 2.
    const QImage image = grid->viewport()->grab().toImage();
    // visualItemRect() gives viewport coordinates, which is why the viewport was grabbed and not
    // the whole grid. They match image pixels at a device pixel ratio of 1.
    const QRect cell1 = grid->visualItemRect(grid->item(1, 5));
    const QRect cell2 = grid->visualItemRect(grid->item(2, 5));
    // Three pixels in from the right edge the sample should hit the cell's fill, clear of the
    // words and the grid line.
    EXPECT_EQ(image.pixelColor(cell1.right() - 3, cell1.center().y()), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(cell2.right() - 3, cell2.center().y()), QColor(Qt::yellow));

    window.reject();  // the close box
    EXPECT_EQ(closed, 1);
}

// The parts of the dialog host a mapping window uses.
class MapHost final : public DialogHost {
public:
    bool tcp = false;
    device::DeviceSnapshot snap;
    // The dialog opens from maps and saves into edits. Keeping the two apart lets a test see which
    // one was touched.
    std::array<forms::AlarmMap, 5> maps{};
    std::array<forms::AlarmMap, 5> edits{};

    bool tcpLink() const override { return tcp; }
    int userLevel() const override { return 2; }
    // Returns a reference to a member, so the host has to outlive the dialog; the tests declare it
    // first for that reason.
    const device::DeviceSnapshot& snapshot() const override { return snap; }
    forms::AlarmMap dryContactMap(int index) const override { return maps[index]; }
    forms::AlarmMap dryContactMapEdit(int index) const override { return edits[index]; }
    void setDryContactMapEdit(int index, const forms::AlarmMap& map) override {
        edits[index] = map;
    }
    void dialogOpened(DialogId) override {}
    void dialogClosed(DialogId, CloseWay) override {}
    void pausePolling() override {}
    void resumePolling() override {}
    bool startBatch(const forms::Batch&, bool) override { return false; }
    void sendBlock(const forms::Frame&) override {}
    void startDryContactReread() override {}
    void setAlarmTestRunning(bool) override {}
    void setListener(session::DialogListener*) override {}
};

// Sets the state directly, without a click. The item must exist, as item() returns null for a row
// out of range.
void tick(QListWidget* list, int item) { list->item(item)->setCheckState(Qt::Checked); }

TEST(TfrmDefine, SaveRebuildsTheWorkingMapInListOrder) {
    MapHost host;
    host.maps[1] = {{2, 5}};           // LOAD NFB2 OFF
    host.edits[1] = {{4, 0}, {4, 1}};  // an older edit, replaced on opening
    TfrmDefine dialog(host, 1);
    EXPECT_EQ(dialog.windowTitle(), "경보접점 알람설정 ");
    // The index passed to the dialog starts at 0 and the label at 1, so index 1 shows "#2".
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), " Dry Contact #2");
    EXPECT_EQ(host.edits[1], host.maps[1]);
    auto* dc = dialog.findChild<QListWidget*>("CkListBox_DC");
    // A map entry is a pair of list and item: {2, 5} is item 5 of the DC list, so that box opens
    // ticked.
    EXPECT_EQ(dc->item(5)->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog.saveButton()->isEnabled());

    dc->item(5)->setCheckState(Qt::Unchecked);
    tick(dialog.findChild<QListWidget*>("CkListBox_Batt"), 2);  // BATT NFB OPEN
    tick(dialog.findChild<QListWidget*>("CkListBox_AC"), 1);    // AC VOLT LOW
    dialog.show();
    test::SaveScreenshot(&dialog, "dry_contact_define");
    QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // BATT was ticked before AC, but the saved map has {1, 1} ahead of {3, 2}: Save goes by the
    // order of the lists, not of the ticks. The unticked {2, 5} is gone.
    EXPECT_EQ(host.edits[1], (forms::AlarmMap{{1, 1}, {3, 2}}));
}

TEST(TfrmDefine, ExitKeepsTheMapAndTcpDisablesSave) {
    MapHost host;
    host.tcp = true;
    host.maps[0] = {{1, 0}};
    TfrmDefine dialog(host, 0);
    // With the same user level as in the test above, the TCP link alone turns Save off.
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    tick(dialog.findChild<QListWidget*>("CkListBox_Rect"), 1);
    QTest::mouseClick(button(&dialog, "나가기 "), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The edit map started empty, so {1, 0} was copied in on opening. The tick in the Rect list
    // was dropped on exit.
    EXPECT_EQ(host.edits[0], (forms::AlarmMap{{1, 0}}));
}

TEST(TForm1, ShowsTheContactsMapAndReportsItsExit) {
    auto model = test::StillModel();
    device::DeviceSnapshot s;
    test::ReadAll(model, s);
    int exits = 0;
    // The map is dereferenced without a check, so ReadAll must have filled contact 1 first.
    // Snapshot maps count from 1, while the form is given 0 here.
    TForm1 form(0, *s.dryContactMap(1), [&] { ++exits; });
    EXPECT_EQ(form.windowTitle(), "경보접점 알람상태 ");
    int ticked = 0;
    for (int g = 0; g < 5; ++g) {
        QListWidget* list = form.lists()->list(g);
        for (int i = 0; i < list->count(); ++i)
            ticked += list->item(i)->checkState() == Qt::Checked;
    }
    // Each ticked item added 1, so the total over the five lists must equal the number of entries
    // in the map.
    EXPECT_EQ(ticked, s.dryContactMap(1)->count());
    form.show();
    test::SaveScreenshot(&form, "dry_contact_status");
    QTest::mouseClick(button(&form, "나가기 "), Qt::LeftButton);
    EXPECT_EQ(exits, 1);

    // An empty map and no exit callback must still give a usable form, with nothing ticked.
    TForm1 empty(4, device::DryContactMap{}, {});
    for (int g = 0; g < 5; ++g) {
        QListWidget* list = empty.lists()->list(g);
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
        }
    }
}

// Records what a counter dialog asks for instead of writing it. The hooks capture this, so the log
// must stay in place and outlive the dialog that received them.
struct CounterLog {
    std::vector<forms::Batch> batches;
    int closed = 0;
    ViewHooks hooks() {
        ViewHooks h;
        h.startCounterWrites = [this](const forms::Batch& b) { batches.push_back(b); };
        h.counterDialogClosed = [this] { ++closed; };
        return h;
    }
};

TEST(BqlCountDialogs, WriteBackUnchangedAndTruncated) {
    device::DeviceSnapshot s;
    // The counter spans two registers, high word first: 1 * 65536 + 0x1170 (4464) = 70000, the
    // value the spin box shows.
    s.registerImage.set(0x6C, 0x0001);
    s.registerImage.set(0x6D, 0x1170);
    // The label turns hours into seconds: 12 * 3600 = 43200.
    s.registerImage.set(0x5F, 12);
    CounterLog log;
    TfrmAC_Count dialog(s, log.hooks());
    EXPECT_EQ(dialog.windowTitle(), "BQL 카운트 변경 ");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("ckbAC_Cnt")->text(), "BQL AC Count  변경 ");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label_BqlHour")->text(), "12시간(43200)");
    EXPECT_EQ(dialog.spin()->value(), 70000.0);

    // Unticked: nothing is sent.
    QTest::mouseClick(button(&dialog, "설정 "), Qt::LeftButton);
    EXPECT_TRUE(log.batches.empty());

    dialog.checkBox()->setChecked(true);
    dialog.show();
    test::SaveScreenshot(&dialog, "bql_ac_count");
    QTest::mouseClick(button(&dialog, "설정 "), Qt::LeftButton);
    ASSERT_EQ(log.batches.size(), 1u);
    // An unchanged value is split back into the words it came from: 70000 / 65536 = 1, remainder
    // 4464.
    EXPECT_EQ(log.batches[0], (forms::Batch{{0x6C, 1}, {0x6D, 4464}}));
    // Sending clears the tick, so the next write needs a new one; that is why the box is ticked
    // again below.
    EXPECT_FALSE(dialog.checkBox()->isChecked());

    // 123.9 tells truncation from rounding: the low word must be 123, not 124. The high word is
    // written too, as 0, or the old 1 would remain in the register.
    dialog.spin()->setValue(123.9);
    dialog.checkBox()->setChecked(true);
    dialog.setClicked();
    EXPECT_EQ(log.batches.back(), (forms::Batch{{0x6C, 0}, {0x6D, 123}}));
    EXPECT_TRUE(dialog.isVisible());  // stays open for the reply

    QTest::mouseClick(button(&dialog, "나가기 "), Qt::LeftButton);
    EXPECT_EQ(log.closed, 1);
}

// The value comes from 0x6E and 0x6F: 2 * 65536 + 5 = 131077. The hours register 0x5F is shared
// with the AC dialog, and 7 * 3600 = 25200.
TEST(BqlCountDialogs, BatteryCounterUsesItsOwnRegisters) {
    device::DeviceSnapshot s;
    s.registerImage.set(0x6E, 2);
    s.registerImage.set(0x6F, 5);
    s.registerImage.set(0x5F, 7);
    CounterLog log;
    TfrmBatt_Count dialog(s, log.hooks());
    EXPECT_EQ(dialog.windowTitle(), "BQL 카운트 히든 변경 ");
    EXPECT_EQ(dialog.findChild<QLabel*>("Label_BqlHour")->text(), "7시간(25200)");
    EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("mskBatt_Cnt")->value(), 131077.0);
    dialog.findChild<QCheckBox*>("ckbBatt_Cnt")->setChecked(true);
    dialog.setClicked();
    EXPECT_EQ(log.batches.at(0), (forms::Batch{{0x6E, 2}, {0x6F, 5}}));
    // Closing by reject() must report to the hook just as the exit button does.
    dialog.reject();
    EXPECT_EQ(log.closed, 1);
}

TEST(TCell_Form, ShowsTheWiringPicture) {
    TCell_Form form;
    EXPECT_EQ(form.windowTitle(), "Battery 배선연결 정보 ");
    // No object name is given, so this finds whichever label comes first; the picture must stay
    // the form's first QLabel.
    auto* picture = form.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(273, 185));
    form.show();
    test::SaveScreenshot(&form, "battery_cell_wiring");
}

}  // namespace
}  // namespace mvr::gui
