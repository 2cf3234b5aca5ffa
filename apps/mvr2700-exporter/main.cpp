// mvr2700-exporter: a Prometheus multi-target exporter for MVR-2700
// controllers.  Prometheus names the controller in each scrape
// (/probe?target=tcp://10.1.2.3:5020); the exporter reads it once with the
// command line's request driver, closes the link again and answers in the
// Prometheus text format.  /metrics carries the exporter's own metrics.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "core/version.h"
#include "platform/fleet/exporter_metrics.h"
#include "platform/fleet/exporter_settings.h"
#include "platform/fleet/http_frontend.h"
#include "platform/fleet/probe_host.h"
#include "platform/stop_signals.h"

namespace {

void logLine(const std::string& text) {
    std::fprintf(stderr, "mvr2700-exporter: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    mvr::platform::StopSignals stopSignals;

    // Qt's own event dispatcher rather than GLib's: every probe is a handful of
    // socket events, and the GLib main loop costs a sizeable share of the CPU
    // per event at fleet scale.  Nothing in this program needs the GLib loop.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("MVR-2700");
    QCoreApplication::setApplicationName(mvr::fleet::kExporterProgram);
    QCoreApplication::setApplicationVersion(QString::fromStdString(mvr::VersionText()));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prometheus exporter for MVR-2700 controllers.\n"
        "Serves GET /probe?target=tcp://HOST:PORT (also udp://HOST:PORT and\n"
        "serial:///dev/...): reads that controller once within the scrape time-out and\n"
        "answers in the Prometheus text format. GET /metrics: the exporter's own metrics.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        {"settings", "Settings file (default ~/.config/MVR-2700/mvr2700-exporter.ini).", "FILE"});
    mvr::fleet::ExporterSettings::addOptions(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        logLine("unexpected argument " + parser.positionalArguments().first().toStdString() +
                " (see --help)");
        return 2;
    }

    mvr::fleet::ExporterSettings settings(parser.value("settings"));
    if (!settings.ok())
        logLine("warning: cannot write the settings file " + settings.fileName().toStdString() +
                "; using defaults");
    QString why;
    if (!settings.applyOptions(parser, &why)) {
        logLine(why.toStdString());
        return 2;
    }

    mvr::fleet::ExporterMetrics metrics;
    mvr::fleet::ProbeHost host(settings.probe(), metrics);
    host.onFailure = [](const std::string& line) { logLine(line); };
    mvr::fleet::HttpFrontend http(settings.http(), host, metrics);
    std::string error;
    if (!http.start(&error)) {
        logLine(error);
        return 1;
    }
    std::printf("listening: %s port %d\n", settings.http().listen.c_str(), http.port());
    std::fflush(stdout);

    const int rc = stopSignals.exec();
    http.stop();
    return rc;
}
