/*
 * Drives the history viewers from both sides, as the engine that delivers records and as the
 * engineer who presses buttons. A transfer is played in a fixed order: requestNew, setRecordCount,
 * setRecord for each row with recordsArriving while more follow, then transferComplete, or
 * transferEmpty for an empty log. Small source classes note what the viewer asks for but deliver
 * nothing themselves. Export tests write real spreadsheets, fix the clock where the file name
 * matters, and read the result back to compare titles and rows.
 */
#include "gui/history/history_viewer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "gui/history/hist_list.h"
#include "gui/history/history_source.h"
#include "platform/export/spreadsheet_reader.h"
#include "tests/support_qt/sim_process.h"

// googletest finds PrintTo by argument-dependent lookup, so the overload has to sit in the global
// namespace beside QString. Failures then show quoted text instead of a list of characters.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mvr::gui {
namespace {

using mvr::history::HistoryKind;

// Counts requests without acting on them: after startTransfer the test itself must feed the
// records to the viewer.
struct RecordingSource final : HistorySource {
    int starts = 0, stops = 0;
    // One entry per reported close, so the size shows how often it was reported and the value
    // whether the Close button did it.
    std::vector<bool> closes;
    void startTransfer() override { ++starts; }
    void stopTransfer() override { ++stops; }
    void viewerClosed(bool closeButton) override { closes.push_back(closeButton); }
};

// Builds one row for the eleven-column grids. Only the order number and the date depend on the
// row, which is enough to tell neighbouring records apart.
std::vector<std::string> Record(int row) {
    char ord[8], date[16];
    std::snprintf(ord, sizeof ord, "%03d", row);
    // The remainder keeps the day between 01 and 28, valid in any month: row 25 gives 26, row 27
    // gives 28, and row 28 wraps to 01.
    std::snprintf(date, sizeof date, "2025-08-%02d", 1 + row % 28);
    return {ord,    date,    "14:25:30", "220 V", "53.5 V",           "025 A",
            "-5 A", "+25 C", "+26 C",    "+30 C", "DC VOLT LOW Recov"};
}

// Runs a whole transfer of `count` records through the viewer as the engine would.
void Transfer(HistoryViewer& v, int count) {
    // Starting with requestNew clears the rows of an earlier transfer, so the helper can be used
    // repeatedly on one viewer. It ends in transferComplete even for a count of zero; the
    // empty-log case is played by hand with transferEmpty.
    v.requestNew();
    v.setRecordCount(count);
    for (int r = 1; r <= count; ++r) {
        // Integer division rounds down but still ends at 100: three records give 33, 66 and 100.
        v.setProgress(r * 100 / count, count);
        v.setRecord(r, Record(r));
        // Announces that more records follow, so it is left out after the last one; a one-record
        // transfer never calls it.
        if (r < count) v.recordsArriving();
    }
    v.transferComplete();
}

// A missing button is reported by name, but EXPECT does not stop the test, so the caller still
// receives the null pointer.
QPushButton* Button(QWidget& w, const char* name) {
    auto* b = w.findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// Gives null while the viewer has no message box, so tests use it both to prove that nothing was
// reported and to read what was.
QMessageBox* Box(QWidget& w) { return w.findChild<QMessageBox*>("msgHistory"); }

TEST(HistoryViewerWindow, LayoutControlsAndHeadingsPerKind) {
    struct Case {
        HistoryKind kind;
        const char* objectName;
        int width;
        int columns;
        QString lastHeading;
        int lastWidth;
        bool legend;
    };
    const Case cases[] = {
        {HistoryKind::AlarmLog, "TfrmHistory", 900, 11, "Alarm", 246, true},
        {HistoryKind::DataLog, "TfrmHistory", 900, 11, "", 246, true},
        {HistoryKind::UdpAlarmLog, "TfrmHistory", 900, 11, "Alarm", 234, true},
        {HistoryKind::EventLog, "TfrmEventHistory", 856, 8, "Value", 65, false},
    };
    for (const auto& c : cases) {
        // No parent is passed, so the unique_ptr is the sole owner and each viewer is destroyed
        // before the next row.
        std::unique_ptr<HistoryViewer> v(CreateHistoryViewer(c.kind, nullptr));
        SCOPED_TRACE(c.objectName);
        EXPECT_EQ(v->objectName(), c.objectName);
        EXPECT_EQ(v->windowTitle(), QString::fromUtf8("이력 데이터 "));
        EXPECT_EQ(v->size(), QSize(c.width, 565));
        auto* grid = v->findChild<QTableView*>("StringGrid1");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->model()->columnCount(), c.columns);
        EXPECT_EQ(grid->columnWidth(0), 27);
        EXPECT_EQ(grid->columnWidth(c.columns - 1), c.lastWidth);
        EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 20);
        // Row 0 holds the headings, so a new viewer starts with 2000 blank rows below them.
        // setRecordCount later resizes the grid to the count plus one.
        EXPECT_EQ(v->gridRowCount(), 2001);
        EXPECT_EQ(v->cellText(0, 0), "Ord");
        EXPECT_EQ(v->cellText(0, c.columns - 1), c.lastHeading);
        for (const char* name : {"edtFileName", "bbtFileSave", "bbtClose", "bbtReqStop",
                                 "bbtNewInfo", "bbtFileOpen", "Gauge", "LabAlarm"}) {
            EXPECT_NE(v->findChild<QWidget*>(name), nullptr) << name;
        }
        // Compares presence with expectation in both directions, so a legend button on the event
        // log fails just as a missing one does on the other kinds.
        EXPECT_EQ(v->findChild<QPushButton*>("BitBtn2") != nullptr, c.legend);
        // Nothing to save until a transfer is complete.
        EXPECT_FALSE(Button(*v, "bbtFileSave")->isEnabled());
        EXPECT_EQ(Button(*v, "bbtReqStop")->text(), "Stop Request ");
        EXPECT_EQ(Button(*v, "bbtNewInfo")->text(), "New Request");
        EXPECT_EQ(Button(*v, "bbtFileOpen")->text(), "Open File");
        EXPECT_EQ(Button(*v, "bbtFileSave")->toolTip(), "Save File");
        EXPECT_EQ(Button(*v, "bbtClose")->toolTip(), "Close");
    }
}

// Walks one viewer through the button states in turn: counting, receiving, stopped, completed and
// empty. Each stage starts from the state the previous one left, so the order of the blocks
// matters.
TEST(HistoryViewerTransfer, ButtonsFollowTheTransfer) {
    TfrmHistory v;
    RecordingSource src;
    v.setSource(&src);
    auto* stop = Button(v, "bbtReqStop");
    auto* close = Button(v, "bbtClose");
    auto* save = Button(v, "bbtFileSave");
    auto* again = Button(v, "bbtNewInfo");
    auto* open = Button(v, "bbtFileOpen");

    v.requestNew();
    EXPECT_EQ(src.starts, 1);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(close->isEnabled());  // the count phase can be left with Close
    EXPECT_FALSE(again->isEnabled() || save->isEnabled() || open->isEnabled());

    v.setRecordCount(3);
    // Three records plus the heading row.
    EXPECT_EQ(v.gridRowCount(), 4);
    v.setProgress(33, 3);
    v.setRecord(1, Record(1));
    v.recordsArriving();
    // Close is greyed only from the first arriving records on; during the count phase above it was
    // still enabled.
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(v.findChild<QProgressBar*>("Gauge")->value(), 33);
    EXPECT_EQ(v.findChild<QLabel*>("LabAlarm")->text(), QString::fromUtf8("전체 : 3"));
    EXPECT_EQ(v.cellText(1, 10), "DC VOLT LOW Recov");

    // A stalled transfer is abandoned with Stop Request; the row received stays and can be saved.
    v.requestStop();
    EXPECT_EQ(src.stops, 1);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(close->isEnabled() && again->isEnabled() && open->isEnabled() && save->isEnabled());
    // table() holds the records received, one here, and not the three that were announced.
    EXPECT_EQ(v.table().rows.size(), 1u);

    // New Request starts the same log again from an empty grid.
    Transfer(v, 3);
    EXPECT_EQ(src.starts, 2);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(close->isEnabled() && again->isEnabled() && open->isEnabled() && save->isEnabled());
    // Three and not four: the row kept from the stopped transfer was dropped when the new one
    // began.
    EXPECT_EQ(v.table().rows.size(), 3u);
    EXPECT_EQ(v.cellText(3, 0), "003");

    // An empty log: the viewer stays open and empty, nothing to save.
    v.requestNew();
    v.setRecordCount(0);
    v.transferEmpty();
    // Only the heading row is left, so the three rows of the previous transfer are gone as well.
    EXPECT_EQ(v.gridRowCount(), 1);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(close->isEnabled() && again->isEnabled());
}

// The three blocks share one source, and its list is checked after each viewer has been destroyed.
// A report sent by the destructor on top of the one sent on closing would therefore show up as an
// extra entry.
TEST(HistoryViewerTransfer, ClosingAlwaysWorksAndIsReportedOnce) {
    RecordingSource src;
    {
        TfrmEventHistory v;
        v.setSource(&src);
        v.show();
        v.requestNew();
        v.setRecordCount(10);
        v.setRecord(1, Record(1));
        v.recordsArriving();
        // Close is greyed while records arrive, yet the window closes.
        EXPECT_TRUE(v.close());
        EXPECT_FALSE(v.isVisible());
    }
    ASSERT_EQ(src.closes, std::vector<bool>{false});
    {
        // Enter in the file-name field presses no button (a dialog's first button would be
        // its default: here Save File, once a transfer is complete).
        TfrmHistory v;
        v.setSource(&src);
        Transfer(v, 1);
        v.show();
        auto* edit = v.findChild<QLineEdit*>("edtFileName");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(v.isVisible());
        // A save started by the Enter key would have left a message box behind.
        EXPECT_EQ(Box(v), nullptr);
        // hide() sends no close event, unlike close(), so this viewer must add nothing to the
        // source's list.
        v.hide();
    }
    ASSERT_EQ(src.closes, std::vector<bool>{false});
    {
        TfrmHistory v;
        v.setSource(&src);
        v.show();
        // Some text has to be in the field first, or the check that closing clears it would pass
        // without proving anything.
        v.findChild<QLineEdit*>("edtFileName")->setText("typed");
        Button(v, "bbtClose")->click();
        EXPECT_FALSE(v.isVisible());
        EXPECT_EQ(v.findChild<QLineEdit*>("edtFileName")->text(), "");
        EXPECT_FALSE(Button(v, "bbtFileSave")->isEnabled());
    }
    EXPECT_EQ(src.closes, (std::vector<bool>{false, true}));
}

// All four exports go to the same folder under the same clock. The data log shares its base name
// with the alarm log, so it must come second in the table to receive the " (2)" suffix.
TEST(HistoryViewerExport, SavesTheGridAndTellsThePath) {
    QTemporaryDir dir;
    struct Case {
        HistoryKind kind;
        const char* title;
        const char* file;
    };
    const Case cases[] = {
        {HistoryKind::AlarmLog, "MVR-2700 Alarm Log Data", "MVR-2700 Alarm Log(142530).xlsx"},
        {HistoryKind::DataLog, "MVR-2700 Alarm Log Data", "MVR-2700 Alarm Log(142530) (2).xlsx"},
        {HistoryKind::EventLog, "MVR-2700 Event Log Data", "MVR-2700 Event Log(142530).xlsx"},
        {HistoryKind::UdpAlarmLog, "MVR-2700 Log Data", "MVR-2700(142530).xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<HistoryViewer> v(CreateHistoryViewer(c.kind, nullptr));
        v->setExportFolder(dir.path());
        // The time of day goes into the file name without separators: 14:25:30 becomes 142530.
        v->setClock([] { return QDateTime(QDate(2025, 8, 7), QTime(14, 25, 30)); });
        Transfer(*v, 25);
        Button(*v, "bbtFileSave")->click();
        const QString path = QDir(dir.path()).absoluteFilePath(c.file);
        EXPECT_EQ(v->lastSavedPath(), path);
        ASSERT_NE(Box(*v), nullptr);
        EXPECT_EQ(Box(*v)->informativeText(), path);
        const auto back = mvr::platform::ReadSpreadsheet(path);
        ASSERT_TRUE(back.table) << back.reason.toStdString();
        EXPECT_EQ(back.table->title, c.title);
        EXPECT_EQ(back.table->rows.size(), 25u);
        // The vector counts from zero, so index 24 is record 25, whose date is 2025-08-26.
        EXPECT_EQ(back.table->rows[24][1], Record(25)[1]);
        Box(*v)->close();
    }
}

TEST(HistoryViewerExport, AStoppedTransferIsMarkedPartialInTitleAndFileName) {
    QTemporaryDir dir;
    struct Case {
        HistoryKind kind;
        int total;
        int received;  // then Stop Request
        const char* title;
        const char* file;
    };
    // Both numbers reach the title and the file name: 61 records of 245 give "partial: 61 of 245"
    // in the title. The file name has no colon, a character that Windows file names cannot hold.
    const Case cases[] = {
        {HistoryKind::DataLog, 245, 61, "MVR-2700 Alarm Log Data (partial: 61 of 245)",
         "MVR-2700 Alarm Log(142530) (partial 61 of 245).xlsx"},
        {HistoryKind::EventLog, 3, 1, "MVR-2700 Event Log Data (partial: 1 of 3)",
         "MVR-2700 Event Log(142530) (partial 1 of 3).xlsx"},
        {HistoryKind::UdpAlarmLog, 40, 39, "MVR-2700 Log Data (partial: 39 of 40)",
         "MVR-2700(142530) (partial 39 of 40).xlsx"},
        // Stopped after the last record came in: the whole log, under its own name.
        {HistoryKind::AlarmLog, 5, 5, "MVR-2700 Alarm Log Data", "MVR-2700 Alarm Log(142530).xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<HistoryViewer> v(CreateHistoryViewer(c.kind, nullptr));
        RecordingSource src;
        v->setSource(&src);
        v->setExportFolder(dir.path());
        v->setClock([] { return QDateTime(QDate(2025, 8, 7), QTime(14, 25, 30)); });
        // A label counts as visible only while its window is shown, and the lblTransfer check
        // below relies on that.
        v->show();
        v->requestNew();
        v->setRecordCount(c.total);
        for (int r = 1; r <= c.received; ++r) {
            v->setRecord(r, Record(r));
            // Unlike in Transfer, this also follows the last record. In the five-of-five row the
            // viewer is thus still in its transfer when Stop Request is pressed, and
            // transferComplete is never called.
            v->recordsArriving();
        }
        Button(*v, "bbtReqStop")->click();
        // Stopping alone does not make a log partial; missing records do. 39 of 40 is partial, 5
        // of 5 is not.
        EXPECT_EQ(v->partial(), c.received < c.total);
        auto* line = v->findChild<QLabel*>("lblTransfer");
        ASSERT_TRUE(line && line->isVisible());
        if (v->partial())
            EXPECT_EQ(line->text(), QString("Transfer: stopped after %1 of %2 records; an export "
                                            "is marked partial")
                                        .arg(c.received)
                                        .arg(c.total));
        if (c.kind == HistoryKind::DataLog)
            test::saveScreenshot(v.get(), "history_stopped_partial");
        Button(*v, "bbtFileSave")->click();
        const QString path = QDir(dir.path()).absoluteFilePath(c.file);
        EXPECT_EQ(v->lastSavedPath(), path);
        const auto back = mvr::platform::ReadSpreadsheet(path);
        ASSERT_TRUE(back.table) << back.reason.toStdString();
        EXPECT_EQ(back.table->title, c.title);
        EXPECT_EQ(back.table->rows.size(), static_cast<std::size_t>(c.received));
        if (Box(*v)) Box(*v)->close();

        // Opened again and saved again, a partial export keeps its mark.
        std::unique_ptr<HistoryViewer> again(CreateHistoryViewer(c.kind, nullptr));
        again->setExportFolder(dir.path());
        again->setClock([] { return QDateTime(QDate(2025, 8, 7), QTime(15, 0, 0)); });
        ASSERT_TRUE(again->openFile(path));
        EXPECT_EQ(again->table().title, c.title);
        // This viewer has seen no transfer, so the partial state can only come from what the file
        // holds.
        EXPECT_EQ(again->partial(), c.received < c.total);
    }
}

// A source that offers fast log transfer, as the main tool's engine does.
struct FastCapableSource final : HistorySource {
    // Written through setFastTransfer when the box is clicked and read back through fastTransfer.
    // It stays set between transfers.
    bool fast = false;
    int starts = 0;
    void startTransfer() override { ++starts; }
    void stopTransfer() override {}
    void viewerClosed(bool) override {}
    // RecordingSource does not override this, and the viewer then hides the check box, as the end
    // of the next test shows.
    bool offersFastTransfer() const override { return true; }
    bool fastTransfer() const override { return fast; }
    void setFastTransfer(bool on) override { fast = on; }
};

TEST(HistoryViewerTransfer, FastTransferIsTickedHereAndTheModeUsedIsShown) {
    TfrmHistory v;
    FastCapableSource src;
    v.setSource(&src);
    v.show();
    auto* fast = v.findChild<QCheckBox*>("cbFastLogTransfer");
    auto* line = v.findChild<QLabel*>("lblTransfer");
    ASSERT_TRUE(fast && line);
    ASSERT_TRUE(fast->isVisible());
    EXPECT_FALSE(fast->isChecked());  // off unless the settings say otherwise

    v.requestNew();
    EXPECT_EQ(line->text(), "Transfer at the poll rate: asking for the record count");
    EXPECT_FALSE(fast->isEnabled());  // a transfer keeps the mode it started with
    v.setRecordCount(2);
    v.setRecord(1, Record(1));
    // The line follows setRecord alone; neither setProgress nor recordsArriving has been called
    // here.
    EXPECT_EQ(line->text(), "Transfer at the poll rate: 1 of 2 records read");
    v.setRecord(2, Record(2));
    v.transferComplete();
    EXPECT_EQ(line->text(), "Transfer at the poll rate: all 2 records read");
    EXPECT_TRUE(fast->isEnabled());

    // The click reaches the source at once, but the text keeps describing the finished transfer
    // until a new one starts and takes up the new mode.
    fast->click();
    EXPECT_TRUE(src.fast);
    EXPECT_EQ(line->text(), "Transfer at the poll rate: all 2 records read");  // the last one's
    Transfer(v, 3);
    EXPECT_EQ(line->text(), "Fast transfer: all 3 records read");
    test::saveScreenshot(&v, "history_fast_transfer");

    // The UDP tool's transfer has no fast mode: no box, and no mode named.
    TfrmHistory udp(HistoryKind::UdpAlarmLog);
    RecordingSource plain;
    udp.setSource(&plain);
    // The window must be shown before the box is checked, since a child of an unshown window is
    // reported as invisible in any case.
    udp.show();
    EXPECT_FALSE(udp.findChild<QCheckBox*>("cbFastLogTransfer")->isVisible());
    Transfer(udp, 2);
    EXPECT_EQ(udp.findChild<QLabel*>("lblTransfer")->text(), "Transfer: all 2 records read");
}

// Exceeds kForegroundExportRows by 1000, so the save runs on after the click returns and its end
// has to be awaited through the exported signal.
TEST(HistoryViewerExport, ALargeLogIsWrittenBehindAWindowThatKeepsAnswering) {
    QTemporaryDir dir;
    TfrmHistory v;
    v.setExportFolder(dir.path());
    const int rows = static_cast<int>(HistoryViewer::kForegroundExportRows) + 1000;
    Transfer(v, rows);
    // Connected before the click, so the signal cannot be missed however early the save finishes.
    QSignalSpy done(&v, &HistoryViewer::exported);
    Button(v, "bbtFileSave")->click();
    // The click has returned while the save is still running. The button stays disabled for that
    // time, so a second export cannot be started with it.
    EXPECT_TRUE(v.saving());
    EXPECT_FALSE(Button(v, "bbtFileSave")->isEnabled());
    // wait() runs an event loop until the signal arrives and gives false after two minutes without
    // one.
    ASSERT_TRUE(done.wait(120000));
    EXPECT_FALSE(v.saving());
    EXPECT_TRUE(Button(v, "bbtFileSave")->isEnabled());
    // The first argument of the first recorded signal is the path of the written file.
    const auto back = mvr::platform::ReadSpreadsheet(done.at(0).at(0).toString());
    ASSERT_TRUE(back.table);
    EXPECT_EQ(back.table->rows.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(Box(v)->informativeText(), v.lastSavedPath());
    Box(v)->close();
}

TEST(HistoryViewerExport, FailureShowsNoExcelAndKeepsTheRows) {
    TfrmHistory v;
    // On Linux /proc is a virtual file system in which ordinary files cannot be created, so the
    // write fails even with full rights.
    v.setExportFolder("/proc");
    v.setClock([] { return QDateTime(QDate(2025, 8, 7), QTime(9, 5, 1)); });
    Transfer(v, 4);
    EXPECT_FALSE(v.saveFile());
    ASSERT_NE(Box(v), nullptr);
    EXPECT_EQ(Box(v)->text(), "No Excel");
    EXPECT_EQ(Box(v)->icon(), QMessageBox::Warning);
    const QStringList detail = Box(v)->informativeText().split('\n');
    ASSERT_EQ(detail.size(), 2);
    // The hour, minute and second are padded to two digits each: 9:05:01 becomes 090501.
    EXPECT_EQ(detail[0], "/proc/MVR-2700 Alarm Log(090501).xlsx");
    // The second line carries the reason. Only its presence is checked, which leaves the wording
    // open.
    EXPECT_FALSE(detail[1].isEmpty());
    EXPECT_EQ(v.table().rows.size(), 4u);
    EXPECT_TRUE(Button(v, "bbtFileSave")->isEnabled());  // the engineer can try again
    // The path is set by a successful save only, so the attempted name must not appear here.
    EXPECT_TRUE(v.lastSavedPath().isEmpty());
    Box(v)->close();
}

TEST(HistoryViewerOpen, ASavedExportComesBackIntoTheGrid) {
    QTemporaryDir dir;
    TfrmHistory first;
    first.setExportFolder(dir.path());
    Transfer(first, 7);
    ASSERT_TRUE(first.saveFile());

    TfrmHistory second;
    RecordingSource src;
    second.setSource(&src);
    // No clock is fixed in this test, so the file name varies and is taken from the viewer that
    // wrote it.
    ASSERT_TRUE(second.openFile(first.lastSavedPath()));
    EXPECT_EQ(second.gridRowCount(), 8);
    EXPECT_EQ(second.table().rows, first.table().rows);
    EXPECT_EQ(second.findChild<QLabel*>("LabAlarm")->text(), QString::fromUtf8("전체 : 7"));
    // Opening a file fills the grid without asking the source for a transfer.
    EXPECT_EQ(src.starts, 0);

    // An event-log export does not go into the alarm grid; a data-log one does.
    TfrmEventHistory events;
    events.setExportFolder(dir.path());
    events.requestNew();
    events.setRecordCount(1);
    // Event records have eight columns, and an empty cell is allowed.
    events.setRecord(1, {"001", "2025-08-07", "09:00:01", "LCD", "Operate Set", "RESET", "", "1"});
    events.transferComplete();
    ASSERT_TRUE(events.saveFile());
    EXPECT_FALSE(second.openFile(events.lastSavedPath()));
    EXPECT_EQ(Box(second)->text(), "The file holds another kind of log");
    // The refused file leaves the seven rows in place.
    EXPECT_EQ(second.table().rows.size(), 7u);
    TfrmHistory data(HistoryKind::DataLog);
    data.setExportFolder(dir.path());
    Transfer(data, 2);
    ASSERT_TRUE(data.saveFile());
    // Both logs have eleven columns and are exported under the same title, so the alarm viewer
    // accepts either.
    EXPECT_TRUE(second.openFile(data.lastSavedPath()));
    EXPECT_EQ(second.table().rows.size(), 2u);
    // Brings the seven rows back, so the check after the failed open compares against a full grid
    // and not the two data-log rows.
    EXPECT_TRUE(second.openFile(first.lastSavedPath()));

    // A file that is not an export leaves the grid as it was and says why.
    EXPECT_FALSE(second.openFile(dir.filePath("missing.xlsx")));
    EXPECT_EQ(second.table().rows.size(), 7u);
    ASSERT_NE(Box(second), nullptr);
    EXPECT_TRUE(Box(second)->informativeText().startsWith(dir.filePath("missing.xlsx")));
    Box(second)->close();
}

TEST(HistoryLegend, ElevenLinesShownBesideTheViewer) {
    TfrmHistory v;
    TfrmHistList legend;
    v.setLegend(&legend);
    v.move(10, 10);
    v.show();
    Button(v, "BitBtn2")->click();
    EXPECT_TRUE(legend.isVisible());
    EXPECT_EQ(legend.windowTitle(), "LIST");
    EXPECT_FALSE(legend.isModal());
    // The whole list is compared, which covers the order, the blank second line and the spaces at
    // both ends of the texts.
    const QStringList expected{
        QString::fromUtf8("  ( 계측 List )"),
        "",
        QString::fromUtf8(" ACR(V) : AC R 입력전압"),
        QString::fromUtf8(" ACS(V) : AC S 입력전압 "),
        QString::fromUtf8(" ACT(V) : AC T 입력전압"),
        QString::fromUtf8(" DC(V) : DC 출력전압"),
        QString::fromUtf8(" LC(A)  : DC 부하전류"),
        QString::fromUtf8(" BC(A)  : Battery 전류"),
        QString::fromUtf8(" BT1(C)  : Battery 온도1"),
        QString::fromUtf8(" BT2(C)  : Battery 온도2"),
        QString::fromUtf8(" RT(C)  : Rack 온도"),
    };
    EXPECT_EQ(legend.legendLines(), expected);
    // A loose bound: the legend may not start to the left of the viewer, but its exact place is
    // not fixed.
    EXPECT_GE(legend.x(), v.x());
    legend.close();
    v.close();
}

}  // namespace
}  // namespace mvr::gui

namespace mvr::gui {
namespace {

// Pictures of what the engineer sees, for people to look at (build/screenshots/).
TEST(HistoryScreenshots, ViewersLegendAndLogTab) {
    TfrmHistory alarm;
    Transfer(alarm, 40);
    alarm.show();
    // saveScreenshot returns an empty string when no picture was written, which is the only thing
    // these checks can fail on.
    EXPECT_FALSE(mvr::test::saveScreenshot(&alarm, "gui_history_alarm").isEmpty());

    TfrmEventHistory event;
    event.requestNew();
    event.setRecordCount(40);
    for (int r = 1; r <= 40; ++r) {
        event.setProgress(r * 100 / 40, 40);
        // Eight columns as the event grid needs, with order number and date borrowed from Record.
        // Odd rows carry Korean text and even rows English, so the picture shows both scripts.
        event.setRecord(
            r, {Record(r)[0], Record(r)[1], "09:00:01", "LCD", "Operate Set", "FACTORY Reset",
                r % 2 ? "공장 초기화" : "Batt Test Alarm Clear", "-10"});
    }
    event.transferComplete();
    event.show();
    EXPECT_FALSE(mvr::test::saveScreenshot(&event, "gui_history_event").isEmpty());

    TfrmHistList legend;
    legend.show();
    EXPECT_FALSE(mvr::test::saveScreenshot(&legend, "gui_history_legend").isEmpty());
}

}  // namespace
}  // namespace mvr::gui
