#pragma once
// Accounts kept in a program's settings file: a name and a salted
// PBKDF2-HMAC-SHA256 hash per account, never the password itself.  The list of
// accounts is data, so the main tool (three levels) and the UDP tool (one
// administrator) share the store.
#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>
#include <optional>

#include "core/app/menu_rules.h"

namespace mvr::platform {

struct AccountSpec {
    QString key;          // settings group: accounts/<key>/name, accounts/<key>/hash
    QString defaultName;  // account name on first run
    QByteArray defaultHash;
    app::UserLevel level;
};

// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>".
inline constexpr int kPasswordIterations = 50000;
QByteArray hashPassword(const QString& password, int iterations = kPasswordIterations);
// False for a wrong password and for a stored value that is not a hash.
bool verifyPassword(const QByteArray& storedHash, const QString& password);

// Shipped hashes of the default passwords (see the README for the passwords).
extern const QByteArray kDefaultSuperHash;
extern const QByteArray kDefaultAdminHash;
extern const QByteArray kDefaultUserHash;
// super, admin, user: the main tool's accounts in the order login tries them.
QList<AccountSpec> mainToolAccounts();

class AccountStore {
public:
    // Writes the missing names and hashes with their defaults.
    AccountStore(QSettings& settings, QList<AccountSpec> specs);

    const QList<AccountSpec>& specs() const { return specs_; }
    QString name(int index) const;
    // Index of the first account (in list order) whose name equals `name`
    // exactly and whose hash matches `password`.
    std::optional<int> login(const QString& name, const QString& password) const;
    // By the account's key ("super", "admin", "user").  False for an unknown
    // key, an empty password, or a file that could not be written.
    bool setPassword(const QString& key, const QString& password);

private:
    QByteArray storedHash(int index) const;

    QSettings& settings_;
    QList<AccountSpec> specs_;
};

// Reads one line from standard input; with a terminal the echo is off and a
// prompt goes to standard error.  std::nullopt at end of input.
std::optional<QString> readSecretLine(const QString& prompt);

}  // namespace mvr::platform
