#include "platform/fleet/http_frontend.h"

#include <civetweb.h>
#include <semaphore.h>

#include <QMetaObject>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/fleet/text_format.h"

namespace mvr::fleet {
namespace {

constexpr int kMinBudgetMs = 100;
// The worker waits a little past the budget: the read's own deadline answers first.
constexpr int kWorkerGraceMs = 2000;

bool isGet(const mg_request_info* ri) {
    return std::strcmp(ri->request_method, "GET") == 0 ||
           std::strcmp(ri->request_method, "HEAD") == 0;
}

// RFC 7231's IMF-fixdate, in English whatever the locale.
std::string HttpDate(std::time_t t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7],
                  tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return text;
}

int sendText(mg_connection* conn, int status, const char* type, const std::string& body) {
    // The head and the body in one write, with the length, so that the
    // connection can carry the next scrape: one segment for Prometheus to
    // wake up to instead of a send per header line.
    // Each worker keeps its buffer, so that a page is not allocated again per answer.
    thread_local std::string response;
    response.assign("HTTP/1.1 ");
    response += std::to_string(status);
    response += ' ';
    response += mg_get_response_code_text(conn, status);
    response += "\r\nContent-Type: ";
    response += type;
    response += "\r\nContent-Length: ";
    response += std::to_string(body.size());
    response += "\r\nDate: ";
    response += HttpDate(std::time(nullptr));
    response += "\r\n\r\n";
    if (std::strcmp(mg_get_request_info(conn)->request_method, "HEAD") != 0) response += body;
    mg_write(conn, response.data(), response.size());
    return status;
}

int sendText(mg_connection* conn, const char* type, const std::string& body) {
    return sendText(conn, 200, type, body);
}

int sendError(mg_connection* conn, int status, const std::string& text) {
    return sendText(conn, status, "text/plain; charset=utf-8", text + "\n");
}

// A probe's result handed from the event loop to the worker that waits for
// it, through a semaphore: the loop wakes the worker with one futex call and
// the worker sleeps with one (a promise and its future took four, a mutex and
// condition variable three).  Shared, since a worker that gave up leaves
// before the loop's answer comes.
class Handoff {
public:
    Handoff() { ::sem_init(&posted_, 0, 0); }
    ~Handoff() { ::sem_destroy(&posted_); }
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;

    // On the loop's thread, once.
    void deliver(ProbeResultPtr result) {
        result_ = std::move(result);
        ::sem_post(&posted_);
    }
    // On the worker's: the result, or null when it did not come within `ms`.
    ProbeResultPtr await(int ms) {
        timespec until{};
        ::clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += ms / 1000;
        until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        while (::sem_clockwait(&posted_, CLOCK_MONOTONIC, &until) != 0)
            if (errno != EINTR) return nullptr;
        return std::move(result_);
    }

private:
    sem_t posted_;
    ProbeResultPtr result_;
};

// The exporter has no accounts: every request is let through here, so that
// civetweb does not look for a password file on disk for each one.
int letThrough(mg_connection*, void*) { return 1; }

const char* kIndexPage =
    "<html><head><title>MVR-2700 exporter</title></head><body>\n"
    "<h1>MVR-2700 exporter</h1>\n"
    "<p><a href=\"/metrics\">/metrics</a>: the exporter's own metrics.</p>\n"
    "<p>/probe?target=tcp://HOST:PORT (or udp://HOST:PORT, serial:///dev/...): "
    "reads one controller.</p>\n"
    "</body></html>\n";

}  // namespace

HttpFrontend::HttpFrontend(HttpSettings settings, ProbeHost& host, ExporterMetrics& metrics)
    : settings_(std::move(settings)), host_(host), metrics_(metrics) {}

HttpFrontend::~HttpFrontend() {
    if (ctx_) mg_stop(ctx_);
}

int HttpFrontend::BudgetMs(const char* header, const HttpSettings& s) {
    double ms = s.defaultTimeoutMs;
    if (header && *header) {
        char* end = nullptr;
        const double seconds = std::strtod(header, &end);
        if (end != header && std::isfinite(seconds) && seconds > 0) ms = seconds * 1000.0;
    }
    ms -= s.timeoutOffsetMs;
    if (ms > s.maxTimeoutMs) ms = s.maxTimeoutMs;
    if (ms < kMinBudgetMs) ms = kMinBudgetMs;
    return static_cast<int>(ms);
}

bool HttpFrontend::start(std::string* error) {
    static const bool initialised = [] {
        mg_init_library(0);
        return true;
    }();
    (void)initialised;
    const std::string threads = std::to_string(settings_.threads);
    const char* options[] = {"listening_ports",
                             settings_.listen.c_str(),
                             "num_threads",
                             threads.c_str(),
                             "enable_keep_alive",
                             "yes",
                             nullptr};
    mg_callbacks callbacks{};
    ctx_ = mg_start(&callbacks, this, options);
    if (!ctx_) {
        if (error) *error = "cannot listen on " + settings_.listen;
        return false;
    }
    mg_server_port ports[4];
    const int n = mg_get_server_ports(ctx_, 4, ports);
    port_ = n > 0 ? ports[0].port : 0;
    mg_set_request_handler(ctx_, "/probe$", &HttpFrontend::onProbe, this);
    mg_set_request_handler(ctx_, "/metrics$", &HttpFrontend::onMetrics, this);
    mg_set_request_handler(ctx_, "/$", &HttpFrontend::onIndex, this);
    mg_set_auth_handler(ctx_, "/", &letThrough, nullptr);
    return true;
}

void HttpFrontend::stop() {
    stopping_ = true;
    host_.abortAll();
    if (ctx_) {
        mg_stop(ctx_);
        ctx_ = nullptr;
    }
}

int HttpFrontend::onIndex(mg_connection* conn, void*) {
    return sendText(conn, "text/html; charset=utf-8", kIndexPage);
}

int HttpFrontend::onMetrics(mg_connection* conn, void* self) {
    auto* me = static_cast<HttpFrontend*>(self);
    if (!isGet(mg_get_request_info(conn))) return sendError(conn, 405, "GET only");
    return sendText(conn, kTextFormatContentType, me->metrics_.text());
}

int HttpFrontend::onProbe(mg_connection* conn, void* self) {
    return static_cast<HttpFrontend*>(self)->probe(conn);
}

int HttpFrontend::probe(mg_connection* conn) {
    const mg_request_info* ri = mg_get_request_info(conn);
    if (!isGet(ri)) return sendError(conn, 405, "GET only");
    const char* query = ri->query_string ? ri->query_string : "";
    char buffer[1024];
    const int n = mg_get_var(query, std::strlen(query), "target", buffer, sizeof buffer);
    TargetParse parsed = ParseProbeTarget(n >= 0 ? std::string_view(buffer, n) : "");
    if (!parsed.target) {
        metrics_.badRequest();
        return sendError(conn, 400, parsed.error);
    }
    if (stopping_) return sendError(conn, 503, "stopping");

    const int budget =
        BudgetMs(mg_get_header(conn, "X-Prometheus-Scrape-Timeout-Seconds"), settings_);
    auto handoff = std::make_shared<Handoff>();
    ProbeHost* host = &host_;
    QMetaObject::invokeMethod(
        host,
        [host, target = std::move(*parsed.target), budget, handoff] {
            host->probe(target, budget,
                        [handoff](ProbeResultPtr r) { handoff->deliver(std::move(r)); });
        },
        Qt::QueuedConnection);
    const ProbeResultPtr result = handoff->await(budget + kWorkerGraceMs);
    if (!result) return sendError(conn, 503, "the probe did not end in time");
    return sendText(conn, kTextFormatContentType, result->text);
}

}  // namespace mvr::fleet
