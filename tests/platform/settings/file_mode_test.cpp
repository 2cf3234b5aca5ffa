// The settings file holds the account hashes: only its owner may read it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/accounts.h"
#include "platform/settings.h"
#include "platform/udp_tool_settings.h"

using namespace mvr::platform;

namespace {
// A failed stat gives 0xFFFF, which lies outside 0 to 0777 and so equals no real mode. The mask
// drops the file type bits.
unsigned mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0xFFFF;
    return st.st_mode & 0777;
}
}  // namespace

TEST(SettingsFile, IsCreatedAndKeptReadableByItsOwnerOnly) {
    QTemporaryDir dir;
    // A permissive umask must not matter.
    const mode_t saved = ::umask(0);
    // The folder "sub" does not exist yet, so opening the settings has to create it as well.
    const QString main = dir.filePath("sub/MVR-2700.ini");
    const QString udp = dir.filePath("MVR-2700_UDP.ini");
    {
        Settings s(Program::MainTool, "MVR-2700", main);
        AccountStore accounts(s.file(), mainToolAccounts(), 1000);
        EXPECT_TRUE(s.ok());
        EXPECT_TRUE(s.store(SettingKey::TcpPort, 5020));
        // Leaves a real hash in the file. The modes are read only after both blocks end, so writes
        // made as late as destruction are covered too.
        ASSERT_TRUE(accounts.setPassword("admin", "field-2027"));
    }
    {
        Settings s(Program::UdpTool, "MVR-2700_UDP", udp);
        UdpToolSettings own(s);
        AccountStore accounts(s.file(), {udpAdminAccount()}, 1000);
    }
    ::umask(saved);
    EXPECT_EQ(mode(main), 0600u);
    EXPECT_EQ(mode(udp), 0600u);
    QFile f(main);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("pbkdf2-sha256$"));
}

TEST(SettingsFile, AFileLeftReadableByOthersIsClosedWhenOpened) {
    QTemporaryDir dir;
    const QString file = dir.filePath("MVR-2700.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[controller]\ntcpPort=5020\n");
    }
    // Set explicitly, so that the starting mode does not depend on the umask of whoever runs the
    // test.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    Settings s(Program::MainTool, "MVR-2700", file);
    // Checked before the account store exists: opening alone must tighten 0644 to 0600, without
    // waiting for a later write.
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(s.port(SettingKey::TcpPort), 5020);
    AccountStore accounts(s.file(), mainToolAccounts(), 1000);  // a rewrite keeps the mode
    EXPECT_EQ(mode(file), 0600u);
}
