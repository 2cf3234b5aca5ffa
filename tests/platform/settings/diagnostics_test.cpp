// A damaged settings file: what is wrong is said by line or key, the file as it
// was is kept, and a writable file is not called unwritable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/accounts.h"
#include "platform/program_start.h"
#include "platform/settings.h"

using namespace mvr::platform;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
}  // namespace

TEST(SettingsDiagnostics, EachDamagedLineOrValueIsNamedAndTheFileKept) {
    struct Case {
        QByteArray content;
        QStringList problems;  // without the line about the kept copy
        bool copyKept;
        // Left empty where nothing has to disappear; the check is then skipped, because an empty
        // array counts as contained in every other.
        QByteArray gone;  // no longer in the file
    } cases[] = {
        {"[controller]\ntcpPort=5020\ntcpHost 10.0.0.1\n",
         {"line 3 in [controller]: not a 'key=value' line; dropped"},
         true,
         "tcpHost 10.0.0.1"},
        {"# a note\r\n[controller]\r\ntcpPort=5020\r\n",
         {"line 1: not a 'key=value' line; dropped"},
         true,
         "# a note"},
        {"[controller\ntcpPort=5020\n",
         {"line 1: a section name without ']'; read as [controller]"},
         true,
         "[controller\n"},
        {"[controller]\ntcpPort=5020\n[tool]\ndefaultMac=@Variant(\\0\\0\\0\\t\\x7f\\xff)\n",
         {"line 4: a binary value (defaultMac in [tool]) that these tools never write; dropped"},
         true,
         "@Variant("},
        {"[controller]\ntcpPort=70000\n",
         {"controller/tcpPort: '70000' is not a valid value; '502' is used"},
         false,
         ""},
        {"; comment\n[controller]\ntcpPort=5020\n\n", {}, false, ""},
        {"\xEF\xBB\xBF[controller]\ntcpPort=5020\n",
         {"line 1: a byte-order mark; removed"},
         true,
         "\xEF\xBB\xBF"},
    };
    // Each case gets its own folder, so a ".damaged" copy left by one case cannot satisfy or spoil
    // the check of the next.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("MVR-2700.ini");
        {
            // The inner block closes the file, and so flushes it, before Settings reads it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        Settings s(Program::MainTool, "MVR-2700", file);
        const std::string label = c.content.left(30).toStdString();
        EXPECT_TRUE(s.ok()) << label;  // writable, whatever was in it
        QStringList expected = c.problems;
        // List equality also checks the order: the line about the copy must come after the damage
        // it belongs to. The port 70000 is well-formed text with a bad value, so it is reported
        // without a copy.
        if (c.copyKept) expected << "the file as it was is kept as " + file + ".damaged";
        EXPECT_EQ(s.problems(), expected) << label;
        EXPECT_EQ(QFile::exists(file + ".damaged"), c.copyKept) << label;
        if (c.copyKept) {
            // Compared byte for byte, so the CRLF line ends and the byte-order mark must survive
            // in the copy even though the repaired file changes.
            EXPECT_EQ(readAll(file + ".damaged"), c.content) << label;
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(file + ".damaged").constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << label;
        }
        if (!c.gone.isEmpty()) EXPECT_FALSE(readAll(file).contains(c.gone)) << label;
        // Damage must not cost the sound lines their values. For "[controller" this also proves
        // the section was recognised, since a lost section would give the default 502, not 5020.
        if (c.content.contains("tcpPort=5020")) EXPECT_EQ(s.port(SettingKey::TcpPort), 5020);
        // Read again: the repaired file is sound.
        Settings again(Program::MainTool, "MVR-2700", file);
        if (c.copyKept) EXPECT_TRUE(again.problems().isEmpty()) << label;
    }
}

TEST(SettingsDiagnostics, WhatTheEngineerIsToldAtStart) {
    QTemporaryDir dir;
    const QString file = dir.filePath("MVR-2700.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[controller]\ntcpPort=5020\ntcpPort 5021\n");
    }
    Settings s(Program::MainTool, "MVR-2700", file);
    {
        // A password typed into the file in the clear: an account nobody can open.
        s.file().setValue("accounts/admin/name", "service");
        s.file().setValue("accounts/admin/hash", "3947");
        // Built only for what it does with the two values above, and gone before the warnings are
        // collected.
        AccountStore accounts(s.file(), mainToolAccounts(), 1000);
    }
    // Damage found while reading the file comes first, then the account problems. The message
    // quotes the stored name 'service', but the command names the account key, admin.
    const QStringList lines = settingsProblemLines(s, mainToolAccounts(), "MVR-2700");
    EXPECT_EQ(lines, (QStringList{"warning: settings file " + file +
                                      ": line 3 in [controller]: not a 'key=value' line; dropped",
                                  "warning: settings file " + file +
                                      ": the file as it was is kept as " + file + ".damaged",
                                  "warning: settings file " + file +
                                      ": accounts/admin/hash is not a password hash: the account "
                                      "'service' cannot log in until it is given a password with "
                                      "MVR-2700 --set-password admin"}));
    // The rejected hash may be a password in plain text, so its value must not show up in a
    // warning.
    EXPECT_FALSE(lines.join('\n').contains("3947"));
    EXPECT_FALSE(lines.join('\n').contains("cannot write"));

    // One account, no name on the command line.
    EXPECT_TRUE(settingsProblemLines(s, {{"admin", "admin", "3947", mvr::app::UserLevel::Admin}},
                                     "MVR-2700_UDP")
                    .last()
                    .endsWith("with MVR-2700_UDP --set-password"));

    // A file that cannot even be created.
    Settings nowhere(Program::MainTool, "MVR-2700", "/proc/mvr-none/MVR-2700.ini");
    EXPECT_EQ(settingsProblemLines(nowhere, mainToolAccounts(), "MVR-2700"),
              QStringList{"warning: cannot write the settings file /proc/mvr-none/MVR-2700.ini; "
                          "using defaults"});
}
