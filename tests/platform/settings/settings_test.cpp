/*
 * Checks where a setting's value comes from: the program's default, over it the settings file, and
 * over that the command line. Most tests build a Settings on an ini file in a temporary folder;
 * those with options then register them on a parser, parse, and pass the parser to applyOptions,
 * in that order. A separate QSettings on the same path prepares the file beforehand or shows what
 * was written to it. A bad value in the file falls back to the default, while a bad option makes
 * applyOptions fail with a message. The host and port parser is also tested by itself.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

using namespace mvr::platform;

TEST(Settings, FirstRunWritesTheProgramsDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath("MVR-2700.ini");
    {
        Settings s(Program::MainTool, "MVR-2700", file);
        EXPECT_TRUE(s.ok());
        EXPECT_EQ(s.port(SettingKey::TcpPort), 502);
        EXPECT_EQ(s.number(SettingKey::WriteAckTimeoutMs), 3000);
        EXPECT_EQ(s.number(SettingKey::StaleTimeoutMs), 5000);
        EXPECT_EQ(s.tcpHostText(), s.text(SettingKey::TcpHost));
    }
    // The Settings object is gone by now, so this reads what it left behind, not its state in
    // memory.
    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value("controller/tcpPort").toInt(), 502);
    EXPECT_TRUE(raw.contains("tool/homePage"));
    // Only the keys this program uses.
    EXPECT_FALSE(raw.contains("controller/udpPort"));

    Settings udp(Program::UdpTool, "MVR-2700_UDP", dir.filePath("udp.ini"));
    EXPECT_EQ(udp.port(SettingKey::UdpPort), 8192);
    EXPECT_EQ(udp.port(SettingKey::UdpLocalPort), 1000);
}

TEST(Settings, FileValuesWinOverDefaultsAndBadValuesFallBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath("x.ini");
    {
        QSettings raw(file, QSettings::IniFormat);
        raw.setValue("controller/tcpPort", 5020);
        // Not a number, so the default 5000 is expected below. The host on the next line fails for
        // its blanks and semicolon, while the start code shows that hexadecimal text is accepted.
        raw.setValue("timeouts/staleMs", "soon");
        raw.setValue("controller/tcpHost", "10.0.0.7; rm -rf /");
        raw.setValue("tool/testStartCode", "0x5A5A");
    }
    Settings s(Program::MainTool, "MVR-2700", file);
    EXPECT_EQ(s.port(SettingKey::TcpPort), 5020);
    EXPECT_EQ(s.number(SettingKey::StaleTimeoutMs), 5000);
    EXPECT_EQ(s.text(SettingKey::TcpHost), "192.168.0.100");
    EXPECT_EQ(s.number(SettingKey::TestStartCode), 0x5A5A);
    // Each key falls back by itself: the default host is joined with the port 5020 taken from the
    // file.
    EXPECT_EQ(s.tcpHostText(), "192.168.0.100:5020");
}

TEST(Settings, CommandLineOverridesAreNotWrittenBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath("x.ini");
    Settings s(Program::MainTool, "MVR-2700", file);
    QCommandLineParser parser;
    Settings::addOptions(parser, Program::MainTool);
    ASSERT_TRUE(parser.parse({"prog", "--tcp-host", "127.0.0.1:5020", "--stale-timeout", "800",
                              "--serial-port", "/run/user/1000/mvr2700-demo/ttyMVR", "--export-dir",
                              dir.filePath("out")}));
    QString error;
    ASSERT_TRUE(s.applyOptions(parser, &error)) << error.toStdString();
    EXPECT_EQ(s.text(SettingKey::TcpHost), "127.0.0.1");
    EXPECT_EQ(s.port(SettingKey::TcpPort), 5020);
    EXPECT_EQ(s.tcpHostText(), "127.0.0.1:5020");
    EXPECT_EQ(s.number(SettingKey::StaleTimeoutMs), 800);
    EXPECT_EQ(s.text(SettingKey::SerialPort), "/run/user/1000/mvr2700-demo/ttyMVR");
    EXPECT_EQ(s.exportFolder(), dir.filePath("out"));
    // The file received 502 when the Settings was opened, and must still hold it while the running
    // value is 5020.
    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value("controller/tcpPort").toInt(), 502);
}

TEST(Settings, FastLogTransferIsOffUnlessTheFileOrTheCommandLineTurnsItOn) {
    struct Case {
        // "maybe" is no boolean and gives the default, false. The row with "false" and the option
        // shows that the command line wins over an explicit value in the file.
        const char* fileValue;  // nullptr: the key as first written
        bool option;            // --fast-log-transfer given
        bool expected;
    };
    const Case cases[] = {
        {nullptr, false, false}, {"true", false, true}, {"maybe", false, false},
        {"false", true, true},   {nullptr, true, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("x.ini");
        // The temporary QSettings is destroyed at the end of the statement and writes its value
        // then, so the file is complete before Settings opens it.
        if (c.fileValue)
            QSettings(file, QSettings::IniFormat).setValue("tool/fastLogTransfer", c.fileValue);
        Settings s(Program::MainTool, "MVR-2700", file);
        QCommandLineParser parser;
        Settings::addOptions(parser, Program::MainTool);
        QStringList args{"prog"};
        if (c.option) args << "--fast-log-transfer";
        ASSERT_TRUE(parser.parse(args));
        QString error;
        ASSERT_TRUE(s.applyOptions(parser, &error)) << error.toStdString();
        EXPECT_EQ(s.flag(SettingKey::FastLogTransfer), c.expected)
            << (c.fileValue ? c.fileValue : "-") << " " << c.option;
        if (!c.fileValue)  // written with its default, never with the override
            EXPECT_EQ(
                QSettings(file, QSettings::IniFormat).value("tool/fastLogTransfer").toString(),
                "false");
    }
    // The UDP tool reads no log this way: it neither offers the option nor writes the key.
    QTemporaryDir dir;
    Settings udp(Program::UdpTool, "MVR-2700_UDP", dir.filePath("u.ini"));
    QCommandLineParser parser;
    Settings::addOptions(parser, Program::UdpTool);
    EXPECT_FALSE(parser.parse({"prog", "--fast-log-transfer"}));
    EXPECT_FALSE(
        QSettings(dir.filePath("u.ini"), QSettings::IniFormat).contains("tool/fastLogTransfer"));
}

TEST(Settings, BadCommandLineValuesAreRefusedWithTheOption) {
    // Each row is well-formed for the parser, even "-o", which is taken as the value of
    // --serial-port. The refusal must therefore come from applyOptions, which checks ranges and
    // characters; 65536 is one more than 16 bits can hold.
    const QStringList bad[] = {
        {"prog", "--tcp-host", "127.0.0.1:70000"}, {"prog", "--tcp-host", "host name"},
        {"prog", "--write-timeout", "0"},          {"prog", "--test-start-code", "65536"},
        {"prog", "--serial-port", "/dev/tty*"},    {"prog", "--serial-port", "-o"}};
    for (const auto& args : bad) {
        QTemporaryDir dir;
        Settings s(Program::MainTool, "MVR-2700", dir.filePath("x.ini"));
        QCommandLineParser parser;
        Settings::addOptions(parser, Program::MainTool);
        ASSERT_TRUE(parser.parse(args));
        QString error;
        EXPECT_FALSE(s.applyOptions(parser, &error)) << args.join(' ').toStdString();
        // The message has to open with the option as it was typed, so that the user knows which
        // one to correct.
        EXPECT_TRUE(error.startsWith("--" + args[1].mid(2))) << error.toStdString();
    }
}

TEST(HostPort, AddressOrAddressColonPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"192.168.0.100", true, "192.168.0.100", 502},
        {"127.0.0.1:5020", true, "127.0.0.1", 5020},
        {" localhost:1 ", true, "localhost", 1},
        {"ctrl-7.site", true, "ctrl-7.site", 502},
        {"", false, "", 0},
        {"10.0.0.1:", false, "", 0},
        {"10.0.0.1:0", false, "", 0},
        {"10.0.0.1:65536", false, "", 0},
        {"10.0.0.1:50x", false, "", 0},
        {"-rf", false, "", 0},
        {"a b", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto hp = parseHostPort(c.text, 502);
        // In a refused row the host and port columns are only fillers and are not compared.
        ASSERT_EQ(hp.has_value(), c.ok) << c.text;
        if (hp) {
            EXPECT_EQ(hp->host, c.host);
            EXPECT_EQ(hp->port, c.port);
        }
    }
}

TEST(Settings, ABinaryVariantInTheFileIsDroppedBeforeQtDecodesIt) {
    // A damaged "@Variant(...)" value claims a list of two billion entries:
    // decoding it would exhaust the memory.
    QTemporaryDir dir;
    const QString file = dir.filePath("damaged.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[controller]\ntcpPort=5020\n[tool]\n"
                "defaultMac=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    }
    Settings s(Program::MainTool, "MVR-2700", file);
    EXPECT_EQ(s.port(SettingKey::TcpPort), 5020);  // the rest of the file still counts
    // The dropped key counts as missing, so its default applies.
    EXPECT_EQ(s.text(SettingKey::DefaultMac), "00:1A:2B:00:00:01");
    QFile cleaned(file);
    ASSERT_TRUE(cleaned.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cleaned.readAll().contains("@Variant("));
    EXPECT_TRUE(QFile::exists(file + ".damaged"));
}
