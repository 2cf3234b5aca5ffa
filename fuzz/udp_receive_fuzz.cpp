// Arbitrary datagrams into the UDP tool's engine in any request state, with an
// alarm-log transfer and a firmware update under way: status decoding, the
// update replies and the log handlers never read past a datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/udp/udp_engine.h"
#include "core/util/byte_reader.h"

namespace {

// One object plays all three roles the engine and the update need. Most callbacks do nothing;
// those that receive decoded values abort when a value is out of range, which turns a wrong decode
// into a crash the fuzzer can see.
struct Null : mvr::udp::DatagramSink, mvr::udp::UdpUiPort, mvr::udp::FirmwarePort {
    void sendDatagram(const mvr::udp::Bytes&) override {}
    void traceSent(const std::string&) override {}
    void traceReceived(const std::string&) override {}
    void clearTraces() override {}
    void consoleLine(const std::string&) override {}
    void showInformation(const std::string&) override {}
    void statusDecoded(const mvr::udp::StatusPage& page) override {
        if (page.deviceIdText.size() != 10) std::abort();
    }
    void staleChanged(bool, const std::string&) override {}
    void setSchedulerInterval(int) override {}
    void setSchedulerEnabled(bool) override {}
    void logCountArrived(int total) override {
        // The count must fit in sixteen unsigned bits.
        if (total < 0 || total > 0xFFFF) std::abort();
    }
    void logProgress(int percent, int) override {
        if (percent < 0 || percent > 100) std::abort();
    }
    void logRecord(int row, const std::vector<std::string>& cells) override {
        // Rows count from 1, and each record must fill exactly 11 cells.
        if (row < 1 || cells.size() != 11) std::abort();
    }
    void logRecordsArriving() override {}
    void logComplete(const std::string&) override {}
    void logEmpty(const std::string&) override {}
    void logLine(const std::string&) override {}
    void setGauge(int percent) override {
        if (percent < 0 || percent > 100) std::abort();
    }
    void setStatusLabel(const std::string&) override {}
    void setRetryTimer(bool) override {}
    void setFlashTimer(bool) override {}
    void showError(const std::string&) override {}
    std::string timeText() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mvr::util::ByteReader in({data, size});
    const auto setup = in.u8();
    const auto imageLength = in.u16be();
    // Tested once after both reads, so that `setup` and `imageLength` can be dereferenced from
    // here on.
    if (!in.ok()) return 0;

    Null ui;
    // `ui` serves as datagram sink and as UI port, and is declared first so that it outlives the
    // engine holding it.
    mvr::udp::UdpEngine engine(ui, ui);
    engine.connected();
    // Bit 0 starts the alarm log, bit 1 the update, and bit 2 sets the request state from the five
    // bits above it. Setup 0x2D starts the log, opens no update and sets state 5.
    if (*setup & 1) engine.startAlarmLog();
    // Stays null when no update window is opened; the loop and the closing call test it for that.
    mvr::udp::FirmwareUpdate* update = nullptr;
    if (*setup & 2) {
        update = &engine.openUpdateWindow(ui);
        // The image is 0 to 4095 bytes long; a length of 4096 wraps to an empty one. The result of
        // start() is ignored, so datagrams also meet an update that did not start.
        update->loadImage(mvr::udp::Bytes(*imageLength % 4096, 0x5A));
        update->start();
    }
    if (*setup & 4) engine.setRequestState(*setup >> 3);

    // Then datagrams, each a big-endian length and its bytes, with a tick between.
    while (in.remaining() > 0) {
        const auto length = in.u16be();
        if (!length) break;
        // A length beyond the end of the input takes what is left: 500 with 20 bytes remaining
        // gives a 20-byte datagram.
        const std::size_t n = *length < in.remaining() ? *length : in.remaining();
        const auto bytes = in.bytes(n);
        if (!bytes) break;
        engine.onDatagram(*bytes);
        // No real timers run here, so the periodic calls are made by hand after each datagram,
        // letting time-driven work mix with received data.
        engine.tick();
        engine.watchdogTick();
        if (update) {
            update->retryTick();
            update->flashTick();
        }
    }
    if (update) engine.closeUpdateWindow();
    return 0;
}
