#pragma once
// The program's one INI file (organisation "MVR-2700"), created with its
// defaults on first run, plus per-run overrides from the command line that are
// never written back.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QCommandLineParser;

namespace mvr::platform {

inline constexpr const char* kOrganisation = "MVR-2700";

enum class SettingKey {
    TcpHost,            // controller address for TCP, factory setting
    TcpPort,            // 502
    SerialPort,         // a device path offered first by the port search; empty: none
    UdpHost,            // controller address for UDP
    UdpPort,            // 8192
    UdpLocalPort,       // 1000
    HomePage,           // the maker's home page
    DefaultMac,         // "기본값 " of the IP dialog
    TestStartCode,      // starts a manual battery discharge test
    ExportFolder,       // empty: the program's folder when writable, else ~/Documents/MVR-2700
    WriteAckTimeoutMs,  // a write not acknowledged in time ends its batch
    StaleTimeoutMs,     // no reply for this long: values are shown as stale
    TrafficMonitorFrames,  // frames the traffic monitor keeps (a ring)
    FastLogTransfer,       // log records asked one at a time as each answer arrives; off
};

struct SettingInfo {
    SettingKey key;
    const char* path;  // key in the INI file
    QVariant defaultValue;
};
const std::vector<SettingInfo>& allSettings();
const SettingInfo& settingInfo(SettingKey key);

// Which program's file this is: each writes only the keys it uses.
enum class Program { MainTool, UdpTool };

// "address" or "address:port"; the port defaults to defaultPort.  The address
// is a dotted quad or a host name (letters, digits, '.', '-'); the port 1-65535.
struct HostPort {
    QString host;
    quint16 port = 0;
};
std::optional<HostPort> parseHostPort(const QString& text, quint16 defaultPort);

class Settings {
public:
    // file empty: ~/.config/MVR-2700/<programName>.ini.
    Settings(Program program, const QString& programName, const QString& file = {});
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // False when the file cannot be written (its values, if it could be read, still apply).
    bool ok() const { return writable_; }
    bool readable() const { return readable_; }
    // What was wrong with the file as found, one line each (which line or key,
    // and what was done about it); empty for a sound file.
    const QStringList& problems() const { return problems_; }
    QString fileName() const { return store_->fileName(); }
    // The file itself, for stores of their own (accounts).
    QSettings& file() { return *store_; }
    const QSettings& file() const { return *store_; }

    // The override if any, else the file's value when it is valid, else the default.
    QString text(SettingKey key) const;
    int number(SettingKey key) const;
    bool flag(SettingKey key) const;
    quint16 port(SettingKey key) const { return static_cast<quint16>(number(key)); }
    // The export and text-log folder, resolved and created.
    QString exportFolder() const;
    // "host" or "host:port" when the port is not the default 502.
    QString tcpHostText() const;

    void setOverride(SettingKey key, const QVariant& value);
    // Writes the value to the file.
    bool store(SettingKey key, const QVariant& value);

    // --settings is read before the object exists; these are the rest.
    static void addOptions(QCommandLineParser& parser, Program program);
    // Applies the options given; on a bad value returns false with the reason.
    bool applyOptions(const QCommandLineParser& parser, QString* error);

private:
    std::optional<QVariant> validated(SettingKey key, const QVariant& raw) const;

    Program program_;
    std::unique_ptr<QSettings> store_;
    std::map<SettingKey, QVariant> overrides_;
    QSettings::Status status_ = QSettings::NoError;
    bool readable_ = false;
    bool writable_ = false;
    QStringList problems_;
};

}  // namespace mvr::platform
