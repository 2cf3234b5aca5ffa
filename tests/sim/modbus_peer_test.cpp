// A Modbus TCP client that no part of this project wrote (pymodbus, used only
// here) reads and writes mvr2700-sim and sees what the model holds.
#include <gtest/gtest.h>

#include <QProcess>

#include "sim/model/controller_model.h"
#include "tests/support_qt/sim_process.h"

namespace mvr::test {
namespace {

// Debian's interpreter first: a python3 earlier on PATH may lack Debian's packages.
QString pythonWithPymodbus() {
    for (const QString& candidate : {QString("/usr/bin/python3"), QString("python3")}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import pymodbus"});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

TEST(SimModbusPeer, PymodbusReadsTheNetworkBlockAndWritesARegister) {
    const QString python = pythonWithPymodbus();
    if (python.isEmpty()) GTEST_SKIP() << "python3 with pymodbus is not installed";
    SimProcess sim({.extraArgs = {"--static"}});
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();

    QProcess peer;
    peer.start(python, {QString(MVR_SOURCE_DIR) + "/tests/sim/scripts/modbus_peer.py",
                        QString::number(sim.tcpPort())});
    ASSERT_TRUE(peer.waitForFinished(30000));
    const QString output = QString::fromUtf8(peer.readAllStandardOutput());
    ASSERT_EQ(peer.exitCode(), 0) << output.toStdString()
                                  << peer.readAllStandardError().toStdString();

    // What the model holds with a client connected.
    sim::ModelOptions o;
    o.livePlant = false;
    o.logsGrow = false;
    sim::ControllerModel model(o);
    model.setTcpConnected(true);
    QStringList expected;
    for (std::uint16_t r = 0x1001; r <= 0x1033; ++r) expected << QString::number(model.reg(r));

    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << output.toStdString();
    EXPECT_EQ(lines[0], "block: " + expected.join(' '));
    EXPECT_EQ(lines[1], "echo: 4097 2");
    EXPECT_EQ(lines[2], "after: 2");
}

}  // namespace
}  // namespace mvr::test
