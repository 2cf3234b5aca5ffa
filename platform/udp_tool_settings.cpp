/*
 * Ties the UDP tool's own settings to the shared settings file and the command line. The
 * constructor seeds the retry interval in the file. applyOptions then lays command-line values
 * over the stored ones through setOverride, and keeps the retry interval in retryOverrideMs_. The
 * getters read the result, so applyOptions has to run before values such as the port or the
 * interval are used.
 */
#include "platform/udp_tool_settings.h"

#include <QCommandLineParser>

namespace mvr::platform {

namespace {
constexpr const char* kRetryKey = "udp/updateRetryMs";
}

UdpToolSettings::UdpToolSettings(Settings& settings) : settings_(settings) {
    if (!settings_.file().contains(kRetryKey)) {
        settings_.file().setValue(kRetryKey, kDefaultUpdateRetryMs);
        settings_.file().sync();
    }
}

AccountInfo udpAdminAccount() {
    return AccountInfo{QStringLiteral("admin"), QStringLiteral("admin"),
                       QString::fromLatin1(kDefaultAdminPassword), app::UserLevel::Admin};
}

void UdpToolSettings::addOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(
        "controller", "Controller address and port (as --udp-host).", "HOST[:PORT]"));
    parser.addOption(
        QCommandLineOption("local-port", "Local UDP port (as --udp-local-port).", "PORT"));
    parser.addOption(QCommandLineOption(
        "update-retry-ms",
        QStringLiteral("Firmware packet retry interval. Default: %1.").arg(kDefaultUpdateRetryMs),
        "MS"));
}

// Options are applied one after another, so when a later one is refused, the overrides of the
// earlier ones stay set. The caller gets false and the reason.
bool UdpToolSettings::applyOptions(const QCommandLineParser& parser, QString* error) {
    if (parser.isSet("controller")) {
        const auto hp = parseHostPort(parser.value("controller"), controllerPort());
        if (!hp) {
            if (error)
                *error =
                    "--controller: not an address or address:port: " + parser.value("controller");
            return false;
        }
        settings_.setOverride(SettingKey::UdpHost, hp->host);
        settings_.setOverride(SettingKey::UdpPort, hp->port);
    }
    if (parser.isSet("local-port")) {
        bool ok = false;
        const int port = parser.value("local-port").toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            if (error) *error = "--local-port: not a port: " + parser.value("local-port");
            return false;
        }
        settings_.setOverride(SettingKey::UdpLocalPort, port);
    }
    if (parser.isSet("update-retry-ms")) {
        bool ok = false;
        const int ms = parser.value("update-retry-ms").toInt(&ok);
        if (!ok || ms < 10 || ms > 60000) {
            if (error)
                *error = "--update-retry-ms: not 10 to 60000: " + parser.value("update-retry-ms");
            return false;
        }
        retryOverrideMs_ = ms;
    }
    return true;
}

// An override above 0 wins; 0 means none was given. A file value that is no number or lies outside
// 10 to 60000 is replaced, not clamped: 5 gives 1000, not 10.
int UdpToolSettings::updateRetryMs() const {
    if (retryOverrideMs_ > 0) return retryOverrideMs_;
    bool ok = false;
    const int ms = settings_.file().value(kRetryKey, kDefaultUpdateRetryMs).toInt(&ok);
    if (!ok || ms < 10 || ms > 60000) return kDefaultUpdateRetryMs;
    return ms;
}

}  // namespace mvr::platform
