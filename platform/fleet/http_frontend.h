#pragma once
// The exporter's HTTP side on civetweb: GET /probe?target=..., GET /metrics
// and a small index page.  civetweb answers on its own worker threads; each
// probe is handed to the event loop's ProbeHost by a queued call and the
// worker waits for the result, so every controller read stays on one loop.
#include <atomic>
#include <string>

#include "platform/fleet/exporter_metrics.h"
#include "platform/fleet/probe_host.h"

struct mg_context;
struct mg_connection;

namespace mvr::fleet {

struct HttpSettings {
    std::string listen = "127.0.0.1:9727";  // ADDRESS:PORT
    int threads = 64;                       // civetweb workers: probes waiting at once
    int defaultTimeoutMs = 10000;           // when Prometheus sends no scrape time-out
    int timeoutOffsetMs = 500;              // kept back from the scrape time-out for the answer
    int maxTimeoutMs = 120000;
};

class HttpFrontend {
public:
    HttpFrontend(HttpSettings settings, ProbeHost& host, ExporterMetrics& metrics);
    ~HttpFrontend();
    HttpFrontend(const HttpFrontend&) = delete;
    HttpFrontend& operator=(const HttpFrontend&) = delete;

    bool start(std::string* error);
    // On the event loop's thread: answers every waiting probe, then stops civetweb.
    void stop();
    // The port actually listened on (the setting may say 0).
    int port() const { return port_; }

    // The probe budget for a scrape time-out header value (seconds, may be null).
    static int BudgetMs(const char* scrapeTimeoutHeader, const HttpSettings& settings);

private:
    static int onProbe(mg_connection* conn, void* self);
    static int onMetrics(mg_connection* conn, void* self);
    static int onIndex(mg_connection* conn, void* self);
    int probe(mg_connection* conn);

    HttpSettings settings_;
    ProbeHost& host_;
    ExporterMetrics& metrics_;
    mg_context* ctx_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace mvr::fleet
