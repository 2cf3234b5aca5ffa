#include "platform/accounts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace mvr::platform;
using mvr::app::UserLevel;

TEST(Passwords, HashIsSaltedAndVerifies) {
    const QByteArray a = hashPassword("3947", 1000);
    const QByteArray b = hashPassword("3947", 1000);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_FALSE(a.contains("3947"));
    EXPECT_TRUE(verifyPassword(a, "3947"));
    EXPECT_FALSE(verifyPassword(a, "3948"));
    EXPECT_FALSE(verifyPassword(a, ""));
    // A password typed into the file in the clear is not a hash and opens nothing.
    for (const char* stored :
         {"3947", "", "pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$10$$", "md5$1$AAAA$AAAA"}) {
        EXPECT_FALSE(verifyPassword(stored, "3947")) << stored;
    }
}

TEST(Passwords, ShippedDefaultsAreTheDefaultPasswords) {
    EXPECT_TRUE(verifyPassword(kDefaultSuperHash, "580736214"));
    EXPECT_TRUE(verifyPassword(kDefaultAdminHash, "3947"));
    EXPECT_TRUE(verifyPassword(kDefaultUserHash, "8047"));
}

TEST(AccountStore, DefaultsOrderAndSetPassword) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.ini");
    QSettings settings(file, QSettings::IniFormat);
    AccountStore store(settings, mainToolAccounts());
    EXPECT_EQ(store.login("super", "580736214"), 0);
    EXPECT_EQ(store.login("admin", "3947"), 1);
    EXPECT_EQ(store.login("user", "8047"), 2);
    EXPECT_EQ(store.login("user", "3947"), std::nullopt);
    EXPECT_EQ(store.login("admin ", "3947"), std::nullopt);

    EXPECT_TRUE(store.setPassword("admin", "new-secret"));
    EXPECT_FALSE(store.setPassword("root", "x"));
    EXPECT_FALSE(store.setPassword("user", ""));
    EXPECT_EQ(store.login("admin", "3947"), std::nullopt);
    EXPECT_EQ(store.login("admin", "new-secret"), 1);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    for (const char* secret : {"new-secret", "580736214", "3947", "8047"}) {
        EXPECT_FALSE(content.contains(secret)) << secret;
    }
}

TEST(AccountStore, TheAccountListIsData) {
    // The UDP tool's single administrator, with a renamed account.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("u.ini"), QSettings::IniFormat);
    settings.setValue("accounts/admin/name", "service");
    AccountStore store(settings, {{"admin", "admin", kDefaultAdminHash, UserLevel::Admin}});
    EXPECT_EQ(store.name(0), "service");
    EXPECT_EQ(store.login("service", "3947"), 0);
    EXPECT_EQ(store.login("admin", "3947"), std::nullopt);
    EXPECT_EQ(store.login("super", "580736214"), std::nullopt);
}
