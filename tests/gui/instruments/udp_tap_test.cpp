/*
 * Polls a simulated controller over a loopback UDP socket and checks that the same traffic reaches
 * the traffic log, its statistics and the trend store. The rig stands in for a main window:
 * requests from the engine pass through the tap to the link, and replies go to the tap, then to an
 * optional hook, then to the engine. A timer drives the engine, which can change or stop that
 * timer through the rig. A separate test installs the instruments menu with a menu and without
 * one.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QTimer>

#include "core/udp/udp_engine.h"
#include "gui/instruments/config_window.h"
#include "gui/instruments/instruments_menu.h"
#include "gui/instruments/traffic_monitor.h"
#include "gui/instruments/traffic_tap.h"
#include "gui/instruments/trend_tab.h"
#include "platform/udp_link.h"
#include "tests/gui/instruments/instr_rig.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::gui {
namespace {

// The UDP tool's engine on a real socket, tapped where its main window taps it.
class UdpRig final : public udp::DatagramSink, public udp::UdpUiPort {
public:
    TrafficTap tap{TrafficTap::Tool::Udp};
    platform::UdpLink link;
    std::unique_ptr<udp::UdpEngine> engine;
    QTimer timer1;
    std::function<void(std::span<const std::uint8_t>)> onDatagram;

    UdpRig() {
        // The rig is both the engine's datagram sink and its user interface. Building the engine
        // in the constructor body means that all members, including the sink declared further
        // down, exist by then.
        engine = std::make_unique<udp::UdpEngine>(*this, *this);
        QObject::connect(&timer1, &QTimer::timeout, [this] { engine->tick(); });
        QObject::connect(&link, &platform::UdpLink::datagramReceived, [this](const QByteArray& d) {
            // A view of the received bytes, not a copy: it is valid only while this handler runs.
            const std::span<const std::uint8_t> s{
                reinterpret_cast<const std::uint8_t*>(d.constData()),
                static_cast<std::size_t>(d.size())};
            // The tap comes before the engine, so a request the engine sends in answer is logged
            // after the reply that caused it.
            tap.received(s);
            if (onDatagram) onDatagram(s);
            engine->onDatagram(s);
        });
    }
    // Wraps the link and the tap, so both must be declared above it to be constructed first.
    TappedDatagramSink sink{link, tap};
    void sendDatagram(const udp::Bytes& d) override { sink.sendDatagram(d); }
    void traceSent(const std::string&) override {}
    void traceReceived(const std::string&) override {}
    void clearTraces() override {}
    void consoleLine(const std::string&) override {}
    void showInformation(const std::string&) override {}
    void statusDecoded(const udp::StatusPage&) override {}
    void staleChanged(bool, const std::string&) override {}
    void setSchedulerInterval(int ms) override { timer1.setInterval(ms); }
    void setSchedulerEnabled(bool on) override {
        // Starting a running QTimer restarts its interval, so a repeated enable must not put off
        // the tick that is already due.
        if (on && !timer1.isActive()) timer1.start();
        if (!on) timer1.stop();
    }
    void logCountArrived(int) override {}
    void logProgress(int, int) override {}
    void logRecord(int, const std::vector<std::string>&) override {}
    void logRecordsArriving() override {}
    void logComplete(const std::string&) override {}
    void logEmpty(const std::string&) override {}
};

TEST(UdpTap, StatusPollingShowsInTheMonitorAndTheTrend) {
    test::SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    UdpRig rig;
    TrendTab trend(QString{});
    // Feeds the trend from the very bytes the tap has just logged.
    rig.onDatagram = [&](std::span<const std::uint8_t> d) { trend.addStatusDatagram(d); };
    QString error;
    ASSERT_TRUE(rig.link.setController("127.0.0.1", sim.udpPort(), &error)) << error.toStdString();
    // Port 0 lets the system pick a free local port, so the test doesn't depend on a fixed one.
    ASSERT_TRUE(rig.link.open("127.0.0.1", 0, &error)) << error.toStdString();
    rig.tap.sessionStarted();
    rig.engine->connected();
    rig.timer1.setInterval(udp::kSchedulerIntervalMs);
    rig.timer1.start();
    ASSERT_TRUE(
        test::InstrRig::waitUntil([&] { return rig.tap.stats().counts().replies >= 2; }, 20000));
    const std::string text = rig.tap.log().text();
    // The log is searched for the first request, so polls sent after sequence 0 don't disturb the
    // check.
    EXPECT_NE(text.find("TX  status request, sequence 0  |  CC CC AA AA 00 42 12 53 00 00 00 00"),
              std::string::npos);
    EXPECT_NE(text.find("RX  status reply, 319 bytes"), std::string::npos);
    EXPECT_TRUE(rig.tap.stats().lastLatencyMs());
    ASSERT_GE(trend.store().size(), 1u);
    EXPECT_TRUE(trend.store().at(0).value(instruments::TrendSeries::DcVoltage));
    // The status datagram fills the DC voltage but leaves the battery voltage without a value.
    EXPECT_FALSE(trend.store().at(0).value(instruments::TrendSeries::BatteryVoltage));
    // The hook refers to the trend tab, which is declared after the rig and so destroyed before
    // it. Polling and the link end here while both still exist.
    rig.timer1.stop();
    rig.link.close();
}

}  // namespace
}  // namespace mvr::gui

namespace mvr::gui {
namespace {

TEST(InstrumentsMenu, ItemsInTheMenuOrAButtonOnly) {
    test::InstrRig rig;
    QWidget window;
    QMenu menu;
    auto* withMenu = InstrumentsMenu::install(&menu, rig.tap(), QString{}, &window);
    withMenu->addConfigBackup(rig.engine(), 1);
    // One action comes from install and the second from addConfigBackup, which is why the backup
    // item is looked up at index 1.
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[1]->objectName(), "mConfigBackup");
    menu.actions()[1]->trigger();
    EXPECT_NE(window.findChild<TfrmConfigBackup*>("TfrmConfigBackup"), nullptr);

    // Without a menu there is no action to return, but the object still belongs to the window and
    // can open the monitor directly, as a button would ask it to.
    auto* buttonOnly = InstrumentsMenu::install(nullptr, rig.tap(), QString{}, &window);
    EXPECT_EQ(buttonOnly->monitorAction(), nullptr);
    EXPECT_EQ(buttonOnly->parent(), &window);
    EXPECT_EQ(buttonOnly->showMonitor()->objectName(), "TfrmTrafficMonitor");
}

}  // namespace
}  // namespace mvr::gui
