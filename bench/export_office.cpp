// 20 000 alarm-log rows to .xlsx through platform/export, beside LibreOffice
// converting the same rows, written as CSV, to .xlsx
// (`libreoffice --headless --convert-to xlsx`).  Skipped when LibreOffice is
// absent.  Always beside a bare libxlsxwriter C loop writing the same cells
// (title, headings, the rows as text, the date column as dates) in
// constant-memory mode.  The export's peak memory is bench_export's figure.
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/bench_support.h"
#include "core/history/history_table.h"
#include "platform/export/spreadsheet_writer.h"

namespace {

using mvr::history::HistoryKind;
using mvr::history::HistoryTable;

// Shared by both benchmarks, so their export times refer to the same amount of data.
constexpr int kRows = 20000;

HistoryTable alarmLog(int records) { return mvr::bench::AlarmLogTable(records); }

// One conversion; the seconds it took, or negative on failure.
double convertWithOffice(const QString& office, const QString& csv, const QString& outDir,
                         const QString& profile, QString* error) {
    QProcess p;
    // Puts error output into the same stream, so that readAll() below can quote it in the failure
    // message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    const double t0 = mvr::bench::monotonicSeconds();
    // The separate profile directory keeps the run apart from the user's own LibreOffice settings,
    // and lets the caller warm up a profile and then reuse it.
    p.start(office, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                     "--headless", "--convert-to", "xlsx", "--outdir", outDir, csv});
    // After a kill the process is waited for as well, so that it has ended before the QProcess
    // object is destroyed.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished(5000);
        *error = "LibreOffice did not finish within 180 s";
        return -1;
    }
    // Covers the whole life of the process, including LibreOffice's start and exit, not just the
    // conversion.
    const double seconds = mvr::bench::monotonicSeconds() - t0;
    // LibreOffice names its output after the input: "rows.csv" becomes "rows.xlsx" in outDir.
    const QString xlsx = outDir + "/" + QFileInfo(csv).completeBaseName() + ".xlsx";
    // An exit code of 0 is not enough; the output file must exist too.
    if (p.exitCode() != 0 || !QFile::exists(xlsx)) {
        *error = "LibreOffice wrote no .xlsx: " + QString::fromLocal8Bit(p.readAll()).trimmed();
        return -1;
    }
    return seconds;
}

// Times our export, writes the same table as CSV, lets LibreOffice convert a tiny file to set up
// its profile, and then times its conversion of the real CSV. The reported time is our export's;
// LibreOffice's figure appears as a counter.
void BM_ExportBesideLibreOffice(benchmark::State& state) {
    const QString office = QStandardPaths::findExecutable("libreoffice");
    const HistoryTable table = alarmLog(kRows);
    for (auto _ : state) {
        if (office.isEmpty()) {
            state.SkipWithError("LibreOffice is not installed: figure skipped");
            break;
        }
        QTemporaryDir dir;
        // The median of three exports: the first one also pays for warming the allocator.
        std::vector<double> times;
        mvr::platform::SaveResult saved;
        for (int i = 0; i < 3; ++i) {
            const double t0 = mvr::bench::monotonicSeconds();
            saved = mvr::platform::SpreadsheetWriter::writeXlsx(table, dir.path(), "export");
            times.push_back(mvr::bench::monotonicSeconds() - t0);
            if (!saved.ok) break;
        }
        if (!saved.ok) {
            state.SkipWithError(("export failed: " + saved.reason).toStdString().c_str());
            break;
        }
        // All three runs succeeded if this point is reached, so index 1 exists and is the median:
        // 0.30, 0.21 and 0.22 s sort to 0.21, 0.22, 0.30 and give 0.22.
        std::sort(times.begin(), times.end());
        const double ours = times[1];
        QFile csv(dir.filePath("rows.csv"));
        if (!csv.open(QIODevice::WriteOnly) ||
            csv.write(mvr::platform::SpreadsheetWriter::csvBytes(table)) < 0) {
            state.SkipWithError("cannot write the CSV");
            break;
        }
        // Flushes the rows to disk before another process reads the file.
        csv.close();
        // The first run of a profile sets it up: not counted.
        QFile small(dir.filePath("warmup.csv"));
        small.open(QIODevice::WriteOnly);
        small.write("a,b\n1,2\n");
        small.close();
        QString error;
        const QString profile = dir.filePath("office-profile");
        QDir().mkpath(dir.filePath("out"));
        // The || fixes the order: the warm-up conversion runs first, and the lambda with the
        // measured one runs only if that succeeded. The lambda returns true on failure, so both
        // cases share the error report below, with the text that convertWithOffice() left in
        // error.
        if (convertWithOffice(office, small.fileName(), dir.filePath("out"), profile, &error) < 0 ||
            [&] {
                const double s =
                    convertWithOffice(office, csv.fileName(), dir.filePath("out"), profile, &error);
                if (s < 0) return true;
                state.SetIterationTime(ours);
                state.counters["seconds"] = ours;
                state.counters["office_seconds"] = s;
                // Below 1 our export is the faster one: 0.22 s against 4.4 s gives 0.05.
                state.counters["ratio"] = ours / s;
                state.counters["rows"] = kRows;
                state.counters["file_KiB"] = static_cast<double>(QFile(saved.path).size()) / 1024;
                return false;
            }()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
}
// One iteration is enough because the body repeats the export itself. Manual time makes the
// library report the median passed to SetIterationTime() rather than the length of the whole body.
BENCHMARK(BM_ExportBesideLibreOffice)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same cells by libxlsxwriter alone; seconds, or negative on failure.
double bareXlsx(const HistoryTable& table, const QString& dir) {
    // The encoded names are held in local variables because the library gets bare pointers into
    // them; they must live until the workbook is closed.
    const QByteArray path = QFile::encodeName(dir + "/bare.xlsx");
    const QByteArray tmp = QFile::encodeName(dir);
    const double t0 = mvr::bench::monotonicSeconds();
    lxw_workbook_options options{};
    // In this mode the library keeps just the current row in memory and writes it out when a later
    // row begins. Cells must therefore be written in row order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book) return -1;
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/mm/dd");
    for (lxw_col_t c = 0; c < table.headings.size(); ++c)
        worksheet_set_column(sheet, c, c, 12, nullptr);
    worksheet_write_string(sheet, 0, 0, table.title.c_str(), nullptr);
    for (lxw_col_t c = 0; c < table.headings.size(); ++c)
        worksheet_write_string(sheet, 1, c, table.headings[c].c_str(), nullptr);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // Sheet row 0 holds the title and row 1 the headings, so table row 0 lands in sheet row 2.
        const auto r = static_cast<lxw_row_t>(i + 2);
        const auto& row = table.rows[i];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            // Zeroed so that the time of day is midnight and the cell holds a whole date.
            lxw_datetime dt{};
            // A date cell must yield three numbers: "2024-03-05" does and is stored as a date,
            // while "2024/03/05" yields one and falls through to be written as text.
            if (c == static_cast<std::size_t>(mvr::history::kDateColumn) &&
                std::sscanf(row[c].c_str(), "%d-%d-%d", &dt.year, &dt.month, &dt.day) == 3) {
                worksheet_write_datetime(sheet, r, col, &dt, date);
            } else if (!row[c].empty()) {
                // Empty cells are left out of the sheet altogether.
                worksheet_write_string(sheet, r, col, row[c].c_str(), nullptr);
            }
        }
    }
    // Closing assembles and writes the .xlsx and frees the book with its sheet and format, so it
    // belongs inside the timed span.
    if (workbook_close(book) != LXW_NO_ERROR) return -1;
    return mvr::bench::monotonicSeconds() - t0;
}

void BM_ExportBesideBareLibxlsxwriter(benchmark::State& state) {
    const HistoryTable table = alarmLog(kRows);
    for (auto _ : state) {
        QTemporaryDir dir;
        // Medians of five, taken in turns: one run is at the mercy of the machine's load.
        std::vector<double> ours, bare;
        // Alternating the two writers spreads a slow spell of the machine over both sets of times,
        // instead of letting it fall on one of them.
        for (int i = 0; i < 5; ++i) {
            const double t0 = mvr::bench::monotonicSeconds();
            const auto saved =
                mvr::platform::SpreadsheetWriter::writeXlsx(table, dir.path(), "export");
            ours.push_back(mvr::bench::monotonicSeconds() - t0);
            // Deleted after the clock was read, so the removal costs no measured time and the next
            // round creates the file anew.
            QFile::remove(saved.path);
            if (!saved.ok) {
                state.SkipWithError(("export failed: " + saved.reason).toStdString().c_str());
                // Leaves both loops at once; a break would end the inner one and go on to take
                // medians of incomplete lists.
                return;
            }
            const double b = bareXlsx(table, dir.path());
            if (b < 0) {
                state.SkipWithError("the bare libxlsxwriter loop failed");
                return;
            }
            bare.push_back(b);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(bare.begin(), bare.end());
        // Index 2 of five sorted values is the median. The two medians are taken separately and
        // may come from different rounds.
        state.SetIterationTime(ours[2]);
        state.counters["seconds"] = ours[2];
        state.counters["bare_seconds"] = bare[2];
        state.counters["rows"] = kRows;
    }
}
BENCHMARK(BM_ExportBesideBareLibxlsxwriter)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
