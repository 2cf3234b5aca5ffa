#pragma once
// What the UDP tool keeps in its settings file beyond the shared keys: the
// firmware retry interval and its one administrator account.
#include <QString>

#include "platform/accounts.h"
#include "platform/settings.h"

class QCommandLineParser;

namespace mvr::platform {

inline constexpr int kDefaultUpdateRetryMs = 1000;

// The administrator account, the only one of the UDP tool.
AccountInfo udpAdminAccount();

class UdpToolSettings {
public:
    // Writes the retry interval with its default when the file has none.
    explicit UdpToolSettings(Settings& settings);

    // --controller HOST[:PORT], --local-port N (the same keys as --udp-host and
    // --udp-local-port) and --update-retry-ms MS.
    static void addOptions(QCommandLineParser& parser);
    bool applyOptions(const QCommandLineParser& parser, QString* error);

    QString controllerHost() const { return settings_.text(SettingKey::UdpHost); }
    quint16 controllerPort() const { return settings_.port(SettingKey::UdpPort); }
    quint16 localPort() const { return settings_.port(SettingKey::UdpLocalPort); }
    int staleTimeoutMs() const { return settings_.number(SettingKey::StaleTimeoutMs); }
    int trafficMonitorFrames() const { return settings_.number(SettingKey::TrafficMonitorFrames); }
    quint16 testStartCode() const {
        return static_cast<quint16>(settings_.number(SettingKey::TestStartCode));
    }
    QString exportFolder() const { return settings_.exportFolder(); }
    int updateRetryMs() const;
    // For this run only, like the command-line option.
    void setUpdateRetryMs(int ms) { retryOverrideMs_ = ms; }

    Settings& settings() { return settings_; }

private:
    Settings& settings_;
    int retryOverrideMs_ = 0;
};

}  // namespace mvr::platform
