// Spreadsheet exports of history logs: time per export and the peak memory it
// takes, for 2 000 and 20 000 records, and reading such an export back.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/history/history_table.h"
#include "platform/export/spreadsheet_reader.h"
#include "platform/export/spreadsheet_writer.h"

namespace {

using mvr::history::HistoryKind;
using mvr::history::HistoryTable;

HistoryTable AlarmLog(int records) {
    const auto layout = mvr::history::LayoutFor(HistoryKind::AlarmLog);
    HistoryTable t{mvr::history::ExportTitle(HistoryKind::AlarmLog), layout.headings, {}};
    t.rows.reserve(records);
    for (int i = 1; i <= records; ++i) {
        char ord[16], date[16], time[16];
        std::snprintf(ord, sizeof ord, "%03d", i);
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + i % 6, 1 + i % 12, 1 + i % 28);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
        t.rows.push_back({ord, date, time, "220 V", "53.5 V", "025 A", "-5 A", "+25 C", "+26 C",
                          "+30 C", i % 3 ? "DC VOLT LOW Recov" : "RECT #2 FAIL ( OV ) Recov"});
    }
    return t;
}

// Peak resident memory since the last reset, in KiB (Linux: VmHWM).
long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void Export(benchmark::State& state, mvr::platform::SpreadsheetFormat format) {
    const HistoryTable table = AlarmLog(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    long peakAbove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakRss();
        const long base = RssKiB();
        state.ResumeTiming();
        const auto r = mvr::platform::SpreadsheetWriter::write(
            table, dir.path(), "MVR-2700 Alarm Log(142530)", format);
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(r.reason.toStdString().c_str());
            break;
        }
        peakAbove = std::max(peakAbove, PeakRssKiB() - base);
        state.counters["file_KiB"] = static_cast<double>(QFile(r.path).size()) / 1024.0;
        QFile::remove(r.path);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    // Memory the export itself took on top of the table it was given.
    state.counters["peak_extra_KiB"] = static_cast<double>(peakAbove);
    state.counters["peak_rss_KiB"] = static_cast<double>(PeakRssKiB());
}

void BM_ExportXlsx(benchmark::State& state) {
    Export(state, mvr::platform::SpreadsheetFormat::Xlsx);
}
void BM_ExportCsv(benchmark::State& state) { Export(state, mvr::platform::SpreadsheetFormat::Csv); }

void BM_OpenXlsx(benchmark::State& state) {
    QTemporaryDir dir;
    const auto r = mvr::platform::SpreadsheetWriter::writeXlsx(
        AlarmLog(static_cast<int>(state.range(0))), dir.path(), "open");
    if (!r.ok) {
        state.SkipWithError(r.reason.toStdString().c_str());
        return;
    }
    long peakAbove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakRss();
        const long base = RssKiB();
        state.ResumeTiming();
        const auto back = mvr::platform::ReadSpreadsheet(r.path);
        benchmark::DoNotOptimize(back.table);
        state.PauseTiming();
        peakAbove = std::max(peakAbove, PeakRssKiB() - base);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["peak_extra_KiB"] = static_cast<double>(peakAbove);
}

BENCHMARK(BM_ExportXlsx)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenXlsx)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
