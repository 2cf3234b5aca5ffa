// Spreadsheet exports of history logs: time per export and the peak memory it
// takes (measured in a fresh process), for 2 000 and 20 000 records, and reading
// such an export back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_fixtures.h"
#include "core/history/history_table.h"
#include "platform/export/spreadsheet_reader.h"
#include "platform/export/spreadsheet_writer.h"

namespace {

using mvr::history::HistoryKind;
using mvr::history::HistoryTable;

HistoryTable AlarmLog(int records) { return mvr::bench::AlarmLogTable(records); }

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
        // Drops the rest of a line whose key did not match, so that the next read starts at the
        // following line's key. For "VmPeak: 5000 kB" this skips the number and the unit.
        status.ignore(1 << 12, '\n');
    }
    // Reached when the status file could not be opened or has no such line.
    return 0;
}

// Same scan as PeakRssKiB(), but for the memory resident now; PeakRun() uses it as its baseline.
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

// On Linux, writing 5 to clear_refs sets the peak (VmHWM) back to the current resident size. The
// stream is flushed when it goes out of scope, so the reset is done on return.
void ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// One export in a fresh process (this program run with --peak FORMAT ROWS): the memory
// the export takes above the table it is given, free of what earlier runs left in the heap.
int PeakRun(const std::string& format, int rows) {
    // Built before the reset and the baseline, so the table's own memory counts in the base and
    // not in the export's share.
    const HistoryTable table = AlarmLog(rows);
    QTemporaryDir dir;
    ResetPeakRss();
    // Must stay between the reset and the write: a later reading would already contain part of
    // what the export allocates.
    const long base = RssKiB();
    const auto r = mvr::platform::SpreadsheetWriter::write(
        table, dir.path(), "peak",
        format == "csv" ? mvr::platform::SpreadsheetFormat::Csv
                        : mvr::platform::SpreadsheetFormat::Xlsx);
    // Two numbers in KiB, the extra first and then the total; PeakInFreshProcess() parses them in
    // this order. With a base of 30000 and a peak of 42000 the line is "12000 42000".
    std::printf("%ld %ld\n", PeakRssKiB() - base, PeakRssKiB());
    return r.ok ? 0 : 1;
}

// Runs this same executable again through the shell. The path names our pid because /proc/self/exe
// would be resolved in the shell's process and start the shell's own binary. For pid 4242 the
// command is "/proc/4242/exe --peak csv 2000".
std::pair<double, double> PeakInFreshProcess(const char* format, long rows) {
    const std::string command =
        "/proc/" + std::to_string(getpid()) + "/exe --peak " + format + " " + std::to_string(rows);
    FILE* p = popen(command.c_str(), "r");
    long extra = -1, total = -1;
    if (p) {
        // A partial match may have filled the first number, so both go back to -1, the value the
        // counters then show for a failed measurement.
        if (std::fscanf(p, "%ld %ld", &extra, &total) != 2) extra = total = -1;
        pclose(p);
    }
    return {static_cast<double>(extra), static_cast<double>(total)};
}

void Export(benchmark::State& state, mvr::platform::SpreadsheetFormat format) {
    const HistoryTable table = AlarmLog(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    for (auto _ : state) {
        const auto r = mvr::platform::SpreadsheetWriter::write(
            table, dir.path(), "MVR-2700 Alarm Log(142530)", format);
        // The timed part is the write alone; reading the file size and deleting the file happen
        // with the clock stopped.
        state.PauseTiming();
        if (!r.ok) {
            state.SkipWithError(r.reason.toStdString().c_str());
            break;
        }
        state.counters["file_KiB"] = static_cast<double>(QFile(r.path).size()) / 1024.0;
        QFile::remove(r.path);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    // Runs after the timing loop, so the child's start and its own table of the same row count do
    // not enter the export time.
    const auto [extra, total] = PeakInFreshProcess(
        format == mvr::platform::SpreadsheetFormat::Csv ? "csv" : "xlsx", state.range(0));
    state.counters["peak_extra_KiB"] = extra;
    state.counters["peak_rss_KiB"] = total;
}

void BM_ExportXlsx(benchmark::State& state) {
    Export(state, mvr::platform::SpreadsheetFormat::Xlsx);
}
void BM_ExportCsv(benchmark::State& state) { Export(state, mvr::platform::SpreadsheetFormat::Csv); }

// The workbook is written once before the loop, so the loop times reading alone. The directory
// object must outlive the loop, because its destructor deletes the file.
void BM_OpenXlsx(benchmark::State& state) {
    QTemporaryDir dir;
    const auto r = mvr::platform::SpreadsheetWriter::writeXlsx(
        AlarmLog(static_cast<int>(state.range(0))), dir.path(), "open");
    if (!r.ok) {
        state.SkipWithError(r.reason.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const auto back = mvr::platform::ReadSpreadsheet(r.path);
        benchmark::DoNotOptimize(back.table);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_ExportXlsx)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCsv)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenXlsx)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Checked before the benchmark library sees the arguments, which would reject --peak as
    // unrecognized. The child thus prints its two numbers and runs no benchmark.
    if (argc == 4 && std::string(argv[1]) == "--peak") return PeakRun(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
