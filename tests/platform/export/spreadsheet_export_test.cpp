/*
 * Exports small history tables as .xlsx and .csv and checks the files from two sides: their raw
 * bytes or XML, as another program would meet them, and a round trip through ReadSpreadsheet. A
 * write reports its outcome in a result with ok, path and reason, and the tests follow that path
 * because a taken name is changed by numbering. Files go into a temporary folder that is removed
 * when its test ends. The closing tests feed damaged files to the reader and check that
 * SaveNewFile follows the same naming rule.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/history/history_table.h"
#include "platform/export/spreadsheet_reader.h"
#include "platform/export/spreadsheet_writer.h"

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mvr::platform {
namespace {

using mvr::history::HistoryKind;
using mvr::history::HistoryTable;

// Rows as the record decoder fills them: 25 alarm-log records over two months.
HistoryTable AlarmTable(int records) {
    // The title and headings come from the layout, while the rows below are written by hand. Their
    // eleven cells must keep matching the alarm log's columns.
    const auto layout = mvr::history::LayoutFor(HistoryKind::AlarmLog);
    HistoryTable t{mvr::history::ExportTitle(HistoryKind::AlarmLog), layout.headings, {}};
    for (int i = 1; i <= records; ++i) {
        char ord[8], date[16], time[16];
        std::snprintf(ord, sizeof ord, "%03d", i);
        // Records 1 to 19 fall in July and 20 to 39 in August. The day stays within 1 to 28, so it
        // exists in every month: record 1 is 2025-07-02 and record 25 is 2025-08-26. Beyond record
        // 119 the month would pass 12.
        std::snprintf(date, sizeof date, "2025-%02d-%02d", 7 + i / 20, 1 + i % 28);
        std::snprintf(time, sizeof time, "14:%02d:%02d", i % 60, (i * 7) % 60);
        t.rows.push_back({ord, date, time, "220 V", "53.5 V", "025 A", "-5 A", "+25 C", "+26 C",
                          "+30 C", i % 2 ? "DC VOLT LOW Recov" : "RECT #1 FAIL ( UV )"});
    }
    return t;
}

// Uses the external unzip program, so the check does not depend on the project's own ZIP code.
// With -p the member goes to standard output. If the program cannot start, the result is empty and
// the caller's checks fail.
QByteArray Unzip(const QString& file, const QString& member) {
    QProcess p;
    p.start("unzip", {"-p", file, member});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// Hidden files are listed too, so a leftover temporary file with a leading dot would also be
// noticed.
QStringList Files(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether the spreadsheet library is mapped into this process.
bool XlsxLibraryLoaded() {
    // On Linux this file lists the mapped libraries by path. If it cannot be opened the answer is
    // false, the same as for not loaded.
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libxlsxwriter");
}

TEST(SpreadsheetExport, TheSpreadsheetLibraryIsLoadedByTheFirstXlsxExportOnly) {
    // Each test runs in a process of its own: nothing has exported here yet.
    QTemporaryDir dir;
    EXPECT_FALSE(XlsxLibraryLoaded());
    // CSV has to come before the .xlsx export: once the library is mapped, the next check could
    // not tell whether CSV had pulled it in.
    ASSERT_TRUE(
        SpreadsheetWriter::write(AlarmTable(2), dir.path(), "a", SpreadsheetFormat::Csv).ok);
    EXPECT_FALSE(XlsxLibraryLoaded());
    const auto result = SpreadsheetWriter::writeXlsx(AlarmTable(2), dir.path(), "b");
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_TRUE(XlsxLibraryLoaded());
    const auto back = ReadSpreadsheet(result.path);
    // The table is dereferenced below, so a failed read must stop the test here and show its
    // reason.
    ASSERT_TRUE(back.table) << back.reason.toStdString();
    EXPECT_EQ(back.table->rows.size(), 2u);
}

// Row 1 holds the title and row 2 the headings, so record n lands in row n + 2. Record 25 is
// therefore in A27, and A28 must not exist.
TEST(SpreadsheetExport, TwentyFiveRecordsLandInRowsThreeToTwentySevenWithRealDates) {
    QTemporaryDir dir;
    const auto table = AlarmTable(25);
    const auto result =
        SpreadsheetWriter::writeXlsx(table, dir.path(), "MVR-2700 Alarm Log(142530)");
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_EQ(result.path, QDir(dir.path()).absoluteFilePath("MVR-2700 Alarm Log(142530).xlsx"));
    EXPECT_EQ(Files(dir.path()), QStringList{"MVR-2700 Alarm Log(142530).xlsx"});

    // The sheet's own XML, read without this project's reader.
    const QString sheet = QString::fromUtf8(Unzip(result.path, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QRegularExpression(
        R"re(<c r="A1"[^>]*t="inlineStr"><is><t>MVR-2700 Alarm Log Data</t></is></c>)re")));
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"re(<c r="K2"[^>]*><is><t>Alarm</t>)re")));
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"re(<c r="A27"[^>]*><is><t>025</t>)re")));
    EXPECT_FALSE(sheet.contains("r=\"A28\""));
    // B3 is a number (the day of 2025-07-02) in a style whose format is yyyy/mm/dd.
    const auto b3 = QRegularExpression(R"re(<c r="B3" s="(\d+)"><v>45840</v></c>)re").match(sheet);
    ASSERT_TRUE(b3.hasMatch()) << sheet.left(2000).toStdString();
    const QString styles = QString::fromUtf8(Unzip(result.path, "xl/styles.xml"));
    const auto fmt = QRegularExpression(R"re(<numFmt numFmtId="(\d+)" formatCode="yyyy/mm/dd"/>)re")
                         .match(styles);
    ASSERT_TRUE(fmt.hasMatch()) << styles.toStdString();
    // Only the cellXfs section counts, as styles.xml also has xf elements elsewhere. Splitting at
    // each one and dropping the piece before the first leaves entry n as style n, counted from 0
    // like the cell's s value.
    const auto xfs = styles.section("<cellXfs", 1).section("</cellXfs>", 0, 0);
    const QStringList xf = xfs.split("<xf ").mid(1);
    const int style = b3.captured(1).toInt();
    // Guards the indexing on the next line.
    ASSERT_LT(style, xf.size());
    EXPECT_TRUE(xf[style].contains("numFmtId=\"" + fmt.captured(1) + "\""));
    // Widths are set for the eleven columns.
    EXPECT_EQ(sheet.count("<col "), 11);

    // And this project's reader gives the same table back.
    const auto back = ReadSpreadsheet(result.path);
    ASSERT_TRUE(back.table) << back.reason.toStdString();
    EXPECT_EQ(back.table->title, table.title);
    EXPECT_EQ(back.table->headings, table.headings);
    // The rows match as text, so the reader has to turn the number 45840 back into "2025-07-02".
    EXPECT_EQ(back.table->rows, table.rows);
}

TEST(SpreadsheetExport, SameNameTwiceGetsANumberAndKeepsTheFirst) {
    QTemporaryDir dir;
    const auto first = SpreadsheetWriter::writeXlsx(AlarmTable(2), dir.path(), "MVR-2700(101010)");
    const auto second = SpreadsheetWriter::writeXlsx(AlarmTable(3), dir.path(), "MVR-2700(101010)");
    // The extension is part of the name that has to be free, so the .csv keeps the plain name
    // although two .xlsx files already use that stem.
    const auto third = SpreadsheetWriter::writeCsv(AlarmTable(1), dir.path(), "MVR-2700(101010)");
    ASSERT_TRUE(first.ok && second.ok && third.ok);
    EXPECT_TRUE(second.path.endsWith("/MVR-2700(101010) (2).xlsx")) << second.path.toStdString();
    EXPECT_TRUE(third.path.endsWith("/MVR-2700(101010).csv"));
    // Each export has a different number of records, so the counts show that the second did not
    // overwrite the first.
    EXPECT_EQ(ReadSpreadsheet(first.path).table->rows.size(), 2u);
    EXPECT_EQ(ReadSpreadsheet(second.path).table->rows.size(), 3u);
    EXPECT_EQ(Files(dir.path()).size(), 3);  // no temporary file left behind
}

TEST(SpreadsheetExport, FailureNamesThePathAndTheReasonAndWritesNothing) {
    QTemporaryDir dir;
    // An empty regular file, used below as a folder path that exists but is no folder.
    QFile plain(dir.filePath("not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString folder;
        QString reason;
    };
    // /proc refuses new files even to root, where a read-only mode would not.
    const Case cases[] = {
        {dir.filePath("missing"), "The folder does not exist"},
        {plain.fileName(), "The path is not a folder"},
        {"/proc", ""},
        {"", "No export folder is set"},
    };
    for (const auto& c : cases) {
        for (const auto format : {SpreadsheetFormat::Xlsx, SpreadsheetFormat::Csv}) {
            const auto r =
                SpreadsheetWriter::write(AlarmTable(3), c.folder, "MVR-2700(000000)", format);
            EXPECT_FALSE(r.ok) << c.folder.toStdString();
            // The dot closes the stem, so even a failed export names the file it meant to write,
            // without a number and whatever the folder.
            EXPECT_TRUE(r.path.contains("MVR-2700(000000).")) << r.path.toStdString();
            EXPECT_FALSE(r.reason.isEmpty());
            // The system's own wording for /proc is not fixed here; that case only has to give
            // some reason.
            if (!c.reason.isEmpty()) EXPECT_EQ(r.reason, c.reason);
        }
    }
    EXPECT_EQ(Files(dir.path()), QStringList{"not-a-folder"});
}

TEST(SpreadsheetCsv, QuotesWhatNeedsItAndReadsBack) {
    HistoryTable t{
        "MVR-2700 Event Log Data",
        mvr::history::LayoutFor(HistoryKind::EventLog).headings,
        {{"001", "2025-08-07", "09:00:01", "LCD", "Operate Set", "RESET", "구성정보 초기화", "-10"},
         {"002", "2025-08-07", "09:00:02", "Etc", "a,b", "say \"hi\"", "", "5"}}};
    const QByteArray csv = SpreadsheetWriter::csvBytes(t);
    // The file starts with the UTF-8 byte order mark. In these literals the character after \xBF
    // must not be a hex digit, or it would be read as part of the escape; the M is not one.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBFMVR-2700 Event Log Data\r\nOrd,DATE,TIME,Set,"));
    // Only the cells with a comma or a quote are wrapped, and inner quotes are doubled. The empty
    // cell shows as two commas in a row.
    EXPECT_TRUE(csv.endsWith("002,2025-08-07,09:00:02,Etc,\"a,b\",\"say \"\"hi\"\"\",,5\r\n"));

    QTemporaryDir dir;
    const auto r = SpreadsheetWriter::writeCsv(t, dir.path(), "MVR-2700 Event Log(090002)");
    ASSERT_TRUE(r.ok);
    const auto back = ReadSpreadsheet(r.path);
    ASSERT_TRUE(back.table);
    EXPECT_EQ(back.table->title, t.title);
    EXPECT_EQ(back.table->headings, t.headings);
    ASSERT_EQ(back.table->rows.size(), 2u);
    EXPECT_EQ(back.table->rows[0], t.rows[0]);
    // An empty cell inside the row stays in its place.
    EXPECT_EQ(back.table->rows[1][6], "");
    EXPECT_EQ(back.table->rows[1][7], "5");
}

TEST(SpreadsheetCsv, LineBreaksAndQuotesAloneAreQuotedWhole) {
    const HistoryTable t{"T", {"A", "B"}, {{"two\nlines", "cr\r"}, {"", "\"\""}}};
    // A line feed inside a cell stays bare within its quotes, while records end in CR LF. A cell
    // of two quotes becomes six: each is doubled, and a pair encloses them.
    EXPECT_EQ(SpreadsheetWriter::csvBytes(t),
              QByteArray("\xEF\xBB\xBFT\r\nA,B\r\n\"two\nlines\",\"cr\r\"\r\n,\"\"\"\"\"\"\r\n"));
}

TEST(SpreadsheetReader, DamagedFilesGiveAReasonNotARow) {
    QTemporaryDir dir;
    const auto good = SpreadsheetWriter::writeXlsx(AlarmTable(5), dir.path(), "x");
    ASSERT_TRUE(good.ok);
    QFile f(good.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Cut short at many places and with flipped bytes: never a crash, never a read past the end.
    for (qsizetype cut :
         {qsizetype(0), qsizetype(10), bytes.size() / 3, bytes.size() - 30, bytes.size() - 1}) {
        // A ZIP file is found through the directory record at its very end, so losing even the
        // last byte must already give no result.
        EXPECT_FALSE(ReadZipMember(bytes.left(cut), "xl/worksheets/sheet1.xml")) << cut;
    }
    for (qsizetype at = 0; at < bytes.size(); at += 97) {
        QByteArray bad = bytes;
        // XOR with a non-zero mask always changes the byte. The result is ignored, since the
        // change may fall where this member is not affected; returning at all is the test.
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        (void)ReadZipMember(bad, "xl/worksheets/sheet1.xml");
    }
    QFile broken(dir.filePath("broken.xlsx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The first half still starts like a ZIP file but lacks the directory at the end.
    broken.write(bytes.left(bytes.size() / 2));
    broken.close();
    const auto r = ReadSpreadsheet(broken.fileName());
    EXPECT_FALSE(r.table);
    EXPECT_FALSE(r.reason.isEmpty());
    // Neither of these two files was ever created in the folder.
    EXPECT_FALSE(ReadSpreadsheet(dir.filePath("none.xlsx")).table);
    EXPECT_FALSE(ReadSpreadsheet(dir.filePath("a.txt")).table);
}

TEST(SaveNewFile, WritesTheBytesAndNeverReplaces) {
    QTemporaryDir dir;
    const QByteArray a("line 1\r\nline 2\r\n"), b("other\r\n");
    const auto first = SaveNewFile(dir.path(), "MVR-2700_20250807142530.txt", a);
    const auto second = SaveNewFile(dir.path(), "MVR-2700_20250807142530.txt", b);
    ASSERT_TRUE(first.ok && second.ok);
    // The number goes in front of the extension, so the file type stays the same.
    EXPECT_TRUE(second.path.endsWith("/MVR-2700_20250807142530 (2).txt"));
    QFile f1(first.path), f2(second.path);
    // Opened without the Text flag, so CR LF is compared as stored.
    ASSERT_TRUE(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
    EXPECT_EQ(f1.readAll(), a);
    EXPECT_EQ(f2.readAll(), b);
    const auto failed = SaveNewFile("/proc", "MVR-2700_20250807142530.txt", a);
    EXPECT_FALSE(failed.ok);
    // On failure the path is the one asked for, so a message can name it.
    EXPECT_EQ(failed.path, "/proc/MVR-2700_20250807142530.txt");
    EXPECT_FALSE(failed.reason.isEmpty());
}

}  // namespace
}  // namespace mvr::platform
