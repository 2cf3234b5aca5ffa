#pragma once
// mvr2700-exporter's settings: one INI file (organisation "MVR-2700", readable
// by its owner only), created with the defaults on first run; every key can be
// overridden for one run on the command line and is never written back then.
#include <QSettings>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>

#include "platform/fleet/http_frontend.h"
#include "platform/fleet/probe_host.h"

class QCommandLineParser;

namespace mvr::fleet {

inline constexpr const char* kExporterProgram = "mvr2700-exporter";

class ExporterSettings {
public:
    // file empty: ~/.config/MVR-2700/mvr2700-exporter.ini.
    explicit ExporterSettings(const QString& file = {});
    bool ok() const { return ok_; }
    QString fileName() const { return store_->fileName(); }

    static void addOptions(QCommandLineParser& parser);
    // Applies the options given; on a bad value false with the reason.
    bool applyOptions(const QCommandLineParser& parser, QString* error);

    HttpSettings http() const;
    ProbeSettings probe() const;

private:
    QVariant value(const char* key) const;

    std::unique_ptr<QSettings> store_;
    std::map<QString, QVariant> overrides_;
    bool ok_ = true;
};

// "ADDRESS:PORT" with a dotted quad, "localhost", "*" or "[IPv6]", port 0-65535:
// the form civetweb listens on.  Empty when it is not one.
QString ListenAddress(const QString& text);

}  // namespace mvr::fleet
