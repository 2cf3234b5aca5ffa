// Soak: the main tool's engine against the in-process controller model for
// 100 000 poll cycles (a Timer1 tick and the model's answer to whatever it
// sent), with a settings batch now and then and a short log transfer, and the
// heap in use after the warm-up and at the end (mallinfo2).  Growth is
// reported, not asserted: it should be zero.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/link/frames.h"
#include "core/session/engine.h"
#include "sim/model/controller_model.h"

namespace {

using mvr::link::Bytes;

constexpr int kCycles = 100'000;
constexpr int kWarmUp = 2'000;
// Batches fall on multiples of 5 000, which makes 20 in the measured run. Cycles 25 000, 50 000,
// 75 000 and 100 000 take a batch first and then a log transfer, one after the other.
constexpr int kBatchEvery = 5'000;
constexpr int kLogEvery = 25'000;

// Stands in for the main window on every interface the engine calls back through. Frames are
// queued instead of sent and events are only counted, so it holds no growing state as long as the
// queue is emptied each cycle.
struct Window final : mvr::link::FrameSink,
                      mvr::session::UiPort,
                      mvr::session::LogListener,
                      mvr::session::DialogListener {
    std::vector<Bytes> sent;
    long long statusBlocks = 0;
    long long rows = 0;
    long long writeResults = 0;
    // Milliseconds of model time per cycle: 300 until the engine sets another Timer1 period.
    int interval = 300;
    bool logDone = false;

    // Copies the bytes, since the span is only a view and the frame is answered later in the
    // cycle.
    void writeFrame(std::span<const std::uint8_t> b) override {
        sent.emplace_back(b.begin(), b.end());
    }
    void showMessage(mvr::session::MessageKind, const std::string&) override {}
    void statusBlockDecoded() override { ++statusBlocks; }
    void networkBlockDecoded() override {}
    void setTimerInterval(mvr::session::TimerId t, int ms) override {
        if (t == mvr::session::TimerId::Timer1) interval = ms;
    }
    void setTimerEnabled(mvr::session::TimerId, bool) override {}
    void onLogRow(int, const std::vector<std::string>&) override { ++rows; }
    void onLogComplete(int) override { logDone = true; }
    // An empty log ends the transfer too, otherwise the wait in readLog would run to its cycle
    // limit.
    void onLogEmpty() override { logDone = true; }
    void onWriteResult(bool) override { ++writeResults; }
};

// Bytes in live malloc blocks; large blocks that malloc serves by mmap are counted in another
// field, not here.
std::size_t heapInUse() { return mallinfo2().uordblks; }

void BM_Soak(benchmark::State& state) {
    for (auto _ : state) {
        mvr::sim::ModelOptions options;
        options.logsGrow = false;  // the model's own logs would count as growth
        options.alarmRecords = options.dataRecords = options.eventRecords = 20;
        mvr::sim::ControllerModel model(options);
        Window window;
        // The window is declared first so that it outlives the engine, which calls back into it.
        mvr::session::Engine engine(window, window);
        engine.setLogListener(&window);
        engine.setDialogListener(&window);
        engine.setUserLevel(2);
        engine.setLinkMode(mvr::link::LinkMode::Serial);
        engine.connectSerial();

        auto cycle = [&] {
            engine.onTimer1Tick();
            engine.onWatchdogTick();
            // Model time moves by the engine's own timer period, without any real waiting.
            model.advance(window.interval);
            std::vector<Bytes> out;
            // Taking the queue away first lets the engine queue new frames while replies are
            // handled; those wait for the next cycle.
            out.swap(window.sent);
            for (const auto& w : out) {
                // The model takes the frame without its two trailing check bytes, so every queued
                // frame must have at least two; the reply gets its envelope back below.
                const Bytes reply = model.handleFrame({w.data(), w.size() - 2});
                if (!reply.empty()) engine.onBytesReceived(mvr::link::SerialEnvelope(reply));
            }
        };

        std::uint16_t setPoint = 540;
        auto batch = [&] {
            const long long before = window.writeResults;
            engine.openDialog();
            engine.startBatch({{0x31, setPoint}, {0x37, 12}});
            // Alternates 540 and 541, so each batch writes a value different from the last.
            setPoint = setPoint == 540 ? 541 : 540;
            // Ends at the first write result, success or failure, or after 200 cycles without one.
            for (int k = 0; k < 200 && window.writeResults == before; ++k) cycle();
            engine.closeDialog();
        };
        auto readLog = [&](mvr::device::LogKind logType) {
            window.logDone = false;
            engine.startLogTransfer(logType);
            for (int k = 0; k < 5'000 && !window.logDone; ++k) cycle();
            engine.closeLogViewer(true);
        };

        // Warm-up: every path once, so first-use allocations are not counted as growth.
        for (int i = 0; i < kWarmUp; ++i) cycle();
        batch();
        for (int code = 1; code <= 3; ++code) readLog(static_cast<mvr::device::LogKind>(code));
        const std::size_t heapStart = heapInUse();

        for (int i = 1; i <= kCycles; ++i) {
            cycle();
            if (i % kBatchEvery == 0) batch();
            // The log kind rotates: cycles 25 000, 50 000, 75 000 and 100 000 read kinds 2, 3, 1
            // and 2.
            if (i % kLogEvery == 0)
                readLog(static_cast<mvr::device::LogKind>(1 + (i / kLogEvery) % 3));
        }
        // Read while the model, window and engine are still alive, as for the first reading, so
        // both cover the same objects.
        const std::size_t heapEnd = heapInUse();

        state.counters["heap_start_bytes"] = static_cast<double>(heapStart);
        state.counters["heap_end_bytes"] = static_cast<double>(heapEnd);
        // Signed before subtracting: a heap that shrank would otherwise wrap to a huge unsigned
        // number.
        state.counters["heap_growth_bytes"] = static_cast<double>(
            static_cast<long long>(heapEnd) - static_cast<long long>(heapStart));
        // These three totals include the warm-up.
        state.counters["status_blocks"] = static_cast<double>(window.statusBlocks);
        state.counters["log_rows"] = static_cast<double>(window.rows);
        state.counters["batches"] = static_cast<double>(window.writeResults);
        std::printf(
            "soak: %d cycles, heap in use %zu bytes after warm-up, %zu at the end (%+lld)\n",
            kCycles, heapStart, heapEnd,
            static_cast<long long>(heapEnd) - static_cast<long long>(heapStart));
    }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
