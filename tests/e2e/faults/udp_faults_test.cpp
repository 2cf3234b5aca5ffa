// The UDP tool's engine on its real socket against mvr2700-sim: a firmware
// update through lost datagrams and doubled acknowledgements, and status
// polling while strangers send look-alike replies.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <numeric>

#include "core/udp/udp_engine.h"
#include "platform/udp_link.h"
#include "sim/model/controller_model.h"
#include "tests/e2e/faults/fault_rig.h"
#include "tests/support_qt/sim_process.h"

namespace mvr {
namespace {

using test::FaultRig;
using test::SimProcess;

// Caps the waits so that a stuck exchange fails instead of hanging the run; it is no measure of
// how long they should take.
constexpr int kHangGuardMs = 120000;

// One object stands for both the main window and the update window. The engine switches the timers
// through the set... methods, but their timeouts do nothing until someone connects them: UdpTool
// does so for scheduler, the firmware test for retry and flash.
struct UdpWindow final : udp::UdpUiPort, udp::FirmwarePort {
    UdpWindow() {
        scheduler.setTimerType(Qt::PreciseTimer);
        retry.setInterval(150);
        flash.setInterval(20);
    }
    std::vector<udp::StatusPage> pages;
    std::vector<std::string> logLines;
    std::vector<std::string> errors;
    QTimer scheduler, retry, flash;

    void traceSent(const std::string&) override {}
    void traceReceived(const std::string&) override {}
    void clearTraces() override {}
    void consoleLine(const std::string&) override {}
    void showInformation(const std::string&) override {}
    void statusDecoded(const udp::StatusPage& page) override { pages.push_back(page); }
    void staleChanged(bool, const std::string&) override {}
    void setSchedulerInterval(int ms) override { scheduler.setInterval(ms); }
    // QTimer::start() on a running timer begins its interval again. A repeated "on" is therefore
    // ignored, or requests arriving faster than the interval would hold off the tick for good.
    void setSchedulerEnabled(bool on) override {
        if (!on)
            scheduler.stop();
        else if (!scheduler.isActive())
            scheduler.start();
    }
    void logCountArrived(int) override {}
    void logProgress(int, int) override {}
    void logRecord(int, const std::vector<std::string>&) override {}
    void logRecordsArriving() override {}
    void logComplete(const std::string&) override {}
    void logEmpty(const std::string&) override {}

    void logLine(const std::string& line) override { logLines.push_back(line); }
    void setGauge(int) override {}
    void setStatusLabel(const std::string&) override {}
    // Here start() is unconditional, unlike the scheduler's: switching the retry timer on again
    // gives it a full 150 ms from that moment.
    void setRetryTimer(bool on) override { on ? retry.start() : retry.stop(); }
    void setFlashTimer(bool on) override { on ? flash.start() : flash.stop(); }
    void showError(const std::string& text) override { errors.push_back(text); }
    // A fixed time, so text built from it does not differ from run to run.
    std::string timeText() override { return "2026-01-01 00:00:00"; }
};

// The tool's socket and engine, wired as its main window wires them.
struct UdpTool {
    // Members are built in declaration order, so link and window exist before the engine that is
    // given them, and they are destroyed after it. The lambdas hold this, so the object has to
    // stay where it was built.
    explicit UdpTool(quint16 simPort) : engine(link, window) {
        QObject::connect(&link, &platform::UdpLink::datagramReceived, [this](const QByteArray& d) {
            // Recorded before the engine sees it, so a test can tell what the link let through
            // from what the engine made of it.
            received.push_back(d);
            engine.onDatagram({reinterpret_cast<const std::uint8_t*>(d.constData()),
                               static_cast<std::size_t>(d.size())});
        });
        QObject::connect(&window.scheduler, &QTimer::timeout, [this] { engine.tick(); });
        QString error;
        // The link is opened only if the controller address was accepted, so error comes from the
        // step that failed. The engine is told of a connection only when both steps succeeded.
        ok = link.setController("127.0.0.1", simPort, &error) &&
             link.open("127.0.0.1", test::freeUdpPort(), &error);
        this->error = error;
        if (ok) engine.connected();
    }
    platform::UdpLink link;
    UdpWindow window;
    udp::UdpEngine engine;
    std::vector<QByteArray> received;
    bool ok = false;
    QString error;
};

TEST(UdpFirmwareUnderLoss, TheSimulatorReceivesTheImageExactly) {
    SimProcess sim(
        {.tcp = false,
         .udp = true,
         .extraArgs = {"--seed", "5", "--static", "--drop", "0.3", "--duplicate", "0.3"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    UdpTool tool(sim.udpPort());
    ASSERT_TRUE(tool.ok) << tool.error.toStdString();

    // Whole packets and a tail; every byte value, so a shifted or doubled chunk shows in the sum.
    udp::Bytes image(23 * udp::kPacketSize + 77);
    // 131 is odd, so each full run of 256 bytes holds every value once, and i / 256 moves the
    // pattern on by one per run: image[0] is 0, image[1] is 131, image[256] is 1.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    // The 0u start keeps the addition unsigned, and the mask leaves the low 16 bits, which fit the
    // four hex digits expected below.
    const unsigned sum = std::accumulate(image.begin(), image.end(), 0u) & 0xFFFF;

    tool.engine.dialogOpened();
    udp::FirmwareUpdate& update = tool.engine.openUpdateWindow(tool.window);
    // Both ticks are connected before start(), so a timer that it switches on already reaches the
    // update. The lambdas refer to update, so the loop must not run them once the update window is
    // closed.
    QObject::connect(&tool.window.retry, &QTimer::timeout, [&] { update.retryTick(); });
    QObject::connect(&tool.window.flash, &QTimer::timeout, [&] { update.flashTick(); });
    update.loadImage(image);
    ASSERT_TRUE(update.start());

    const QString line = sim.waitForLine("firmware: received", kHangGuardMs);
    ASSERT_FALSE(line.isEmpty()) << "the update never finished; tool at packet "
                                 << update.packetNo() << " after " << update.retryCount()
                                 << " retries";
    // The sum is padded to four digits and only those are put in upper case, not the "0x" before
    // them: a sum of 0xabc is expected as "0x0ABC".
    EXPECT_EQ(line.toStdString(),
              "firmware: received " + std::to_string(image.size()) + " bytes, sum 0x" +
                  QString("%1").arg(sum, 4, 16, QChar('0')).toUpper().toStdString() + ", mode 2");
    // A correct size and sum could still come after a restart, so the lines printed on the way are
    // searched as well.
    for (const QString& l : sim.lines()) {
        EXPECT_FALSE(l.contains("out of order") || l.contains("incomplete") ||
                     l.contains("restarted"))
            << l.toStdString();
    }
    EXPECT_TRUE(tool.window.errors.empty());
    tool.engine.closeUpdateWindow();
}

TEST(UdpStatusStrangers, DatagramsFromAnotherPortOrAddressAreIgnored) {
    SimProcess sim({.tcp = false, .udp = true, .extraArgs = {"--seed", "5", "--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    UdpTool tool(sim.udpPort());
    ASSERT_TRUE(tool.ok) << tool.error.toStdString();

    // A look-alike reply: the controller's own layout with every value changed.
    sim::ControllerModel model;
    sim::Bytes forged = model.statusReply();
    // The first 8 bytes stay as the model wrote them, so the reply can still be decoded; each
    // later byte depends on its index, for example 0x52 at 8 and 0x53 at 9.
    for (std::size_t i = 8; i < forged.size(); ++i) forged[i] = static_cast<std::uint8_t>(0x5A ^ i);
    const QByteArray forgedBytes(reinterpret_cast<const char*>(forged.data()),
                                 static_cast<qsizetype>(forged.size()));
    const auto forgedPage = udp::DecodeStatus(forged);
    // A forgery that did not decode could be turned down for its contents, and the test would then
    // say nothing about the sender.
    ASSERT_TRUE(forgedPage.has_value());

    // Same address, another port; and the controller's port on another loopback address.
    QUdpSocket otherPort, otherAddress;
    // Port 0 lets the system pick a free port, which cannot be the one the simulator holds on this
    // address.
    ASSERT_TRUE(otherPort.bind(QHostAddress("127.0.0.1"), 0));
    const bool haveSecondAddress = otherAddress.bind(QHostAddress("127.0.0.2"), sim.udpPort());
    QTimer strangers;
    strangers.setInterval(40);
    QObject::connect(&strangers, &QTimer::timeout, [&] {
        otherPort.writeDatagram(forgedBytes, QHostAddress("127.0.0.1"), tool.link.boundPort());
        if (haveSecondAddress)
            otherAddress.writeDatagram(forgedBytes, QHostAddress("127.0.0.1"),
                                       tool.link.boundPort());
    });
    strangers.start();

    // Six pages take several polls, with forged replies sent every 40 ms all the while, so they
    // compete with the real ones.
    ASSERT_TRUE(FaultRig::waitUntil([&] { return tool.window.pages.size() >= 6; }, kHangGuardMs))
        << "pages: " << tool.window.pages.size();
    strangers.stop();
    // Two layers are checked: the link must not have passed a forged datagram on, and the engine
    // must not have shown a page with the forged texts.
    for (const QByteArray& d : tool.received) EXPECT_NE(d, forgedBytes);
    for (const auto& page : tool.window.pages) EXPECT_NE(page.texts, forgedPage->texts);
    if (!haveSecondAddress) GTEST_SKIP() << "127.0.0.2 could not be bound: only the port was tried";
}

}  // namespace
}  // namespace mvr
