// Cost of staying connected: MVR-2700's main window logged in and polling the
// simulator over TCP (live plant, so the diagram animates), and MVR-2700_UDP's
// main window polling it over UDP, each on the offscreen platform in this
// process: CPU seconds per wall second over MVR_BENCH_CONNECTED_S seconds
// (default 60) from /proc/self/stat, and resident memory at the end.  The
// programs have no option to log in and connect by themselves, so their
// windows are driven here as the engineer would (menus, fields, buttons).
// Run one benchmark per process (--benchmark_filter) so that memory is its own.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "bench/bench_support.h"
#include "core/session/engine.h"
#include "gui/common/fonts.h"
#include "gui/main/main_form.h"
#include "gui/udptool/main_form.h"
#include "gui/udptool/rec_control_form.h"
#include "gui/udptool/status_page.h"
#include "platform/accounts.h"
#include "platform/settings.h"
#include "platform/udp_tool_settings.h"
#include "tests/support_qt/sim_process.h"

namespace {

using mvr::app::MenuItem;
using mvr::bench::waitUntil;

int connectedSeconds() {
    return static_cast<int>(mvr::bench::envNumber("MVR_BENCH_CONNECTED_S", 60));
}

// Runs the event loop for the measuring time; reports CPU per wall second and memory.
void measureConnected(benchmark::State& state, const std::function<bool()>& stillPolling) {
    mvr::bench::runFor(2000);  // settle after the start-up reads
    const long pid = getpid();
    const double cpu0 = mvr::bench::cpuSeconds(pid);
    const double t0 = mvr::bench::monotonicSeconds();
    mvr::bench::runFor(connectedSeconds() * 1000);
    const double wall = mvr::bench::monotonicSeconds() - t0;
    const double cpu = mvr::bench::cpuSeconds(pid) - cpu0;
    if (!stillPolling()) {
        state.SkipWithError("polling stopped during the measurement");
        return;
    }
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["rss_MiB"] = mvr::bench::statusMiB(pid, "VmRSS:");
    state.counters["peak_rss_MiB"] = mvr::bench::statusMiB(pid, "VmHWM:");
    state.counters["wall_seconds"] = wall;
}

void BM_ConnectedMainTool(benchmark::State& state) {
    mvr::test::SimProcess sim;
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!sim.ok()) {
            state.SkipWithError(("simulator did not start: " + sim.error()).toStdString().c_str());
            break;
        }
        mvr::platform::Settings settings(mvr::platform::Program::MainTool, "MVR-2700",
                                         dir.filePath("MVR-2700.ini"));
        settings.setOverride(mvr::platform::SettingKey::ExportFolder, dir.path());
        settings.setOverride(mvr::platform::SettingKey::TcpHost, "127.0.0.1");
        settings.setOverride(mvr::platform::SettingKey::TcpPort, sim.tcpPort());
        mvr::platform::AccountStore accounts(settings.file(), mvr::platform::mainToolAccounts());
        mvr::gui::setupFonts();
        auto form = std::make_unique<mvr::gui::TMain_Form>(settings, accounts);
        form->createStartupWindows();
        form->show();

        form->triggerMenu(MenuItem::mLogin);
        auto* login = form->findChild<QWidget*>("frmRecControl");
        if (!login) {
            state.SkipWithError("no login window");
            break;
        }
        login->findChild<QLineEdit*>("ID_Input")->setText("super");
        login->findChild<QLineEdit*>("PW_Input")->setText("580736214");
        login->findChild<QPushButton*>("btnLogin")->click();
        QApplication::processEvents();
        if (!form->menus()[MenuItem::mConnect]) {
            state.SkipWithError("login failed");
            break;
        }
        form->triggerMenu(MenuItem::mConnect);
        auto* dlg = form->findChild<QDialog*>("frmComPort");
        if (!dlg) {
            state.SkipWithError("no connection window");
            break;
        }
        dlg->findChild<QAbstractButton*>("rbTcp")->click();
        dlg->findChild<QAbstractButton*>("btnConnect")->click();
        const auto polling = [&] {
            return form->menus()[MenuItem::mSystemOperation] && form->engine().pollState() == 0 &&
                   !form->engine().isStale();
        };
        if (!waitUntil(polling, 20000)) {
            state.SkipWithError("the main tool did not reach status polling over TCP");
            break;
        }
        measureConnected(state, polling);
    }
}

void BM_ConnectedUdpTool(benchmark::State& state) {
    mvr::test::SimProcess::Options o;
    o.tcp = false;
    o.udp = true;
    mvr::test::SimProcess sim(o);
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!sim.ok()) {
            state.SkipWithError(("simulator did not start: " + sim.error()).toStdString().c_str());
            break;
        }
        mvr::platform::Settings settings(mvr::platform::Program::UdpTool, "MVR-2700_UDP",
                                         dir.filePath("udp.ini"));
        settings.setOverride(mvr::platform::SettingKey::UdpHost, "127.0.0.1");
        settings.setOverride(mvr::platform::SettingKey::UdpPort, sim.udpPort());
        settings.setOverride(mvr::platform::SettingKey::UdpLocalPort, mvr::test::freeUdpPort());
        settings.setOverride(mvr::platform::SettingKey::ExportFolder, dir.path());
        mvr::platform::UdpToolSettings udpSettings(settings);
        mvr::gui::setupFonts();
        auto form = std::make_unique<mvr::gui::udptool::TMain_Form>(udpSettings);
        form->show();

        form->openLogin();
        auto* login = form->findChild<mvr::gui::udptool::TfrmRecControl*>();
        if (!login) {
            state.SkipWithError("no login window");
            break;
        }
        login->findChild<QLineEdit*>("ID_Input")->setText("admin");
        login->findChild<QLineEdit*>("PW_Input")->setText("3947");
        login->loginEnter();
        if (!form->isUnlocked()) {
            state.SkipWithError("login failed");
            break;
        }
        form->readPcAddresses();
        auto* box = form->findChild<QComboBox*>("CBoxLAdressen");
        const int i = box ? box->findText("127.0.0.1") : -1;
        if (i < 0) {
            state.SkipWithError("127.0.0.1 is not among the PC addresses");
            break;
        }
        box->setCurrentIndex(i);
        form->choosePcAddress(i);
        form->toggleConnect();
        auto* acv = form->statusPage()->findChild<QLineEdit*>("edtACV");
        const auto polling = [&] {
            return acv && !acv->text().isEmpty() && !form->statusPage()->isStale();
        };
        if (!waitUntil(polling, 20000)) {
            state.SkipWithError("the UDP tool's status page did not fill");
            break;
        }
        measureConnected(state, polling);
    }
}

BENCHMARK(BM_ConnectedMainTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ConnectedUdpTool)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return mvr::bench::runBenchmarks<QApplication>(argc, argv); }
