/*
 * Keeps the programs' settings in an INI file, with command-line overrides on top. The constructor
 * makes the file private, repairs lines that Qt would misread, opens the store, adds missing
 * defaults and collects the problems to report, in that order. Reads look for an override first,
 * then a valid value from the file, then the default in allSettings(). validated() is the one gate
 * for values from the file and for most options, while the host options go through
 * parseHostPort(). Overrides stay in memory; store() is what writes a changed value to disk.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>

namespace mvr::platform {

namespace {

// Default for both the TCP and the UDP host.
constexpr const char* kFactoryAddress = "192.168.0.100";

// One row for each command-line option. An empty valueName makes it a switch that takes no value,
// and the two flags at the end say which program offers it.
struct OptionInfo {
    SettingKey key;
    const char* name;
    const char* valueName;
    const char* help;
    bool mainTool;
    bool udpTool;
};

// --tcp-host and --udp-host take HOST[:PORT] and set two keys; the rest one each.
const OptionInfo kOptions[] = {
    {SettingKey::TcpHost, "tcp-host", "HOST[:PORT]", "Controller address for TCP.", true, false},
    {SettingKey::SerialPort, "serial-port", "PATH",
     "Serial device offered first in the connection dialog (e.g. a pseudo-terminal).", true, false},
    {SettingKey::UdpHost, "udp-host", "HOST[:PORT]", "Controller address for UDP.", false, true},
    {SettingKey::UdpLocalPort, "udp-local-port", "PORT", "Local UDP port.", false, true},
    {SettingKey::HomePage, "home-page", "URL", "The maker's home page.", true, true},
    {SettingKey::DefaultMac, "default-mac", "MAC", "Default MAC address of the IP dialog.", true,
     true},
    {SettingKey::TestStartCode, "test-start-code", "CODE",
     "Code that starts a manual battery discharge test.", true, true},
    {SettingKey::ExportFolder, "export-dir", "DIR", "Folder for exports and text logs.", true,
     true},
    {SettingKey::WriteAckTimeoutMs, "write-timeout", "MS", "Write acknowledgement time-out.", true,
     true},
    {SettingKey::StaleTimeoutMs, "stale-timeout", "MS",
     "No reply for this long marks the values stale.", true, true},
    {SettingKey::TrafficMonitorFrames, "monitor-frames", "N",
     "Frames the traffic monitor keeps.", true, true},
    {SettingKey::FastLogTransfer, "fast-log-transfer", "",
     "Read log records one at a time, each as soon as the last is answered, instead of at "
     "the poll rate.",
     true, false},
};

// Keys of the other program are neither written to this program's file nor checked in it. A key
// not named here counts as shared by both.
bool usedBy(SettingKey key, Program program) {
    switch (key) {
        case SettingKey::TcpHost:
        case SettingKey::TcpPort:
        case SettingKey::SerialPort:
            return program == Program::MainTool;
        case SettingKey::FastLogTransfer:
            return program == Program::MainTool;
        case SettingKey::UdpHost:
        case SettingKey::UdpPort:
        case SettingKey::UdpLocalPort:
            return program == Program::UdpTool;
        default:
            return true;
    }
}

bool isPortKey(SettingKey key) {
    return key == SettingKey::TcpPort || key == SettingKey::UdpPort ||
           key == SettingKey::UdpLocalPort;
}

// validated() gives each of these keys a range before it narrows the number to int, so a key added
// here needs a range there as well.
bool isNumberKey(SettingKey key) {
    return isPortKey(key) || key == SettingKey::TestStartCode ||
           key == SettingKey::WriteAckTimeoutMs || key == SettingKey::StaleTimeoutMs ||
           key == SettingKey::TrafficMonitorFrames;
}

bool isFlagKey(SettingKey key) { return key == SettingKey::FastLogTransfer; }

// Case and outer spaces do not matter, so " On " is true. Other text, the empty string included,
// gives no value, and the caller falls back or refuses.
std::optional<bool> toFlag(const QVariant& v) {
    const QString t = v.toString().trimmed().toLower();
    if (t == "true" || t == "1" || t == "on" || t == "yes") return true;
    if (t == "false" || t == "0" || t == "off" || t == "no") return false;
    return std::nullopt;
}

// Decimal, or hexadecimal with 0x.
std::optional<long long> toNumber(const QVariant& v) {
    // "0x1F6" loses its prefix and is read in base 16 as 502. A leading zero does not mean octal:
    // "010" is 10. Empty text or trailing letters fail the conversion and give no value.
    const QString t = v.toString().trimmed();
    bool ok = false;
    const long long n = t.startsWith("0x", Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                : t.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

QString defaultExportFolder() {
    // Known only once the QCoreApplication exists; without one Qt returns an empty path and the
    // documents folder is chosen. The folder is only named here, and exportFolder() creates it.
    const QString own = QCoreApplication::applicationDirPath();
    const QFileInfo info(own);
    if (!own.isEmpty() && info.isDir() && info.isWritable()) return own;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath("MVR-2700");
}

// The file holds the account hashes of short PINs: only its owner may read it.
// It is created 0600 before Qt writes it (Qt keeps an existing file's mode when
// it rewrites it), and a file left readable by an earlier version is closed.
void makePrivate(const QString& path) {
    // open() creates the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the test for an existing file and the creation one step, so a new file has mode
    // 0600 from its first moment and an existing one is left alone with EEXIST.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // Only a regular file with group or other bits set is changed, and the owner's bits stay as
    // they were: 0644 becomes 0600, 0755 becomes 0700.
    struct stat st {};
    if (errno == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & 077) != 0)
        ::chmod(native.constData(), st.st_mode & 0700);
}

// A key, section or value from a file that may be damaged, fit for one line.
QString shown(const QByteArray& text) {
    QString out;
    for (char c : text.left(40)) out += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?');
    return text.size() > 40 ? out + "..." : out;
}

// Lines that Qt would not read as they stand.  A value written as
// "@Variant(...)" is decoded by Qt as binary data, and a damaged one can make it
// allocate without bound; these programs never write one.  A line without '='
// (other than a ';' comment) and a section name without ']' make Qt report the
// whole file as unreadable, although it reads the rest.  The first two are
// dropped, the third closed as Qt reads it, before Qt sees the file; the file as
// it was is kept beside it, and each line is reported by its number.
QStringList repairLines(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = in.readAll();
    in.close();
    // A file that ends in a newline yields an empty last element. Together with the newline rule
    // at the end of the loop, "a\nb\n" comes back byte for byte when no line is changed.
    const QList<QByteArray> lines = all.split('\n');
    QStringList problems;
    QByteArray kept;
    QByteArray section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // `t` is only for testing; `line` is what gets written back, so indentation and carriage
        // returns of sound lines survive.
        QByteArray line = lines[i];
        QByteArray t = line.trimmed();
        if (i == 0 && t.startsWith("\xEF\xBB\xBF")) {
            // An editor's byte-order mark: Qt would read the first line as part of a key.
            line = line.mid(line.indexOf("\xEF\xBB\xBF") + 3);
            t = line.trimmed();
            problems << QStringLiteral("line 1: a byte-order mark; removed");
        }
        const qsizetype number = i + 1;
        const QString where = section.isEmpty() ? QString() : " in [" + shown(section) + "]";
        // Tested before the kind of line is known, so a comment that holds this text is dropped
        // too.
        if (t.contains("@Variant(")) {
            problems << QStringLiteral("line %1: a binary value (%2%3) that these tools never "
                                       "write; dropped")
                            .arg(number)
                            .arg(shown(t.left(t.indexOf('=')).trimmed()), where);
            continue;
        }
        if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            // For "[tool]" the bracket is at 5 and mid(1, 4) gives "tool". For "[tool" the length
            // is -1, which takes the rest of the line, and the line is rewritten as "[tool]". The
            // name also tells where later problems lie.
            section = t.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (close < 0) {
                line = "[" + section + "]";
                problems << QStringLiteral("line %1: a section name without ']'; read as [%2]")
                                .arg(number)
                                .arg(shown(section));
            }
        } else if (!t.isEmpty() && !t.startsWith(';') && !t.contains('=')) {
            // Not shown: it may be a password someone typed into the file.
            problems << QStringLiteral("line %1%2: not a 'key=value' line; dropped")
                            .arg(number)
                            .arg(where);
            continue;
        }
        kept += line;
        if (i + 1 < lines.size()) kept += '\n';
    }
    // A sound file is neither copied nor rewritten.
    if (problems.isEmpty()) return {};
    const QString aside = path + QStringLiteral(".damaged");
    // QFile::copy() does not replace an existing file, so the copy from an earlier repair has to
    // go first; only the latest one is kept.
    QFile::remove(aside);
    QFile::copy(path, aside);
    // The copy holds the same account hashes as the original, so it too is limited to its owner.
    QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile writes a temporary file and puts it in place at commit(). A short write skips the
    // commit and leaves the settings file as it was.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size() && out.commit())
        problems << QStringLiteral("the file as it was is kept as %1").arg(aside);
    else
        problems << QStringLiteral("the damaged lines could not be taken out: %1")
                        .arg(out.errorString());
    return problems;
}

}  // namespace

// Built on the first call and then shared, so references to its rows stay valid for the whole run.
// The part of a path before the slash is the section in the INI file: "timeouts/staleMs" is
// staleMs under [timeouts]. Each default must have the type its reader converts from, and an empty
// one means there is nothing useful to show.
const std::vector<SettingInfo>& allSettings() {
    static const std::vector<SettingInfo> kAll = {
        {SettingKey::TcpHost, "controller/tcpHost", QString(kFactoryAddress)},
        {SettingKey::TcpPort, "controller/tcpPort", 502},
        {SettingKey::SerialPort, "controller/serialPort", QString()},
        {SettingKey::UdpHost, "controller/udpHost", QString(kFactoryAddress)},
        {SettingKey::UdpPort, "controller/udpPort", 8192},
        {SettingKey::UdpLocalPort, "controller/udpLocalPort", 1000},
        {SettingKey::HomePage, "tool/homePage", QString("https://www.orvento.com")},
        {SettingKey::DefaultMac, "tool/defaultMac", QString("00:1A:2B:00:00:01")},
        {SettingKey::TestStartCode, "tool/testStartCode", 1},
        {SettingKey::ExportFolder, "tool/exportFolder", QString()},
        {SettingKey::WriteAckTimeoutMs, "timeouts/writeAckMs", 3000},
        {SettingKey::StaleTimeoutMs, "timeouts/staleMs", 5000},
        {SettingKey::TrafficMonitorFrames, "tool/trafficMonitorFrames", 5000},
        {SettingKey::FastLogTransfer, "tool/fastLogTransfer", false},
    };
    return kAll;
}

const SettingInfo& settingInfo(SettingKey key) {
    for (const auto& s : allSettings()) {
        if (s.key == key) return s;
    }
    // A key without a row gets the first row, TcpHost's, and no error, so a new SettingKey needs
    // its row in allSettings() before it is used.
    return allSettings().front();
}

std::optional<HostPort> parseHostPort(const QString& text, quint16 defaultPort) {
    // The host must begin and end with a letter or digit and may hold dots and hyphens between. A
    // colon only introduces the port, so IPv6 addresses do not match. At most five digits are
    // taken, which keeps toInt() from overflowing.
    static const QRegularExpression kForm(
        QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?)(?::([0-9]{1,5}))?$"));
    const auto m = kForm.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    HostPort hp{m.captured(1), defaultPort};
    if (m.lastCapturedIndex() >= 2 && !m.captured(2).isEmpty()) {
        const int port = m.captured(2).toInt();
        if (port < 1 || port > 65535) return std::nullopt;
        hp.port = static_cast<quint16>(port);
    }
    return hp;
}

// The steps depend on their order: the file is made private before it is repaired, and repaired
// before store_ opens it. Nothing here stops the program; trouble ends up in problems_, readable_
// and writable_.
Settings::Settings(Program program, const QString& programName, const QString& file)
    : program_(program) {
    auto open = [&] {
        return file.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                            kOrganisation, programName)
                              : std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    // The first store only tells where the file is; it is read once it is clean.
    const QString path = open()->fileName();
    makePrivate(path);
    problems_ = repairLines(path);
    store_ = open();
    bool added = false;
    for (const auto& s : allSettings()) {
        // Only absent keys are filled in, so a value the user typed stays in the file even when it
        // is invalid.
        if (usedBy(s.key, program_) && !store_->contains(s.path)) {
            store_->setValue(s.path, s.defaultValue);
            added = true;
        }
    }
    // Writes the new defaults now, so that a failed write shows in the status read next. A file
    // that already had every key is not written.
    if (added) store_->sync();
    status_ = store_->status();
    const QFileInfo info(path);
    readable_ = info.isFile() && info.isReadable();
    writable_ = readable_ && info.isWritable() && status_ != QSettings::AccessError;
    if (status_ == QSettings::FormatError)
        problems_ << QStringLiteral("some lines could not be read; they were left out");
    // This pass only reports. An invalid value is not replaced in the file; the readers validate
    // again on each call and fall back to the default.
    for (const auto& s : allSettings()) {
        if (!usedBy(s.key, program_) || !store_->contains(s.path)) continue;
        const QVariant raw = store_->value(s.path);
        if (validated(s.key, raw)) continue;
        const QString def = s.defaultValue.toString();
        // arg() with three strings fills all places in one pass, so a "%3" inside a damaged value
        // is printed as it stands.
        problems_ << QStringLiteral("%1: '%2' is not a valid value; %3 is used")
                         .arg(s.path, shown(raw.toString().toUtf8()),
                              def.isEmpty() ? QStringLiteral("the default") : "'" + def + "'");
    }
}

// Returns the value in its final type, bool, int or text, or nothing when it must not be used.
// Callers take the returned value rather than `raw`, because it may differ: "0x1F6" for a port
// comes back as the int 502.
std::optional<QVariant> Settings::validated(SettingKey key, const QVariant& raw) const {
    // An invalid QVariant is what QSettings returns for a key the file does not hold.
    if (!raw.isValid()) return std::nullopt;
    if (isFlagKey(key)) {
        const auto f = toFlag(raw);
        if (!f) return std::nullopt;
        return QVariant(*f);
    }
    if (isNumberKey(key)) {
        const auto n = toNumber(raw);
        if (!n) return std::nullopt;
        if (isPortKey(key) && (*n < 1 || *n > 65535)) return std::nullopt;
        if (key == SettingKey::TestStartCode && (*n < 0 || *n > 0xFFFF)) return std::nullopt;
        // From one millisecond to one hour; zero is refused, so a time-out cannot be switched off
        // this way.
        if ((key == SettingKey::WriteAckTimeoutMs || key == SettingKey::StaleTimeoutMs) &&
            (*n < 1 || *n > 3600000)) {
            return std::nullopt;
        }
        if (key == SettingKey::TrafficMonitorFrames && (*n < 10 || *n > 1000000)) return std::nullopt;
        // The ranges above keep every number key well inside int, so the cast loses nothing.
        return QVariant(static_cast<int>(*n));
    }
    if (key == SettingKey::TcpHost || key == SettingKey::UdpHost) {
        // Only whether the text parses matters here; the port 1 merely fills the argument.
        if (!parseHostPort(raw.toString(), 1)) return std::nullopt;
    }
    if (key == SettingKey::SerialPort) {
        // A device path or name, nothing that could be read as an option or a pattern.
        static const QRegularExpression kDevice(QStringLiteral("^[A-Za-z0-9_./+-]*$"));
        const QString t = raw.toString().trimmed();
        // Empty text passes and means no device was chosen. "/dev/ttyUSB0" passes, while
        // "/dev/tty*" and "-x" are refused.
        if (!kDevice.match(t).hasMatch() || t.startsWith('-')) return std::nullopt;
        return QVariant(t);
    }
    // Hosts that parsed and the keys without a check of their own pass through as text.
    return QVariant(raw.toString());
}

// An override is returned as it was set, without another check, so whoever calls setOverride()
// must pass a value that is already valid.
QString Settings::text(SettingKey key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second.toString();
    if (auto v = validated(key, store_->value(settingInfo(key).path))) return v->toString();
    return settingInfo(key).defaultValue.toString();
}

// Meant for the keys in isNumberKey(); text that is no number would convert to 0.
int Settings::number(SettingKey key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second.toInt();
    if (auto v = validated(key, store_->value(settingInfo(key).path))) return v->toInt();
    return settingInfo(key).defaultValue.toInt();
}

bool Settings::flag(SettingKey key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second.toBool();
    // toFlag() has to decide before toBool() does: QVariant takes any text except "", "0" and
    // "false" as true, so "off" in the file would otherwise switch the option on.
    if (auto v = validated(key, store_->value(settingInfo(key).path))) return v->toBool();
    return settingInfo(key).defaultValue.toBool();
}

QString Settings::exportFolder() const {
    QString folder = text(SettingKey::ExportFolder);
    if (folder.isEmpty()) folder = defaultExportFolder();
    // Done on every call, so a folder deleted while the program runs is made again. The result is
    // not checked, and a caller finds out when it opens its file there.
    QDir().mkpath(folder);
    return folder;
}

QString Settings::tcpHostText() const {
    const quint16 p = port(SettingKey::TcpPort);
    const QString host = text(SettingKey::TcpHost);
    return p == 502 ? host : QStringLiteral("%1:%2").arg(host).arg(p);
}

void Settings::setOverride(SettingKey key, const QVariant& value) { overrides_[key] = value; }

// Writes at once instead of waiting for Qt's own sync, so the result tells whether the value
// reached the disk. The value is not validated here, and an override of the same key still wins
// when it is read back.
bool Settings::store(SettingKey key, const QVariant& value) {
    store_->setValue(settingInfo(key).path, value);
    store_->sync();
    return store_->status() == QSettings::NoError;
}

void Settings::addOptions(QCommandLineParser& parser, Program program) {
    for (const auto& o : kOptions) {
        // Options of the other program are not registered, so the parser treats them as unknown.
        if (program == Program::MainTool ? !o.mainTool : !o.udpTool) continue;
        const SettingInfo& info = settingInfo(o.key);
        QString help = QString::fromUtf8(o.help);
        const QString def = info.defaultValue.toString();
        help += def.isEmpty() ? QString() : QStringLiteral(" Default: %1.").arg(def);
        // The table's default for this key is empty because the real one is worked out at run
        // time, so the help text spells it out.
        if (o.key == SettingKey::ExportFolder) {
            help += " Default: the program's folder when writable, else ~/Documents/MVR-2700.";
        }
        parser.addOption(
            QCommandLineOption(QString::fromUtf8(o.name), help, QString::fromUtf8(o.valueName)));
    }
}

// Goes through the options in table order, not in the order they were typed, and stops at the
// first bad one. Overrides set before that stay in place, so a caller should not carry on after
// false.
bool Settings::applyOptions(const QCommandLineParser& parser, QString* error) {
    for (const auto& o : kOptions) {
        const QString name = QString::fromUtf8(o.name);
        // Options that were not given leave the file's value in force.
        if (!parser.optionNames().contains(name)) continue;
        if (isFlagKey(o.key)) {  // a switch: given means on
            setOverride(o.key, true);
            continue;
        }
        const QString value = parser.value(name);
        if (o.key == SettingKey::TcpHost || o.key == SettingKey::UdpHost) {
            const SettingKey portKey =
                o.key == SettingKey::TcpHost ? SettingKey::TcpPort : SettingKey::UdpPort;
            const auto hp = parseHostPort(value, port(portKey));
            if (!hp) {
                if (error)
                    *error =
                        QStringLiteral("--%1: not an address or address:port: %2").arg(name, value);
                return false;
            }
            setOverride(o.key, hp->host);
            setOverride(portKey, hp->port);
            continue;
        }
        // The same check as for the file, so hexadecimal numbers and the ranges hold here too; but
        // a bad value is an error, not a fall back to the default.
        const auto v = validated(o.key, value);
        if (!v) {
            if (error) *error = QStringLiteral("--%1: invalid value: %2").arg(name, value);
            return false;
        }
        setOverride(o.key, *v);
    }
    return true;
}

}  // namespace mvr::platform
