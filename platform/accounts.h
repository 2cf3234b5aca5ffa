#pragma once
// Accounts kept in a program's settings file: a name and a salted
// PBKDF2-HMAC-SHA256 hash per account, never the password itself.  The list of
// accounts is data, so the main tool (three levels) and the UDP tool (one
// administrator) share the store.
#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/app/login.h"
#include "core/app/menu_rules.h"

namespace mvr::platform {

struct AccountInfo {
    QString key;          // settings group: accounts/<key>/name, accounts/<key>/hash
    QString defaultName;  // account name on first run
    // Hashed with a salt of this install's own on first run; a login with it
    // is told that it is still the default.
    QString defaultPassword;
    app::UserLevel level;
};

// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>".
inline constexpr int kPasswordIterations = 50000;
QByteArray hashPassword(const QString& password, int iterations = kPasswordIterations);
// False for a wrong password and for a stored value that is not a hash.
bool verifyPassword(const QByteArray& storedHash, const QString& password);

// The default passwords (also in the README).
extern const char* const kDefaultSuperPassword;
extern const char* const kDefaultAdminPassword;
extern const char* const kDefaultUserPassword;
// super, admin, user: the main tool's accounts in the order login tries them.
QList<AccountInfo> mainToolAccounts();

// "MVR-2700 --set-password admin"; a program with one account takes no name.
QString setPasswordCommand(const QString& program, const QList<AccountInfo>& specs,
                           const QString& key);
// What is wrong with the accounts in a settings file, one line each: a stored
// value that is not a hash opens nothing until --set-password gives a new one.
QStringList accountProblems(const QSettings& settings, const QList<AccountInfo>& specs,
                            const QString& program);

// A login's password checks taken apart from the store, so that their key
// derivations (tens of milliseconds each) can run on another thread: the names
// and hashes are copied out of the settings when it is made, run() touches
// nothing else.
class LoginCheck {
public:
    // The first account (in list order) whose name equals the typed one exactly
    // and whose hash matches the password; on any thread.
    std::optional<int> run() const;

private:
    friend class AccountStore;
    std::vector<app::LoginAccount> accounts_;
    std::vector<QByteArray> hashes_;
    std::string name_;
    QString password_;
};

class AccountStore {
public:
    // How the default hashes of a first start are made: the constructor waits
    // for them, or they are derived on threads of their own while the program
    // goes on (a window shows at once); ready() and whenReady() tell when they
    // are stored.  Whatever needs them (login, setPassword) waits for them.
    enum class Defaults { Wait, InBackground };
    // Derives one hash in the stored form; hashPassword unless a test holds it back.
    using Hasher = std::function<QByteArray(const QString& password, int iterations)>;

    // Writes the missing names, and for a missing hash one of the default
    // password with a fresh salt.  A hash that earlier versions shipped (the
    // same salt on every install) is replaced the same way.  newHashIterations
    // is for tests and fuzzing that cannot wait for the real count.
    AccountStore(QSettings& settings, QList<AccountInfo> specs,
                 int newHashIterations = kPasswordIterations, Defaults defaults = Defaults::Wait,
                 Hasher hasher = {});
    // Stores the hashes still being derived (waiting for them).
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // False while default hashes are still being derived.
    bool ready() const { return pending_.empty(); }
    // `done` runs on this thread's event loop once the hashes are stored, or on
    // its next turn when they already are; never when `context` is gone first.
    void whenReady(QObject* context, std::function<void()> done);

    const QList<AccountInfo>& specs() const { return specs_; }
    QString name(int index) const;
    // Index of the first account (in list order) whose name equals `name`
    // exactly and whose hash matches `password`.
    std::optional<int> login(const QString& name, const QString& password) const;
    // The same check on a thread of its own; `done` gets the outcome on this
    // thread's event loop, never when `context` is gone first.  The store
    // waits for a check still running when it goes.
    void loginInBackground(QObject* context, const QString& name, const QString& password,
                           std::function<void(std::optional<int> account)> done);
    // After a login with a password that is still the account's default: the
    // status-bar note that says so and how to change it, once; else nothing.
    std::optional<QString> takeDefaultPasswordNotice(const QString& program) const;
    // By the account's key ("super", "admin", "user").  False for an unknown
    // key, an empty password, or a file that could not be written.
    bool setPassword(const QString& key, const QString& password);

private:
    QByteArray storedHash(int index) const;
    LoginCheck prepareLogin(const QString& name, const QString& password) const;
    // Notes whether the account was opened with its default password.
    std::optional<int> finishLogin(std::optional<int> hit, const QString& password) const;
    QObject* notifier();
    // Waits for the hashes being derived and stores them.
    void settle() const;
    void hashArrived();

    QSettings& settings_;
    QList<AccountInfo> specs_;
    int newHashIterations_;
    // Settings key and the hash being derived for it.
    mutable std::vector<std::pair<QString, std::future<QByteArray>>> pending_;
    int arrived_ = 0;
    mutable std::vector<std::pair<QObject*, std::function<void()>>> waiters_;
    // Logins being checked (and some that have reported).
    std::vector<std::future<void>> checks_;
    // Lives on the constructing thread; the derivations report through it.
    std::unique_ptr<QObject> notifier_;
    // The account of the last login when its password was the default.
    mutable std::optional<int> defaultLogin_;
};

// Reads one line from standard input; with a terminal the echo is off and a
// prompt goes to standard error.  std::nullopt at end of input.
std::optional<QString> readSecretLine(const QString& prompt);

}  // namespace mvr::platform
