// The three logs of mvr2700-sim read over TCP by the engine into the viewers,
// exported, read back, and (where LibreOffice is installed) converted by it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/history/history_table.h"
#include "core/link/poll_scheduler.h"
#include "gui/history/history_viewer.h"
#include "gui/main/history_launch.h"
#include "platform/export/spreadsheet_reader.h"
#include "tests/e2e/history/engine_harness.h"
#include "tests/support_qt/sim_process.h"

// GoogleTest finds this by argument-dependent lookup in QString's own namespace, the global one.
// Inside mvr it would not be found, and a failed comparison would not print readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mvr {
namespace {

using history::HistoryKind;
using history::HistoryTable;

// Goes to the simulator as its record count and is the base of the expected row counts, texts and
// file names below.
constexpr int kRecords = 300;
constexpr int kHangGuardMs = 120000;

// LibreOffice's own reading of an export, as CSV of the cells as shown.
std::optional<HistoryTable> ConvertedByLibreOffice(const QString& xlsx, const QString& workDir) {
    const QString office = QStandardPaths::findExecutable("libreoffice");
    QProcess p;
    p.setWorkingDirectory(workDir);
    // A profile of its own under workDir keeps this run apart from a LibreOffice the user has
    // open, which could otherwise take over the request. In the filter options 44 and 34 are the
    // character codes of the comma and the double quote.
    p.start(office,
            {"-env:UserInstallation=file://" + workDir + "/lo-profile", "--headless",
             "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
             "--outdir", workDir + "/lo", xlsx});
    // Covers a program that did not start, ran too long or reported an error. The wait after
    // kill() lets the process end before p is destroyed.
    if (!p.waitForFinished(kHangGuardMs) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    // completeBaseName() cuts at the last dot only, as the converter does: "a.b.xlsx" becomes
    // "a.b.csv", where baseName() would give "a.csv".
    const auto csv =
        platform::ReadCsv(workDir + "/lo/" + QFileInfo(xlsx).completeBaseName() + ".csv");
    return csv.table;
}

// The simulator and the harness are shared by the tests of the suite, so counters carry over from
// one test to the next. Tests compare statusBlocks with a value taken earlier, and each must leave
// the engine in status polling.
class HistoryEndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Stored in the static before the first assertion, so the tear-down frees it even when the
        // set-up stops half way.
        sim_ = new test::SimProcess(
            {.extraArgs = {"--records", QString::number(kRecords), "--static"}});
        ASSERT_TRUE(sim_->ok()) << sim_->error().toStdString();
        harness_ = new test::EngineHarness({.fastLogTransfer = true});
        harness_->connectTo(sim_->tcpPort());
        ASSERT_TRUE(test::EngineHarness::waitUntil([] { return harness_->statusBlocks > 0; },
                                                   kHangGuardMs));
    }
    static void TearDownTestSuite() {
        // The harness goes first, so that its host shuts down while the simulator is still there
        // to talk to.
        delete harness_;
        harness_ = nullptr;
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override {
        // If the suite's set-up stopped at an assertion, harness_ may still be null; skipping here
        // keeps the tests from dereferencing it.
        if (!sim_ || !sim_->ok() || !harness_ || harness_->statusBlocks == 0) {
            GTEST_SKIP() << "the simulator did not come up (see the suite's set-up failure)";
        }
    }

    // Opens the viewer of `logType` as the menu does and waits for the whole log.
    gui::HistoryViewer* ReadLog(device::LogKind logType, const QString& folder) {
        // Cleared so that the last message a test finds afterwards belongs to this transfer.
        harness_->messages.clear();
        auto* viewer = gui::OpenHistoryViewer(nullptr, harness_->engine(), logType, {folder});
        // ASSERT macros need a void function, so this one uses EXPECT and returns null. After a
        // timeout the viewer is still returned, and the caller's row count check fails.
        EXPECT_NE(viewer, nullptr);
        if (!viewer) return nullptr;
        const bool done = test::EngineHarness::waitUntil([&] { return !viewer->transferRunning(); },
                                                         kHangGuardMs);
        EXPECT_TRUE(done) << "rows so far: " << viewer->table().rows.size();
        return viewer;
    }

    static test::SimProcess* sim_;
    static test::EngineHarness* harness_;
};

test::SimProcess* HistoryEndToEnd::sim_ = nullptr;
test::EngineHarness* HistoryEndToEnd::harness_ = nullptr;

TEST_F(HistoryEndToEnd, EachLogIsReadExportedAndReadBack) {
    QTemporaryDir dir;
    struct Case {
        device::LogKind logType;
        const char* screenshot;
        const char* title;
        const char* fileWord;
        int columns;
    };
    // The data log expects the same title, file name start and column count as the alarm log, so
    // the screenshot name in SCOPED_TRACE is what tells the two apart in a failure.
    const Case cases[] = {
        {device::LogKind::Alarm, "history_alarm_log", "MVR-2700 Alarm Log Data",
         "MVR-2700 Alarm Log(", 11},
        {device::LogKind::Data, "history_data_log", "MVR-2700 Alarm Log Data",
         "MVR-2700 Alarm Log(", 11},
        {device::LogKind::Event, "history_event_log", "MVR-2700 Event Log Data",
         "MVR-2700 Event Log(", 8},
    };
    const bool haveOffice = !QStandardPaths::findExecutable("libreoffice").isEmpty();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenshot);
        gui::HistoryViewer* viewer = ReadLog(c.logType, dir.path());
        ASSERT_NE(viewer, nullptr);
        // A copy, kept as the reference for both the sheet read back and LibreOffice's version.
        const HistoryTable table = viewer->table();
        ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kRecords));
        EXPECT_EQ(viewer->gridRowCount(), kRecords + 1);
        EXPECT_EQ(table.rows.front()[0], "001");
        // The first number is padded ("001"), while this one is compared as plain digits. That
        // agrees because 300 has three digits.
        EXPECT_EQ(table.rows.back()[0], QString::number(kRecords).toStdString());
        for (const auto& row : table.rows) {
            ASSERT_EQ(row.size(), static_cast<std::size_t>(c.columns));
            EXPECT_TRUE(history::ParseRecordDate(row[1])) << row[0] << " " << row[1];
        }
        // The engine told the count saved and handed the buttons back.
        ASSERT_FALSE(harness_->messages.empty());
        EXPECT_EQ(harness_->messages.back().second,
                  std::to_string(kRecords) + "개 데이터\r저장됨!!");
        auto* save = viewer->findChild<QPushButton*>("bbtFileSave");
        ASSERT_TRUE(save && save->isEnabled());
        // The harness's engine reads fast; the viewer says so under the grid.
        EXPECT_EQ(viewer->transferText(),
                  QString("Fast transfer: all %1 records read").arg(kRecords));

        test::saveScreenshot(viewer, c.screenshot);

        save->click();
        const QString path = viewer->lastSavedPath();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(c.fileWord)) << path.toStdString();
        const auto back = platform::ReadSpreadsheet(path);
        ASSERT_TRUE(back.table) << back.reason.toStdString();
        EXPECT_EQ(back.table->title, c.title);
        // A sheet does not keep the data log's empty last column.
        auto rows = back.table->rows;
        // A data log row that comes back with 10 cells gets an empty eleventh and can be compared
        // with the original.
        for (auto& r : rows) r.resize(static_cast<std::size_t>(c.columns));
        EXPECT_EQ(rows, table.rows);

        if (haveOffice) {
            const auto office = ConvertedByLibreOffice(path, dir.path());
            ASSERT_TRUE(office) << "LibreOffice could not convert " << path.toStdString();
            EXPECT_EQ(office->title, c.title);
            ASSERT_EQ(office->rows.size(), table.rows.size());
            for (std::size_t r = 0; r < table.rows.size(); ++r) {
                // A copy, since only the expected date changes, for example "2026-01-02" to
                // "2026/01/02"; hyphens in other cells stay.
                auto expected = table.rows[r];
                // The date cell shows in the sheet's own format.
                std::replace(expected[1].begin(), expected[1].end(), '-', '/');
                auto shown = office->rows[r];
                shown.resize(expected.size());
                // Stops at the first row that differs instead of reporting up to 300. Two sheet
                // rows come before the data, so r = 0 is sheet row 3.
                ASSERT_EQ(shown, expected) << "sheet row " << r + 3;
            }
        }

        // Leaving the viewer returns the engine to status polling.
        const int before = harness_->statusBlocks;
        viewer->findChild<QPushButton*>("bbtClose")->click();
        // Read without pumping the loop, so the click itself must have switched the state. The
        // wait that follows shows that a status reply really arrives.
        EXPECT_EQ(harness_->engine().pollState(), link::poll::kStatus);
        EXPECT_TRUE(test::EngineHarness::waitUntil([&] { return harness_->statusBlocks > before; },
                                                   kHangGuardMs));
    }
    // Placed last, so the checks that need no LibreOffice have run by then.
    if (!haveOffice) GTEST_SKIP() << "LibreOffice is not installed: its conversion was not tried";
}

TEST_F(HistoryEndToEnd, StopRequestAbandonsATransferAndKeepsItsRows) {
    QTemporaryDir dir;
    auto* viewer =
        gui::OpenHistoryViewer(nullptr, harness_->engine(), device::LogKind::Data, {dir.path()});
    ASSERT_NE(viewer, nullptr);
    // Twenty rows put the stop in the middle of the transfer; the check against kRecords below
    // confirms that it had not already ended.
    ASSERT_TRUE(test::EngineHarness::waitUntil([&] { return viewer->table().rows.size() >= 20; },
                                               kHangGuardMs));
    viewer->findChild<QPushButton*>("bbtReqStop")->click();
    // Checked right after the click with no event loop run between, so the stop has to take effect
    // at once and not at the next reply.
    EXPECT_FALSE(viewer->transferRunning());
    EXPECT_FALSE(harness_->engine().dialogPollActive());
    const std::size_t kept = viewer->table().rows.size();
    EXPECT_LT(kept, static_cast<std::size_t>(kRecords));
    // Nothing more arrives, status polling goes on, and the rows received can be saved.
    const int before = harness_->statusBlocks;
    ASSERT_TRUE(test::EngineHarness::waitUntil([&] { return harness_->statusBlocks > before; },
                                               kHangGuardMs));
    // A status block has arrived since the stop, so the loop did run and take in replies;
    // otherwise an unchanged row count would prove little.
    EXPECT_EQ(viewer->table().rows.size(), kept);
    // The rows so far are saved under a title and a name that say they are not the whole log.
    const std::string mark = " of " + std::to_string(kRecords) + ")";
    // With 20 rows kept, the title ends in "(partial: 20 of 300)" and the file name in " (partial
    // 20 of 300).xlsx", without the colon.
    EXPECT_EQ(viewer->table().title,
              "MVR-2700 Alarm Log Data (partial: " + std::to_string(kept) + mark);
    EXPECT_TRUE(viewer->transferText().startsWith(
        QString("Fast transfer: stopped after %1 of %2 records").arg(kept).arg(kRecords)));
    EXPECT_TRUE(viewer->saveFile());
    EXPECT_TRUE(
        QFileInfo(viewer->lastSavedPath())
            .fileName()
            .endsWith(QString::fromStdString(" (partial " + std::to_string(kept) + mark + ".xlsx")))
        << viewer->lastSavedPath().toStdString();
    viewer->close();
}

}  // namespace
}  // namespace mvr
