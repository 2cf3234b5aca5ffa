#include "platform/accounts.h"

#include <termios.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/app/login.h"

namespace mvr::platform {

namespace {
constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

const QByteArray kDefaultSuperHash =
    "pbkdf2-sha256$50000$0OmG2u9bp8tn5Sa6z3aM0g==$F+X93NYf1MEKeoRHj11+JaAanOsMz6Thj6kdLOR1H1M=";
const QByteArray kDefaultAdminHash =
    "pbkdf2-sha256$50000$VBwlSJTBecLHNbvfgSHtmw==$myaHVPUlA1JltLWg4hYzLz8JpIP6hfnL/D2/ZnpjTsw=";
const QByteArray kDefaultUserHash =
    "pbkdf2-sha256$50000$uMO/03DqXRSi2dY+bxDqCg==$OTgzufWlt4/+kKGly8Bj2ug5CXM7RB2hy92K3uW+fvs=";

QList<AccountSpec> mainToolAccounts() {
    return {
        {"super", "super", kDefaultSuperHash, app::UserLevel::Super},
        {"admin", "admin", kDefaultAdminHash, app::UserLevel::Admin},
        {"user", "user", kDefaultUserHash, app::UserLevel::User},
    };
}

QByteArray hashPassword(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    for (auto& c : salt) c = static_cast<char>(rng->generate() & 0xFF);
    return QByteArray(kScheme) + '$' + QByteArray::number(iterations) + '$' + salt.toBase64() +
           '$' + derive(password, salt, iterations).toBase64();
}

bool verifyPassword(const QByteArray& storedHash, const QString& password) {
    const QList<QByteArray> parts = storedHash.split('$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10'000'000) return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes) return false;
    return sameBytes(derive(password, salt.decoded, iterations), key.decoded);
}

AccountStore::AccountStore(QSettings& settings, QList<AccountSpec> specs)
    : settings_(settings), specs_(std::move(specs)) {
    bool added = false;
    for (const auto& s : specs_) {
        const QString group = "accounts/" + s.key + "/";
        if (!settings_.contains(group + "name")) {
            settings_.setValue(group + "name", s.defaultName);
            added = true;
        }
        if (!settings_.contains(group + "hash")) {
            settings_.setValue(group + "hash", QString::fromLatin1(s.defaultHash));
            added = true;
        }
    }
    if (added) settings_.sync();
}

QString AccountStore::name(int index) const {
    if (index < 0 || index >= specs_.size()) return {};
    return settings_.value("accounts/" + specs_[index].key + "/name", specs_[index].defaultName)
        .toString();
}

QByteArray AccountStore::storedHash(int index) const {
    return settings_.value("accounts/" + specs_[index].key + "/hash").toString().toLatin1();
}

std::optional<int> AccountStore::login(const QString& name, const QString& password) const {
    std::vector<app::LoginAccount> accounts;
    for (int i = 0; i < specs_.size(); ++i) {
        accounts.push_back({this->name(i).toStdString(), specs_[i].level});
    }
    const auto hit = app::matchLogin(accounts, name.toStdString(), [&](std::size_t i) {
        return verifyPassword(storedHash(static_cast<int>(i)), password);
    });
    if (!hit) return std::nullopt;
    return static_cast<int>(*hit);
}

bool AccountStore::setPassword(const QString& key, const QString& password) {
    if (password.isEmpty()) return false;
    for (const auto& s : specs_) {
        if (s.key != key) continue;
        settings_.setValue("accounts/" + key + "/hash",
                           QString::fromLatin1(hashPassword(password)));
        settings_.sync();
        return settings_.status() == QSettings::NoError;
    }
    return false;
}

std::optional<QString> readSecretLine(const QString& prompt) {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!got) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

}  // namespace mvr::platform
