// Both programs say on the console what is wrong with a damaged settings file,
// and do not call a writable file unwritable.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Damages an ini file on purpose and runs both programs on it with --set-password. The third line
// has no '=', so each run must still exit with 0, start its error output with two exact warnings
// and leave a .damaged copy behind.
TEST(SettingsDiagnosticsProgram, BothToolsNameTheDamagedLineAndKeepTheFile) {
    for (const char* program : {"MVR-2700", "MVR-2700_UDP"}) {
        QTemporaryDir tmp;
        const QString ini = tmp.filePath("tool.ini");
        {
            // The inner scope closes the file, so its buffered text is on disk before the program
            // reads it.
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[tool]\nexportFolder=/tmp\nhomePage https://example.org\n");
        }
        QProcess p;
        QStringList args{"--settings", ini, "--set-password"};
        // Here the option takes a value; the other program gets it bare.
        if (QString(program) == "MVR-2700") args << "admin";
        p.start(QString(MVR_BINARY_DIR) + "/bin/" + program, args);
        ASSERT_TRUE(p.waitForStarted(10000));
        p.write("field-2027\n");
        // Ends the program's standard input after the one password line.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << program << err.toStdString();
        EXPECT_TRUE(err.startsWith("warning: settings file " + ini +
                                   ": line 3 in [tool]: not a 'key=value' line; dropped\n"
                                   "warning: settings file " +
                                   ini + ": the file as it was is kept as " + ini + ".damaged\n"))
            << program << "\n"
            << err.toStdString();
        EXPECT_FALSE(err.contains("cannot write")) << program;
        EXPECT_TRUE(QFile::exists(ini + ".damaged")) << program;
    }
}
