/*
 * Keeps accounts and their password hashes in QSettings, checks logins against them, and reads a
 * password from standard input. The AccountStore constructor starts one thread for each default
 * hash it has to make; settle() collects the results and stores them, and both logins and
 * setPassword go through it first. A login has three steps: prepareLogin copies names and hashes,
 * LoginCheck::run does the slow derivation, and finishLogin notes a default password. No lock
 * guards the settings or the members, so just the hashers and run() belong on other threads.
 */
#include "platform/accounts.h"

#include <termios.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "core/app/login.h"

namespace mvr::platform {

namespace {
constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
// isHashForm demands exactly this length of a stored key, so another value would turn away the
// hashes already stored. The salt length is read back from the stored text and may differ.
constexpr int kKeyBytes = 32;

// PBKDF2 with HMAC-SHA-256 (RFC 8018), in Qt Core's terms: Qt's own
// QPasswordDigestor would make every window load Qt Network at its start.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    // The password is the HMAC key. reset() in the loops below drops the message but keeps the
    // key, so it is set up once.
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, password.toUtf8());
    QByteArray key;
    // Blocks count from 1. One SHA-256 result is 32 bytes, which already fills kKeyBytes, so the
    // loop runs once.
    for (quint32 block = 1; key.size() < kKeyBytes; ++block) {
        // The block number goes in with its high byte first: block 1 gives the bytes 0, 0, 0, 1.
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        // The HMAC over salt and block number was the first iteration, so 50000 iterations mean
        // 49999 rounds here, each folded into t by XOR.
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    key.truncate(kKeyBytes);
    return key;
}

// The loop has no early exit, so the time it takes does not tell where the first difference lies.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}  // namespace

const char* const kDefaultSuperPassword = "580736214";
const char* const kDefaultAdminPassword = "3947";
const char* const kDefaultUserPassword = "8047";

namespace {
// Hashes of the default passwords that earlier versions wrote on every install
// with the same salts, so that anyone could tell an unchanged default.
const char* const kShippedHashes[] = {
    "pbkdf2-sha256$50000$0OmG2u9bp8tn5Sa6z3aM0g==$F+X93NYf1MEKeoRHj11+JaAanOsMz6Thj6kdLOR1H1M=",
    "pbkdf2-sha256$50000$VBwlSJTBecLHNbvfgSHtmw==$myaHVPUlA1JltLWg4hYzLz8JpIP6hfnL/D2/ZnpjTsw=",
    "pbkdf2-sha256$50000$uMO/03DqXRSi2dY+bxDqCg==$OTgzufWlt4/+kKGly8Bj2ug5CXM7RB2hy92K3uW+fvs=",
};

// Compares the whole text, salt included: the same password hashed with a fresh salt does not
// match.
bool isShippedHash(const QString& stored) {
    for (const char* h : kShippedHashes) {
        if (stored == QLatin1String(h)) return true;
    }
    return false;
}

QString hashKey(const AccountInfo& s) { return "accounts/" + s.key + "/hash"; }
QString nameKey(const AccountInfo& s) { return "accounts/" + s.key + "/name"; }

// Whether the text has the form hashPassword writes (it may still not match).
bool isHashForm(const QByteArray& stored) {
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound limits how long a damaged settings value can keep verifyPassword busy; a
    // number too large for int already fails in toInt.
    if (!ok || iterations < 1 || iterations > 10'000'000) return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    return salt && key && !salt.decoded.isEmpty() && key.decoded.size() == kKeyBytes;
}
}  // namespace

QList<AccountInfo> mainToolAccounts() {
    return {
        {"super", "super", kDefaultSuperPassword, app::UserLevel::Super},
        {"admin", "admin", kDefaultAdminPassword, app::UserLevel::Admin},
        {"user", "user", kDefaultUserPassword, app::UserLevel::User},
    };
}

QString setPasswordCommand(const QString& program, const QList<AccountInfo>& specs,
                           const QString& key) {
    return specs.size() == 1 ? program + " --set-password" : program + " --set-password " + key;
}

QStringList accountProblems(const QSettings& settings, const QList<AccountInfo>& specs,
                            const QString& program) {
    QStringList out;
    for (const auto& s : specs) {
        // A missing hash is no problem to report, since the AccountStore constructor makes one.
        if (!settings.contains(hashKey(s))) continue;
        // The value is never shown: it may be a password typed in the clear.
        if (!isHashForm(settings.value(hashKey(s)).toString().toLatin1())) {
            out << QStringLiteral(
                       "%1 is not a password hash: the account '%2' cannot log in "
                       "until it is given a password with %3")
                       .arg(hashKey(s), settings.value(nameKey(s), s.defaultName).toString(),
                            setPasswordCommand(program, specs, s.key));
        }
    }
    return out;
}

QByteArray hashPassword(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    for (auto& c : salt) c = static_cast<char>(rng->generate() & 0xFF);
    return QByteArray(kScheme) + '$' + QByteArray::number(iterations) + '$' + salt.toBase64() +
           '$' + derive(password, salt, iterations).toBase64();
}

bool verifyPassword(const QByteArray& storedHash, const QString& password) {
    // This check comes first because the code below indexes four parts and ignores decoding
    // errors. The iteration count is then taken from the stored text, so hashes made with
    // different counts stay valid side by side.
    if (!isHashForm(storedHash)) return false;
    const QList<QByteArray> parts = storedHash.split('$');
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray key = QByteArray::fromBase64(parts[3]);
    return sameBytes(derive(password, salt, iterations), key);
}

AccountStore::AccountStore(QSettings& settings, QList<AccountInfo> specs, int newHashIterations,
                           Defaults defaults, Hasher hasher)
    : settings_(settings), specs_(std::move(specs)), newHashIterations_(newHashIterations) {
    if (!hasher)
        hasher = [](const QString& password, int iterations) {
            return hashPassword(password, iterations);
        };
    // Made before the first thread starts, because the tasks capture the bare pointer, and made
    // here so that their reports are delivered on the constructing thread.
    if (defaults == Defaults::InBackground) notifier_ = std::make_unique<QObject>();
    bool added = false;
    // Each new hash costs its whole iteration count: on first run they are
    // derived side by side, so the first start waits for one, not three.
    for (const auto& s : specs_) {
        if (!settings_.contains(nameKey(s))) {
            settings_.setValue(nameKey(s), s.defaultName);
            added = true;
        }
        // A value that is present but malformed is left as it is; accountProblems reports it.
        if (!settings_.contains(hashKey(s)) ||
            isShippedHash(settings_.value(hashKey(s)).toString())) {
            QObject* notifier = notifier_.get();
            pending_.emplace_back(
                hashKey(s), std::async(std::launch::async, [this, hasher, notifier,
                                                            password = s.defaultPassword,
                                                            iterations = newHashIterations_] {
                    // The report is posted before the hash is returned, so the future may not be
                    // ready yet when hashArrived runs; get() in settle() waits out the rest.
                    QByteArray hash = hasher(password, iterations);
                    // Counted on the owner's thread; the last one stores them all.
                    if (notifier)
                        QMetaObject::invokeMethod(
                            notifier, [this] { hashArrived(); }, Qt::QueuedConnection);
                    return hash;
                }));
        }
    }
    // With hashes pending, settle() does the sync and writes the new names along with them.
    if (pending_.empty()) {
        if (added) settings_.sync();
    } else if (!notifier_) {
        settle();
    }
}

AccountStore::~AccountStore() {
    // The derivations and checks have all reported before the notifier goes.
    settle();
    // A running check posts through notifier_, which is destroyed after this body. Outcomes still
    // queued by then are dropped with it, and their callbacks do not run.
    for (auto& check : checks_) check.wait();
}

QObject* AccountStore::notifier() {
    if (!notifier_) notifier_ = std::make_unique<QObject>();
    return notifier_.get();
}

void AccountStore::hashArrived() {
    // With three hashes the third report settles. If a login has settled earlier, pending_ is
    // empty, so a later count such as 2 no longer equals its size 0 and the report does nothing.
    if (++arrived_ == static_cast<int>(pending_.size())) settle();
}

// Blocks until the pending derivations end. pending_ is cleared before the waiters are posted, so
// ready() is true when they run, and they are queued so that none runs inside the caller. It is
// const, with mutable members, because the const login path needs it.
void AccountStore::settle() const {
    if (pending_.empty()) return;
    for (auto& [key, hash] : pending_) settings_.setValue(key, QString::fromLatin1(hash.get()));
    pending_.clear();
    settings_.sync();
    for (auto& [context, done] : waiters_)
        QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
    waiters_.clear();
}

// When ready() is false here, notifier_ exists: without it the constructor has already settled.
// The connection below is bound to notifier_, so it ends with the store.
void AccountStore::whenReady(QObject* context, std::function<void()> done) {
    if (ready()) {
        QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
        return;
    }
    // A context that goes first takes its call with it.
    QObject::connect(context, &QObject::destroyed, notifier_.get(), [this, context] {
        std::erase_if(waiters_, [context](const auto& w) { return w.first == context; });
    });
    waiters_.emplace_back(context, std::move(done));
}

QString AccountStore::name(int index) const {
    if (index < 0 || index >= specs_.size()) return {};
    return settings_.value("accounts/" + specs_[index].key + "/name", specs_[index].defaultName)
        .toString();
}

// Unlike name(), this does not check the index, which must lie within specs_.
QByteArray AccountStore::storedHash(int index) const {
    settle();
    return settings_.value(hashKey(specs_[index])).toString().toLatin1();
}

std::optional<int> LoginCheck::run() const {
    const auto hit = app::matchLogin(
        accounts_, name_, [this](std::size_t i) { return verifyPassword(hashes_[i], password_); });
    if (!hit) return std::nullopt;
    return static_cast<int>(*hit);
}

LoginCheck AccountStore::prepareLogin(const QString& name, const QString& password) const {
    LoginCheck check;
    // The two vectors grow in step, as run() uses one index for both. storedHash may wait here for
    // default hashes, on the calling thread even for a background login.
    for (int i = 0; i < specs_.size(); ++i) {
        check.accounts_.push_back({this->name(i).toStdString(), specs_[i].level});
        check.hashes_.push_back(storedHash(i));
    }
    check.name_ = name.toStdString();
    check.password_ = password;
    return check;
}

std::optional<int> AccountStore::finishLogin(std::optional<int> hit,
                                             const QString& password) const {
    // A failed login leaves an earlier default-password note in place; a successful one sets or
    // clears it.
    if (!hit) return std::nullopt;
    const QString& preset = specs_[*hit].defaultPassword;
    if (!preset.isEmpty() && password == preset)
        defaultLogin_ = *hit;
    else
        defaultLogin_.reset();
    return hit;
}

std::optional<int> AccountStore::login(const QString& name, const QString& password) const {
    return finishLogin(prepareLogin(name, password).run(), password);
}

void AccountStore::loginInBackground(QObject* context, const QString& name, const QString& password,
                                     std::function<void(std::optional<int>)> done) {
    // Threads of checks that reported are done by now.
    std::erase_if(checks_, [](const std::future<void>& c) {
        // Destroying a future from std::async waits for its thread, so dropping an unfinished one
        // would block the caller.
        return c.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    QObject* notifier = this->notifier();
    // The outcome is taken on this thread: the store notes a default password,
    // and `done` runs only while its context is there.
    auto arrived = [this, password, context = QPointer<QObject>(context),
                    done = std::move(done)](std::optional<int> hit) {
        const std::optional<int> account = finishLogin(hit, password);
        if (context) done(account);
    };
    // The capture calls prepareLogin on the calling thread, before the new one starts, so the
    // worker reads copies and not the settings.
    checks_.push_back(std::async(
        std::launch::async,
        [check = prepareLogin(name, password), notifier, arrived = std::move(arrived)]() mutable {
            // check.run() sits in the capture and so runs on the worker; the body of the inner
            // lambda runs later on the notifier's thread.
            QMetaObject::invokeMethod(
                notifier, [arrived = std::move(arrived), hit = check.run()] { arrived(hit); },
                Qt::QueuedConnection);
        }));
}

std::optional<QString> AccountStore::takeDefaultPasswordNotice(const QString& program) const {
    if (!defaultLogin_) return std::nullopt;
    const int index = *defaultLogin_;
    defaultLogin_.reset();
    return QStringLiteral("The password of '%1' is still the default: change it with  %2")
        .arg(name(index), setPasswordCommand(program, specs_, specs_[index].key));
}

bool AccountStore::setPassword(const QString& key, const QString& password) {
    if (password.isEmpty()) return false;
    // A default still being derived must not land over the new password.
    settle();
    for (const auto& s : specs_) {
        if (s.key != key) continue;
        settings_.setValue(hashKey(s), QString::fromLatin1(hashPassword(password)));
        settings_.sync();
        // sync() has tried the write by now, so the status tells whether it failed.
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
        // Clearing just ECHO leaves line editing working, and TCSAFLUSH discards what was typed
        // before the echo went off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        // Restored before the end-of-input return below, which would otherwise leave the terminal
        // without echo.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!got) return std::nullopt;
    // Piped text with CRLF line ends would otherwise leave a carriage return in the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

}  // namespace mvr::platform
