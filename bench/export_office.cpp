// 20 000 alarm-log rows to .xlsx through platform/export, beside LibreOffice
// converting the same rows, written as CSV, to .xlsx
// (`libreoffice --headless --convert-to xlsx`).  Skipped when LibreOffice is
// absent.  The export's peak memory is bench_export's figure.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/bench_support.h"
#include "core/history/history_table.h"
#include "platform/export/spreadsheet_writer.h"

namespace {

using mvr::history::HistoryKind;
using mvr::history::HistoryTable;

constexpr int kRows = 20000;

HistoryTable alarmLog(int records) { return mvr::bench::AlarmLogTable(records); }

// One conversion; the seconds it took, or negative on failure.
double convertWithOffice(const QString& office, const QString& csv, const QString& outDir,
                         const QString& profile, QString* error) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const double t0 = mvr::bench::monotonicSeconds();
    p.start(office, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                     "--headless", "--convert-to", "xlsx", "--outdir", outDir, csv});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished(5000);
        *error = "LibreOffice did not finish within 180 s";
        return -1;
    }
    const double seconds = mvr::bench::monotonicSeconds() - t0;
    const QString xlsx = outDir + "/" + QFileInfo(csv).completeBaseName() + ".xlsx";
    if (p.exitCode() != 0 || !QFile::exists(xlsx)) {
        *error = "LibreOffice wrote no .xlsx: " + QString::fromLocal8Bit(p.readAll()).trimmed();
        return -1;
    }
    return seconds;
}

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
        std::sort(times.begin(), times.end());
        const double ours = times[1];
        QFile csv(dir.filePath("rows.csv"));
        if (!csv.open(QIODevice::WriteOnly) ||
            csv.write(mvr::platform::SpreadsheetWriter::csvBytes(table)) < 0) {
            state.SkipWithError("cannot write the CSV");
            break;
        }
        csv.close();
        // The first run of a profile sets it up: not counted.
        QFile small(dir.filePath("warmup.csv"));
        small.open(QIODevice::WriteOnly);
        small.write("a,b\n1,2\n");
        small.close();
        QString error;
        const QString profile = dir.filePath("office-profile");
        QDir().mkpath(dir.filePath("out"));
        if (convertWithOffice(office, small.fileName(), dir.filePath("out"), profile, &error) < 0 ||
            [&] {
                const double s =
                    convertWithOffice(office, csv.fileName(), dir.filePath("out"), profile, &error);
                if (s < 0) return true;
                state.SetIterationTime(ours);
                state.counters["seconds"] = ours;
                state.counters["office_seconds"] = s;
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
BENCHMARK(BM_ExportBesideLibreOffice)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QCoreApplication>(argc, argv); }
