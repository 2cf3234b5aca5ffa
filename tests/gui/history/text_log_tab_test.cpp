/*
 * Exercises the text log tab through its buttons and methods, then checks the lines it holds, the
 * memo that displays them and the files it writes against each other. A sample callback feeds each
 * tab fixed readings, so the expected text can be written out in full. In the tests that save, the
 * folder and clock are set before the first sample, because the file path is built from them.
 * Starting a log adds a legend of 13 lines, and the line counts below build on that 13.
 */
#include "gui/history/text_log_tab.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/support_qt/sim_process.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives. A failed comparison then prints the text itself in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mvr::gui {
namespace {

using mvr::history::TextLogSample;

TextLogSample Sample() {
    TextLogSample s;
    s.dateText = "2025-08-07";
    s.timeText = "14:25:30";
    s.values = {"220 V", "53.5 V", "53.4 V", "25 A",   "-5 A",   "+25 C", "+26 C",
                "+30 C", "0x0000", "0x0002", "0x0000", "0x0001", "0x0000"};
    return s;
}

// With a stopped clock two saves fall in the same second, which gives a known file name and forces
// the clash that the numbered copy resolves.
QDateTime Fixed() { return QDateTime(QDate(2025, 8, 7), QTime(14, 25, 30)); }

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Expected(const std::vector<std::string>& lines) {
    return QByteArray::fromStdString(mvr::history::JoinCrLf(lines));
}

TEST(TextLogTabControls, StartStopAndIntervals) {
    TextLogTab tab([] { return Sample(); });
    auto* btn = tab.findChild<QPushButton*>("btnLogo");
    auto* timer = tab.findChild<QTimer*>("Timer5");
    auto* group = tab.findChild<QGroupBox*>("rgLogoTime");
    ASSERT_TRUE(btn && timer && group);
    EXPECT_EQ(group->title(), "Log Time");
    EXPECT_EQ(tab.findChild<QPushButton*>("Button1")->text(), "Save");
    EXPECT_EQ(tab.findChild<QPushButton*>("Button2")->text(), "Delete");
    EXPECT_EQ(btn->text(), "Log Start");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    const auto radios = group->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 8);
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_EQ(radios[0]->text(), "2sec");

    btn->click();
    EXPECT_EQ(btn->text(), "Log Stop");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(tab.lines(), mvr::history::LogLegend());
    // One text block per legend line: a newline left after the last one would make it 14.
    EXPECT_EQ(tab.findChild<QPlainTextEdit*>("mmLogo")->document()->blockCount(), 13);

    // A running log carries on at the new interval.
    radios[6]->click();
    EXPECT_EQ(timer->interval(), 1800000);
    EXPECT_TRUE(timer->isActive());

    btn->click();
    EXPECT_EQ(btn->text(), "Log Start");
    EXPECT_FALSE(timer->isActive());
    // Stopping keeps the lines; starting again adds the legend once more.
    btn->click();
    // Two legends and no sample in between: 13 + 13 = 26.
    EXPECT_EQ(tab.lines().size(), 26u);
    tab.findChild<QPushButton*>("Button2")->click();
    EXPECT_TRUE(tab.lines().empty());
    EXPECT_TRUE(tab.findChild<QPlainTextEdit*>("mmLogo")->toPlainText().isEmpty());
}

TEST(TextLogTabSamples, EmptySnapshotGivesBareSeparators) {
    TextLogTab tab([] { return TextLogSample{}; });
    tab.toggleLogging();
    tab.takeSample();
    // Missing values keep their separators, so a line has the same 13 columns whether or not
    // anything was read.
    std::string expected = "[  ] ; ";
    for (int i = 0; i < 13; ++i) expected += " ; ";
    EXPECT_EQ(tab.lines().back(), expected);
    EXPECT_TRUE(tab.findChild<QPlainTextEdit*>("mmLogo")->toPlainText().endsWith(
        QString::fromStdString(expected)));
}

TEST(TextLogTabSave, SaveWritesTheMemoWithCrLfAndKeepsIt) {
    QTemporaryDir dir;
    TextLogTab tab([] { return Sample(); });
    tab.setLogFolder(dir.path());
    tab.setClock(Fixed);
    tab.toggleLogging();
    tab.takeSample();
    tab.takeSample();
    ASSERT_TRUE(tab.saveTextLog());
    const QString first = QDir(dir.path()).absoluteFilePath("MVR-2700_20250807142530.txt");
    EXPECT_EQ(tab.lastSavedPath(), first);
    EXPECT_EQ(Read(first), Expected(tab.lines()));
    // The comparison above goes through JoinCrLf, so this literal pins the separators and the
    // final CR LF independently of that helper.
    EXPECT_TRUE(Read(first).endsWith(
        "] ; 220 V ; 53.5 V ; 53.4 V ; 25 A ; -5 A ; +25 C ; +26 C ; +30 C ; 0x0000 ; 0x0002 ; "
        "0x0000 ; 0x0001 ; 0x0000 ; \r\n"));
    EXPECT_EQ(tab.lines().size(), 15u);  // "Save" does not clear the memo
    auto* box = tab.findChild<QMessageBox*>("msgTextLog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), first);

    // A second save in the same second keeps the first file.
    tab.takeSample();
    ASSERT_TRUE(tab.saveTextLog());
    EXPECT_EQ(tab.lastSavedPath(),
              QDir(dir.path()).absoluteFilePath("MVR-2700_20250807142530 (2).txt"));
    EXPECT_EQ(Read(first).count("\r\n"), 15);
    // The second file holds the whole memo again, not just what is new: 13 legend lines plus three
    // samples make 16.
    EXPECT_EQ(Read(tab.lastSavedPath()).count("\r\n"), 16);
    box->close();
}

TEST(TextLogTabRollOver, The1001stLineWritesTheFileAndRestartsWithTheLegend) {
    QTemporaryDir dir;
    TextLogTab tab([] { return Sample(); });
    tab.setLogFolder(dir.path());
    tab.setClock(Fixed);
    tab.toggleLogging();
    for (int i = 0; i < 987; ++i) tab.takeSample();
    EXPECT_EQ(tab.lines().size(), 1000u);
    // 13 + 987 = 1000 lines is still within the limit, so nothing may be on disk yet.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    const auto before = tab.lines();

    tab.takeSample();
    auto full = before;
    // The callback returns the same readings each time, so the line that tips the count over
    // equals the one before it and can be copied from there.
    full.push_back(full.back());
    const QString path = QDir(dir.path()).absoluteFilePath("MVR-2700_20250807142530.txt");
    EXPECT_EQ(Read(path), Expected(full));  // 13 legend lines and 988 data lines
    EXPECT_EQ(tab.lines(), mvr::history::LogLegend());
    EXPECT_EQ(tab.findChild<QPlainTextEdit*>("mmLogo")->document()->blockCount(), 13);
    EXPECT_TRUE(tab.logging());
    // A roll-over tells no box; the path is shown on the tab.
    EXPECT_EQ(tab.findChild<QMessageBox*>("msgTextLog"), nullptr);
}

TEST(TextLogTabRollOver, AFailedWriteNamesThePathKeepsTheLinesAndLogsOn) {
    QTemporaryDir dir;
    TextLogTab tab([] { return Sample(); });
    tab.setLogFolder(dir.filePath("gone"));
    tab.setClock(Fixed);
    tab.toggleLogging();
    for (int i = 0; i < 988; ++i) tab.takeSample();
    EXPECT_EQ(tab.lines().size(), 1001u);
    EXPECT_TRUE(tab.logging());
    auto* box = tab.findChild<QMessageBox*>("msgTextLog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(
        box->informativeText().startsWith(dir.filePath("gone/MVR-2700_20250807142530.txt")));

    // Once the folder is there the next sample writes everything kept.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("gone")));
    tab.takeSample();
    // The 1001 kept lines and the new one go out together. The name has no number in brackets
    // because the failed attempt left no file behind.
    EXPECT_EQ(Read(dir.filePath("gone/MVR-2700_20250807142530.txt")).count("\r\n"), 1002);
    EXPECT_EQ(tab.lines().size(), 13u);
    box->close();
}

}  // namespace
}  // namespace mvr::gui

namespace mvr::gui {
namespace {

TEST(TextLogTabScreenshot, ALogUnderWay) {
    TextLogTab tab([] { return Sample(); });
    tab.resize(870, 520);
    tab.toggleLogging();
    for (int i = 0; i < 12; ++i) tab.takeSample();
    tab.show();
    EXPECT_FALSE(mvr::test::saveScreenshot(&tab, "gui_history_log_tab").isEmpty());
}

}  // namespace
}  // namespace mvr::gui
