// Reply to painted labels: from the last byte of a status-block reply handed to
// the main window's engine (as the serial receive event does) to the end of the
// paint that shows the new texts, in one TMain_Form on a private Xvfb with its
// event loop running: the DC voltage label's paint event is seen, and the turn
// of the loop after it (the window's repaint and its flush to the X server
// happen in that one update request) ends the time.  The window runs under
// the programs' own application class, which also chooses how repaints reach
// the X server.  Two replies that differ in
// every register alternate, so every label changes on every reply.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_support.h"
#include "core/link/frames.h"
#include "core/session/engine.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/main/main_form.h"
#include "platform/accounts.h"
#include "platform/settings.h"

namespace {

using mvr::link::Bytes;

Bytes statusReplyWire(int offset) {
    Bytes f{0x01, 0x04, 0xFE};
    for (int reg = 1; reg <= 0x7F; ++reg) {
        const int v = reg == 1 ? 2025 : reg * 7 + offset;
        f.push_back(static_cast<std::uint8_t>(v >> 8));
        f.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return mvr::link::SerialEnvelope(f);
}

void BM_StatusReplyToDiagramLabels(benchmark::State& state) {
    QTemporaryDir dir;
    mvr::platform::Settings settings(mvr::platform::Program::MainTool, "MVR-2700",
                                     dir.filePath("MVR-2700.ini"));
    settings.setOverride(mvr::platform::SettingKey::ExportFolder, dir.path());
    mvr::platform::AccountStore accounts(settings.file(), mvr::platform::mainToolAccounts());
    mvr::gui::setupFonts();
    mvr::gui::TMain_Form form(settings, accounts);
    form.createStartupWindows();
    form.show();
    // The pages come on the loop's turn after the window's first paint.
    if (!QTest::qWaitForWindowExposed(&form, 10000) ||
        !QTest::qWaitFor([&] { return form.pagesBuilt(); }, 10000)) {
        state.SkipWithError("the main window was not exposed on the X server");
        return;
    }

    auto& engine = form.engine();
    engine.setLinkMode(mvr::link::LinkMode::Serial);
    engine.connectSerial();  // no port open: requests go nowhere
    const Bytes wire[2] = {statusReplyWire(0), statusReplyWire(1)};
    auto* dcv = form.findChild<QLabel*>("Lable_DCV");
    QString texts[2];
    for (int i = 0; i < 2; ++i) {
        engine.closeDialog();  // the status block is asked next
        engine.onBytesReceived(wire[i]);
        texts[i] = dcv ? dcv->text() : QString();
    }
    if (!dcv || texts[0] == texts[1]) {
        state.SkipWithError("the diagram's DC voltage label did not follow the replies");
        return;
    }
    // Notes the label's paint and ends the loop on the turn after it.
    struct PaintWatch final : QObject {
        QEventLoop* loop = nullptr;
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && loop && !painted) {
                painted = true;
                QTimer::singleShot(0, loop, &QEventLoop::quit);
            }
            return false;
        }
    } watch;
    dcv->installEventFilter(&watch);
    QTest::qWait(200);
    std::vector<double> times;
    int index = 1;  // the labels show reply 1 now: the first timed one is reply 0
    int wrong = 0;
    int unpainted = 0;
    for (auto _ : state) {
        engine.closeDialog();
        index ^= 1;
        // All but the last byte first, as a serial read might leave it.
        const std::span<const std::uint8_t> bytes(wire[index]);
        engine.onBytesReceived(bytes.first(bytes.size() - 1));
        QApplication::processEvents();
        QEventLoop loop;
        watch.loop = &loop;
        watch.painted = false;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);  // never painted: counted below
        const auto t0 = std::chrono::steady_clock::now();
        engine.onBytesReceived(bytes.last(1));
        loop.exec();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        watch.loop = nullptr;
        if (!watch.painted) ++unpainted;
        state.SetIterationTime(s);
        times.push_back(s);
        if (dcv->text() != texts[index]) ++wrong;
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1000;
        state.counters["worst_ms"] = times.back() * 1000;
    }
    state.counters["wrong_texts"] = wrong;
    state.counters["unpainted"] = unpainted;
}
BENCHMARK(BM_StatusReplyToDiagramLabels)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A real X server of its own, started before the application connects to it.
    mvr::bench::XServer x;
    if (!x.ok()) {
        std::fprintf(stderr, "%s: figure skipped\n", x.error().toLocal8Bit().constData());
        return 0;
    }
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The window under the programs' own application class, as it is shipped.
    return mvr::bench::runBenchmarks<mvr::gui::GuardedApplication>(argc, argv);
}
