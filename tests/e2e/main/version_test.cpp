// --version of every program: its name, the release its window shows, the build.
#include "core/version.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Starts each built program with --version, in an environment stripped of display settings, and
// compares its whole standard output with one expected line. The build part comes from the same
// constant for all of them, so a new build number needs no edit here, while the window releases
// are written out and do.
TEST(ProgramVersion, NameWindowReleaseAndBuildOnOneLine) {
    const QString build = QString(" build ") + mvr::kToolsVersion + "\n";
    struct Case {
        const char* program;
        QString line;
    };
    const Case cases[] = {
        {"MVR-2700", "MVR-2700 V2.4 (2025-08-07)" + build},
        {"MVR-2700_UDP", "MVR-2700_UDP V0.6 (2025-08-07)" + build},
        {"mvr2700-cli", "mvr2700-cli" + build},
        {"mvr2700-sim", "mvr2700-sim" + build},
        {"mvr2700-exporter", "mvr2700-exporter" + build},
    };
    // Over ssh and in scripts there is no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A program that opened a window before answering --version would fail here.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    for (const Case& c : cases) {
        if (!QFile::exists(QString(MVR_BINARY_DIR) + "/bin/" + c.program)) continue;  // not built
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString(MVR_BINARY_DIR) + "/bin/" + c.program, {"--version"});
        ASSERT_TRUE(p.waitForFinished(30000)) << c.program;
        // Checked first, because the exit code means nothing after a crash.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.program;
        EXPECT_EQ(p.exitCode(), 0) << c.program;
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.line) << c.program;
    }
}

}  // namespace
