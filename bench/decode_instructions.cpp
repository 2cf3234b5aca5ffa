// Decode cost of one status-block reply: assembler, CRC, dispatcher and the
// snapshot's texts (the diagram's StatusDisplay), with no window.
//  - As a benchmark: nanoseconds per reply.
//  - `bench_decode_instructions --replies N` decodes N replies in
//    mvr_bench_decode_reply() and nothing else, for
//    `valgrind --tool=callgrind --toggle-collect=mvr_bench_decode_reply`:
//    instructions per reply = the collected Ir / N (scripts/bench.sh does it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/device/device_snapshot.h"
#include "core/device/display/status_display.h"
#include "core/link/frames.h"
#include "bench/bench_fixtures.h"
#include "core/session/engine.h"

namespace {

using mvr::link::Bytes;

using mvr::bench::NullPort;

Bytes statusReplyWire(int offset) {
    Bytes f{0x01, 0x04, 0xFE};
    for (int reg = 1; reg <= 0x7F; ++reg) {
        const int v = reg == 1 ? 2025 : reg * 7 + offset;
        f.push_back(static_cast<std::uint8_t>(v >> 8));
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return mvr::link::SerialEnvelope(f);
}

}  // namespace

// Not static, not inlined: callgrind collects by this name.
extern "C" __attribute__((noinline)) std::size_t mvr_bench_decode_reply(
    mvr::session::Engine& engine, const Bytes& wire) {
    engine.onBytesReceived(wire);
    const auto display = mvr::device::StatusBlockDisplay(engine.snapshot(), 2);
    return display.dcVoltageLabel.size();
}

namespace {

void BM_StatusReplyDecode(benchmark::State& state) {
    NullPort port;
    mvr::session::Engine engine(port, port);
    engine.connectSerial();
    const Bytes wire[2] = {statusReplyWire(0), statusReplyWire(1)};
    int i = 0;
    for (auto _ : state) {
        engine.closeDialog();  // the status block is asked next
        benchmark::DoNotOptimize(mvr_bench_decode_reply(engine, wire[i ^= 1]));
    }
}
BENCHMARK(BM_StatusReplyDecode);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--replies") == 0) {
        const long n = std::strtol(argv[2], nullptr, 10);
        NullPort port;
        mvr::session::Engine engine(port, port);
        engine.connectSerial();
        const Bytes wire[2] = {statusReplyWire(0), statusReplyWire(1)};
        std::size_t sum = 0;
        for (long i = 0; i < n; ++i) {
            engine.closeDialog();
            sum += mvr_bench_decode_reply(engine, wire[i & 1]);
        }
        std::printf("decoded %ld replies (%zu)\n", n, sum);
        return sum > 0 ? 0 : 1;
    }
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
