/*
 * Checks password hashing and the account store's handling of logins, stored hashes and default
 * passwords. The store tests each work on ini files in their own temporary directory, so nothing
 * carries over from one to the next. They build an AccountStore over a QSettings object, then look
 * at it from both sides: through login() and its companions, and through the raw values left under
 * "accounts/<key>/". A successful login yields the account's position in the list given to the
 * constructor. Background work is tested by holding back the hasher or by turning the event loop,
 * since its answers arrive there.
 */
#include "platform/accounts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

using namespace mvr::platform;
using mvr::app::UserLevel;

TEST(Passwords, HashIsSaltedAndVerifies) {
    // The second argument is the iteration count, which is also written into the hash. A low one
    // keeps each derivation short.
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
        // The other entries break one part each, such as an iteration count that is not a number
        // or a scheme name other than pbkdf2-sha256. Verification has to answer false for them
        // instead of failing in some other way.
        EXPECT_FALSE(verifyPassword(stored, "3947")) << stored;
    }
}

TEST(Passwords, DefaultsAreHashedWithEachInstallsOwnSalt) {
    // Two installs: the same default passwords, nothing in common in the files.
    QTemporaryDir dir;
    QSettings first(dir.filePath("1.ini"), QSettings::IniFormat);
    QSettings second(dir.filePath("2.ini"), QSettings::IniFormat);
    // By default the constructor derives and stores missing hashes before it returns, so they can
    // be read from the settings straight away.
    AccountStore a(first, mainToolAccounts(), 1000);
    AccountStore b(second, mainToolAccounts(), 1000);
    const struct {
        const char* key;
        const char* password;
    } defaults[] = {{"super", "580736214"}, {"admin", "3947"}, {"user", "8047"}};
    for (const auto& d : defaults) {
        const QByteArray h1 = first.value(QString("accounts/%1/hash").arg(d.key)).toByteArray();
        const QByteArray h2 = second.value(QString("accounts/%1/hash").arg(d.key)).toByteArray();
        EXPECT_TRUE(verifyPassword(h1, d.password)) << d.key;
        EXPECT_TRUE(verifyPassword(h2, d.password)) << d.key;
        // A hash reads scheme$iterations$salt$digest, so splitting at '$' puts the salt at index
        // 2. Comparing that field alone shows that the salts differ, not merely the digests.
        EXPECT_NE(h1.split('$').value(2), h2.split('$').value(2)) << d.key;
    }
    EXPECT_EQ(a.login("admin", "3947"), 1);
    EXPECT_EQ(b.login("super", "580736214"), 0);
}

// Both hashes must be in the settings before the store is built, because the constructor does the
// replacing. One entry is a known shipped hash and the other a user's own, which shows that only
// the former is rewritten.
TEST(Passwords, AHashEarlierVersionsShippedIsGivenAFreshSalt) {
    // Written on every install by earlier versions: anyone could see it unchanged.
    const QString shipped =
        "pbkdf2-sha256$50000$VBwlSJTBecLHNbvfgSHtmw==$myaHVPUlA1JltLWg4hYzLz8JpIP6hfnL/D2/ZnpjTsw=";
    const QString own = QString::fromLatin1(hashPassword("field-2027", 1000));
    QTemporaryDir dir;
    QSettings settings(dir.filePath("old.ini"), QSettings::IniFormat);
    settings.setValue("accounts/admin/hash", shipped);
    settings.setValue("accounts/user/hash", own);
    AccountStore store(settings, mainToolAccounts(), 1000);
    const QByteArray now = settings.value("accounts/admin/hash").toByteArray();
    EXPECT_NE(now, shipped.toLatin1());
    EXPECT_TRUE(verifyPassword(now, "3947"));
    EXPECT_EQ(settings.value("accounts/user/hash").toString(), own);  // a changed one stays
    EXPECT_EQ(store.login("user", "field-2027"), 2);
}

// The notice is state left by a successful login and cleared by taking it. The order of calls
// therefore matters: each take below reports on the logins since the previous take.
TEST(AccountStore, ALoginWithTheDefaultPasswordIsToldOnce) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("n.ini"), QSettings::IniFormat);
    AccountStore store(settings, mainToolAccounts(), 1000);
    EXPECT_EQ(store.takeDefaultPasswordNotice("MVR-2700"), std::nullopt);
    ASSERT_EQ(store.login("admin", "3947"), 1);
    EXPECT_EQ(store.takeDefaultPasswordNotice("MVR-2700"),
              "The password of 'admin' is still the default: change it with  MVR-2700 "
              "--set-password admin");
    // The take just above used up the notice, and no login has happened since.
    EXPECT_EQ(store.takeDefaultPasswordNotice("MVR-2700"), std::nullopt);
    // A failed login says nothing; a changed password is no default.
    EXPECT_EQ(store.login("admin", "3948"), std::nullopt);
    EXPECT_EQ(store.takeDefaultPasswordNotice("MVR-2700"), std::nullopt);
    ASSERT_TRUE(store.setPassword("user", "field-2027"));
    ASSERT_EQ(store.login("user", "field-2027"), 2);
    EXPECT_EQ(store.takeDefaultPasswordNotice("MVR-2700"), std::nullopt);
    // The UDP tool's one account takes no name on the command line.
    QSettings udp(dir.filePath("u.ini"), QSettings::IniFormat);
    // With a single account in the list the advice leaves out the account name, whereas the
    // three-account store above appends it.
    AccountStore single(udp, {{"admin", "admin", "3947", UserLevel::Admin}}, 1000);
    ASSERT_EQ(single.login("admin", "3947"), 0);
    EXPECT_EQ(single.takeDefaultPasswordNotice("MVR-2700_UDP"),
              "The password of 'admin' is still the default: change it with  MVR-2700_UDP "
              "--set-password");
}

TEST(AccountStore, DefaultsOrderAndSetPassword) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.ini");
    QSettings settings(file, QSettings::IniFormat);
    // No iteration count is given here, so this store runs with the constructor's own default.
    AccountStore store(settings, mainToolAccounts());
    EXPECT_EQ(store.login("super", "580736214"), 0);
    EXPECT_EQ(store.login("admin", "3947"), 1);
    EXPECT_EQ(store.login("user", "8047"), 2);
    EXPECT_EQ(store.login("user", "3947"), std::nullopt);
    // Names are matched exactly: the trailing space is not trimmed, so this is an unknown account.
    EXPECT_EQ(store.login("admin ", "3947"), std::nullopt);

    EXPECT_TRUE(store.setPassword("admin", "new-secret"));
    // An unknown account and an empty password are both refused with false.
    EXPECT_FALSE(store.setPassword("root", "x"));
    EXPECT_FALSE(store.setPassword("user", ""));
    EXPECT_EQ(store.login("admin", "3947"), std::nullopt);
    EXPECT_EQ(store.login("admin", "new-secret"), 1);

    QFile f(file);
    // QSettings holds writes in memory until a sync, its destruction or a turn of the event loop.
    // None of these is done by the test itself, so the file is here to open only if the store has
    // written it out.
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
    // The stored name replaces the one in the list, while the key "admin" still names the settings
    // group. It has to be set before the store is built over these settings.
    settings.setValue("accounts/admin/name", "service");
    AccountStore store(settings, {{"admin", "admin", "3947", UserLevel::Admin}});
    EXPECT_EQ(store.name(0), "service");
    EXPECT_EQ(store.login("service", "3947"), 0);
    EXPECT_EQ(store.login("admin", "3947"), std::nullopt);
    // Only the accounts passed in exist; the main tool's list is not a fallback.
    EXPECT_EQ(store.login("super", "580736214"), std::nullopt);
}

namespace {
// Derives hashes only once the test lets it: the store's first start is then
// seen while its hashes are still on their way.
struct HeldHasher {
    // Must stay declared before `open`, whose initializer takes the future from it. It can be
    // fulfilled once only: a second set_value() throws, so a test uses either the gate itself or
    // releaseSoon(), not both.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    AccountStore::Hasher hasher() {
        // Each hasher carries its own copy of the shared future, so several derivations can wait
        // on the one gate.
        return [f = open](const QString& password, int iterations) {
            f.wait();
            return hashPassword(password, iterations);
        };
    }
    // From another thread, as a slow derivation that ends while the caller waits.
    std::thread releaseSoon() {
        // The thread uses this object through `this`, so the caller must join it before the
        // HeldHasher goes. Destroying a std::thread that is still joinable ends the program.
        return std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.set_value();
        });
    }
};
}  // namespace

TEST(AccountStore, AFirstStartInTheBackgroundStoresTheSameHashesOnceReady) {
    QTemporaryDir dir;
    const QString file = dir.filePath("bg.ini");
    QSettings settings(file, QSettings::IniFormat);
    HeldHasher held;
    AccountStore store(settings, mainToolAccounts(), 1000, AccountStore::Defaults::InBackground,
                       held.hasher());
    // The gate is still shut, so this holds however fast the machine is. Names are available
    // already, but no hash is.
    EXPECT_FALSE(store.ready());
    EXPECT_EQ(store.name(1), "admin");
    EXPECT_FALSE(settings.contains("accounts/admin/hash"));
    bool told = false;
    auto* gone = new QObject;
    bool goneTold = false;
    QObject context;
    store.whenReady(&context, [&] { told = true; });
    store.whenReady(gone, [&] { goneTold = true; });
    // Deleted while the hashes are still held back, so its callback has lost its context before it
    // could be due.
    delete gone;
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);

    held.gate.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }));
    EXPECT_TRUE(store.ready());
    EXPECT_FALSE(goneTold);
    // The form a synchronous first start writes, in the file already.
    QSettings reread(file, QSettings::IniFormat);
    const struct {
        const char* key;
        const char* password;
    } defaults[] = {{"super", "580736214"}, {"admin", "3947"}, {"user", "8047"}};
    for (const auto& d : defaults) {
        // Read through a second QSettings object, not the one the store was given.
        const QByteArray h = reread.value(QString("accounts/%1/hash").arg(d.key)).toByteArray();
        EXPECT_TRUE(h.startsWith("pbkdf2-sha256$1000$")) << d.key;
        EXPECT_TRUE(verifyPassword(h, d.password)) << d.key;
    }
    // Asked once it is ready: on the next turn, never inside the call.
    bool again = false;
    store.whenReady(&context, [&] { again = true; });
    EXPECT_FALSE(again);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again; }));
    EXPECT_EQ(store.login("admin", "3947"), 1);
}

TEST(AccountStore, WhatNeedsTheHashesWaitsForThemAndANewPasswordIsNotOverwritten) {
    QTemporaryDir dir;
    const QString file = dir.filePath("wait.ini");
    {
        QSettings settings(file, QSettings::IniFormat);
        HeldHasher held;
        AccountStore store(settings, mainToolAccounts(), 1000, AccountStore::Defaults::InBackground,
                           held.hasher());
        // setPassword() blocks this thread until the hashes are there, so the gate has to be
        // opened from another one. Started any later, the call would never return.
        std::thread release = held.releaseSoon();
        ASSERT_TRUE(store.setPassword("admin", "field-2027"));
        release.join();
        // Lets the queued completion run, which is the moment a default hash could replace the new
        // password. The logins below show that it did not.
        QCoreApplication::processEvents();  // the derivations' own report comes after
        EXPECT_EQ(store.login("admin", "field-2027"), 1);
        EXPECT_EQ(store.login("admin", "3947"), std::nullopt);
        EXPECT_EQ(store.login("user", "8047"), 2);
    }
    {
        // Closed before its hashes were there: they are stored on the way out.
        QSettings settings(dir.filePath("closed.ini"), QSettings::IniFormat);
        HeldHasher held;
        // Declared outside the inner block so that the store is destroyed while this thread is
        // still waiting to open the gate. The destructor has to sit out the derivation, and the
        // join follows afterwards.
        std::thread release;
        {
            AccountStore store(settings, {{"admin", "admin", "3947", UserLevel::Admin}}, 1000,
                               AccountStore::Defaults::InBackground, held.hasher());
            release = held.releaseSoon();
        }
        release.join();
        QSettings reread(dir.filePath("closed.ini"), QSettings::IniFormat);
        EXPECT_TRUE(verifyPassword(reread.value("accounts/admin/hash").toByteArray(), "3947"));
    }
}

TEST(AccountStore, ALoginCheckedInTheBackgroundAnswersOnTheLoopAsLoginDoes) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("bg.ini"), QSettings::IniFormat);
    AccountStore store(settings, mainToolAccounts(), 1000);
    const struct {
        const char* name;
        const char* password;
        std::optional<int> account;
    } cases[] = {{"user", "8047", 2}, {"admin", "8047", std::nullopt}, {"super ", "580736214", {}}};
    for (const auto& c : cases) {
        QObject context;
        // The outer optional tells whether the callback has run, the inner one carries its answer.
        // A refused login is thus a set value holding nullopt, distinct from no answer yet.
        std::optional<std::optional<int>> got;
        store.loginInBackground(&context, c.name, c.password,
                                [&](std::optional<int> account) { got = account; });
        EXPECT_FALSE(got) << c.name;  // never inside the call
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); })) << c.name;
        EXPECT_EQ(*got, c.account) << c.name;
        EXPECT_EQ(*got, store.login(c.name, c.password)) << c.name;
    }
    // The default password is noted as by login().
    QObject context;
    bool answered = false;
    store.loginInBackground(&context, "admin", "3947",
                            [&](std::optional<int>) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
    EXPECT_TRUE(store.takeDefaultPasswordNotice("MVR-2700").has_value());
}

TEST(AccountStore, ALoginCheckWhoseAskerOrStoreWentFirstIsDropped) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("gone.ini"), QSettings::IniFormat);
    // Lives outside the store's block, so it can still be checked, and a late callback would still
    // have a valid target, after the store is gone.
    bool called = false;
    {
        AccountStore store(settings, mainToolAccounts(), 50000);
        auto context = std::make_unique<QObject>();
        store.loginInBackground(context.get(), "admin", "3947",
                                [&](std::optional<int>) { called = true; });
        // The event loop has not turned since the request, so the answer cannot have been
        // delivered before its context goes.
        context.reset();
        QObject other;
        bool second = false;
        store.loginInBackground(&other, "user", "8047", [&](std::optional<int>) { second = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return second; }));
        // The second answer does not prove that the first check has ended, so the loop runs a
        // little longer to give a stray callback its chance.
        QTest::qWait(50);
        EXPECT_FALSE(called);
        // Gone while a check runs: the store waits for it and nothing is called.
        QObject last;
        store.loginInBackground(&last, "admin", "3947", [&](std::optional<int>) { called = true; });
    }
    // Delivers whatever may still be queued after the store's destruction, so that a leftover
    // callback would show up in the check below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
