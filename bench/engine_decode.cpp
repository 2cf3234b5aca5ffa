// One status-block reply from received bytes to the decoded snapshot, and on to
// the diagram's texts: the work the main window does every 600 ms of polling.
#include <benchmark/benchmark.h>

#include "core/device/device_snapshot.h"
#include "core/device/display/status_display.h"
#include "core/link/frames.h"
#include "bench/bench_fixtures.h"
#include "core/session/engine.h"

namespace {

using mvr::link::Bytes;

using mvr::bench::NullPort;

Bytes statusReplyWire() {
    Bytes f{0x01, 0x04, 0xFE};
    for (int reg = 1; reg <= 0x7F; ++reg) {
        const int v = reg == 1 ? 2025 : reg * 7;
        f.push_back(static_cast<std::uint8_t>(v >> 8));
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return mvr::link::SerialEnvelope(f);
}

// The engine in status polling, asking for the status block.
void primeForStatusBlock(mvr::session::Engine& engine) {
    engine.connectSerial();
    engine.closeDialog();  // PollState 0, PollIndex 0
}

void BM_StatusReplyToSnapshot(benchmark::State& state) {
    NullPort port;
    mvr::session::Engine engine(port, port);
    primeForStatusBlock(engine);
    const Bytes wire = statusReplyWire();
    for (auto _ : state) {
        engine.onBytesReceived(wire);
        benchmark::DoNotOptimize(engine.snapshot().reg(0x0A));
        // Asks for the status block again next time.
        engine.closeDialog();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}
BENCHMARK(BM_StatusReplyToSnapshot);

void BM_StatusReplyToTexts(benchmark::State& state) {
    NullPort port;
    mvr::session::Engine engine(port, port);
    primeForStatusBlock(engine);
    const Bytes wire = statusReplyWire();
    for (auto _ : state) {
        engine.onBytesReceived(wire);
        auto display = mvr::device::StatusBlockDisplay(engine.snapshot(), 2);
        benchmark::DoNotOptimize(display);
        engine.closeDialog();
    }
}
BENCHMARK(BM_StatusReplyToTexts);

}  // namespace

BENCHMARK_MAIN();
