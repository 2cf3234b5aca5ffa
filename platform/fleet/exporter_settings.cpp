/*
 * Keeps the exporter's settings in an INI file, driven by one table of keys that supplies the
 * option names, help texts, defaults and limits. The constructor opens the file and fills in
 * absent keys, and applyOptions() stores checked command-line values in memory. A lookup takes the
 * override first, then the stored value if it passes the check, then the default. http() and
 * probe() turn these lookups into the structures the rest of the exporter uses, so options must be
 * applied before they are called.
 */
#include "platform/fleet/exporter_settings.h"

#include <QCommandLineParser>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <cstring>
#include <optional>

namespace mvr::fleet {
namespace {

// Chooses how validated() parses a value, and how a default is written and shown.
enum class Kind { Listen, Number, Flag };

// One setting. lo and hi are inclusive and matter only for Kind::Number; the table fills the
// fields by position, so their order counts.
struct Key {
    const char* path;  // in the INI file
    const char* option;
    const char* valueName;
    const char* help;
    Kind kind;
    QVariant defaultValue;
    int lo = 0, hi = 0;
};

// A row added here gets its INI entry, option and check without further code, but takes effect
// only once http() or probe() reads it. The defaults are returned without validation, so they must
// be valid themselves.
const Key kKeys[] = {
    {"http/listen", "listen", "ADDRESS:PORT", "Address and port to serve /probe and /metrics on.",
     Kind::Listen, QString("127.0.0.1:9727")},
    {"http/threads", "http-threads", "N", "HTTP worker threads (probes waiting at once).",
     Kind::Number, 64, 2, 1024},
    {"probe/defaultTimeoutMs", "default-timeout", "MS",
     "Probe time-out when Prometheus sends none.", Kind::Number, 10000, 100, 600000},
    {"probe/timeoutOffsetMs", "timeout-offset", "MS",
     "Kept back from Prometheus's scrape time-out for sending the answer.", Kind::Number, 500, 0,
     60000},
    {"probe/requestTimeoutMs", "request-timeout", "MS", "Wait for one reply before resending.",
     Kind::Number, 1000, 10, 60000},
    {"probe/retries", "retries", "N", "Resends of one request before the read fails.", Kind::Number,
     3, 0, 20},
    {"probe/keepOpen", "keep-open", "yes|no",
     "Keep serial and TCP links open between probes (the controller takes one TCP client).",
     Kind::Flag, false},
    {"probe/recordsRefreshSeconds", "records-refresh", "S",
     "Seconds the controller's records (firmware, dry-contact names, MAC) are reused between "
     "full reads; 0: read them on every probe.",
     Kind::Number, 600, 0, 86400},
    {"udp/localPort", "udp-local-port", "PORT", "Local UDP port of udp:// probes.", Kind::Number,
     1000, 1, 65535},
};

// An unknown path falls back to the first row, the listen address, so the paths passed to value()
// must match the table exactly.
const Key& keyFor(const char* path) {
    for (const Key& k : kKeys)
        if (std::strcmp(k.path, path) == 0) return k;
    return kKeys[0];
}

// Returns the value in its final type, or nothing when it is absent, malformed or out of range.
// The same check serves the command line, where nothing means an error, and the file, where it
// means the default.
std::optional<QVariant> validated(const Key& k, const QVariant& raw) {
    if (!raw.isValid()) return std::nullopt;
    const QString t = raw.toString().trimmed();
    switch (k.kind) {
        case Kind::Listen: {
            const QString l = ListenAddress(t);
            if (l.isEmpty()) return std::nullopt;
            return QVariant(l);
        }
        case Kind::Number: {
            bool ok = false;
            const int n = t.toInt(&ok);
            // Out-of-range numbers are refused, not clamped: 20 retries pass, 21 do not.
            if (!ok || n < k.lo || n > k.hi) return std::nullopt;
            return QVariant(n);
        }
        case Kind::Flag: {
            const QString l = t.toLower();
            if (l == "yes" || l == "true" || l == "1" || l == "on") return QVariant(true);
            if (l == "no" || l == "false" || l == "0" || l == "off") return QVariant(false);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

QString ListenAddress(const QString& text) {
    static const QRegularExpression kForm(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[0-9.]+|localhost|\\*):([0-9]{1,5})$"));
    const auto m = kForm.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const int port = m.captured(2).toInt();
    // The pattern admits five digits, so 70000 gets this far; toInt() cannot overflow on them.
    if (port > 65535) return {};
    QString host = m.captured(1);
    if (host == "localhost") host = "127.0.0.1";
    if (host == "*") return QString::number(port);  // every address
    const QString bare = host.startsWith('[') ? host.mid(1, host.size() - 2) : host;
    QHostAddress a;
    if (!a.setAddress(bare)) return {};
    if (host.startsWith('[') != (a.protocol() == QAbstractSocket::IPv6Protocol)) return {};
    return host + ":" + QString::number(port);
}

// Only absent keys are written, so values the user edited are kept, even invalid ones, which
// value() then passes over.
ExporterSettings::ExporterSettings(const QString& file) {
    store_ = file.isEmpty()
                 ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               "MVR-2700", kExporterProgram)
                 : std::make_unique<QSettings>(file, QSettings::IniFormat);
    bool added = false;
    for (const Key& k : kKeys) {
        if (!store_->contains(k.path)) {
            store_->setValue(k.path, k.kind == Kind::Flag
                                         ? QVariant(k.defaultValue.toBool() ? "yes" : "no")
                                         : k.defaultValue);
            added = true;
        }
    }
    if (added) store_->sync();
    // Read after sync(), so a failure to write the new defaults shows in ok_ too.
    ok_ = store_->status() == QSettings::NoError;
    // Only its owner reads the file: it says which plants this host watches.
    if (QFile::exists(store_->fileName()))
        QFile::setPermissions(store_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void ExporterSettings::addOptions(QCommandLineParser& parser) {
    for (const Key& k : kKeys) {
        QString help = QString::fromUtf8(k.help);
        const QString def = k.kind == Kind::Flag ? (k.defaultValue.toBool() ? "yes" : "no")
                                                 : k.defaultValue.toString();
        help += QStringLiteral(" Setting %1, default %2.").arg(k.path, def);
        parser.addOption(QCommandLineOption(k.option, help, k.valueName));
    }
}

// Stops at the first bad value in table order; options checked before it are already stored by
// then. error may be null.
bool ExporterSettings::applyOptions(const QCommandLineParser& parser, QString* error) {
    for (const Key& k : kKeys) {
        if (!parser.isSet(k.option)) continue;
        const QString v = parser.value(k.option);
        const auto checked = validated(k, v);
        if (!checked) {
            if (error) *error = QStringLiteral("--%1: invalid value: %2").arg(k.option, v);
            return false;
        }
        // The checked form is kept, since value() returns overrides without checking again:
        // "*:9727" is stored as "9727", which would not pass ListenAddress() a second time.
        overrides_[k.path] = *checked;
    }
    return true;
}

QVariant ExporterSettings::value(const char* path) const {
    const Key& k = keyFor(path);
    if (auto it = overrides_.find(path); it != overrides_.end()) return it->second;
    if (auto v = validated(k, store_->value(path))) return *v;
    return k.defaultValue;
}

HttpSettings ExporterSettings::http() const {
    HttpSettings h;
    h.listen = value("http/listen").toString().toStdString();
    h.threads = value("http/threads").toInt();
    h.defaultTimeoutMs = value("probe/defaultTimeoutMs").toInt();
    h.timeoutOffsetMs = value("probe/timeoutOffsetMs").toInt();
    return h;
}

// The table's limits make the conversions fit: 86400 seconds become 86400000 ms, within an int,
// and the port is at most 65535, within a quint16.
ProbeSettings ExporterSettings::probe() const {
    ProbeSettings p;
    p.timings.requestTimeoutMs = value("probe/requestTimeoutMs").toInt();
    p.timings.retries = value("probe/retries").toInt();
    p.keepOpen = value("probe/keepOpen").toBool();
    p.recordsRefreshMs = value("probe/recordsRefreshSeconds").toInt() * 1000;
    p.udpLocalPort = static_cast<quint16>(value("udp/localPort").toInt());
    return p;
}

}  // namespace mvr::fleet
