// The helpers other test folders lean on.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QUdpSocket>

#include "tests/support_qt/sim_process.h"

namespace mvr::test {
namespace {

TEST(SupportHelpers, FreePortsCanBeBoundAndScreenshotsAreWritten) {
    // The helper's own probe socket is closed by the time it returns, so the bind below shows the
    // port can really be taken.
    const quint16 udp = freeUdpPort();
    ASSERT_NE(udp, 0);
    QUdpSocket socket;
    EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, udp));
    EXPECT_NE(freeTcpPort(), 0);

    QLabel label("MVR-2700");
    label.resize(120, 40);
    const QString path = saveScreenshot(&label, "support_helpers_label");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QImage(path).size(), label.grab().size());
    EXPECT_TRUE(saveScreenshot(nullptr, "nothing").isEmpty());
}

TEST(SupportHelpers, SimProcessStopsBySignalAndReportsAnEarlyExit) {
    SimProcess sim;
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    EXPECT_GT(sim.pid(), 0);
    EXPECT_NE(sim.tcpPort(), 0);
    EXPECT_EQ(sim.udpPort(), 0);
    // stop() gives -1 for a process killed by a signal, so 0 means the simulator caught SIGTERM
    // and exited normally.
    EXPECT_EQ(sim.stop(), 0);

    // A port that is taken: the simulator ends with a message and ok() says so.
    SimProcess first({.udp = true});
    ASSERT_TRUE(first.ok());
    // `first` still holds its UDP port here, and with TCP off that port is the only listener asked
    // for.
    SimProcess clash(
        {.tcp = false, .extraArgs = {"--udp", QString("127.0.0.1:%1").arg(first.udpPort())}});
    EXPECT_FALSE(clash.ok());
    // This wording comes from the branch for a process that has ended; a mere time-out gives
    // another message.
    EXPECT_TRUE(clash.error().contains("before \"ready\"")) << clash.error().toStdString();
}

}  // namespace
}  // namespace mvr::test
