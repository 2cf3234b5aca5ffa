// The exporter's probes on one event loop against the simulator in-process:
// shared reads, the controller left free between probes, failures within the
// budget, UDP, and the HTTP side on civetweb.
#include "platform/fleet/probe_host.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/fleet/probe_target.h"
#include "platform/fleet/exporter_metrics.h"
#include "platform/fleet/exporter_settings.h"
#include "platform/fleet/http_frontend.h"
#include "sim/transport/sim_server.h"
#include "tests/support_qt/sim_process.h"

using namespace mvr::fleet;

namespace {

// Bounds against a hang only; the reads themselves take milliseconds.
constexpr int kBoundMs = 20000;

// Runs a simulator for as long as the object lives. The ports are settled when the server starts,
// so tcp() and udp() ask the server for them at the time of the call; a target taken earlier keeps
// naming its port after the Sim is gone.
struct Sim {
    mvr::sim::SimServer server;
    explicit Sim(mvr::sim::ServerOptions o = options()) : server(std::move(o)) {
        QString error;
        started = server.start(&error);
        EXPECT_TRUE(started) << error.toStdString();
    }
    static mvr::sim::ServerOptions options() {
        mvr::sim::ServerOptions o;
        // Port 0 lets the system pick a free port, so several simulators, or tests run in
        // parallel, do not collide.
        o.tcpPort = 0;
        o.udp = true;
        o.udpPort = 0;
        o.model.livePlant = false;
        return o;
    }
    ProbeTarget tcp() const {
        return *ParseProbeTarget("tcp://127.0.0.1:" + std::to_string(server.tcpPort())).target;
    }
    ProbeTarget udp() const {
        return *ParseProbeTarget("udp://127.0.0.1:" + std::to_string(server.udpPort())).target;
    }
    bool connected() {
        return server.withModel([](auto& m) { return m.reg(0x102A); }) != 0;
    }
    bool started = false;
};

// Turns the callback into a plain return by running the event loop until the result arrives. The
// callback writes to a local variable, so it has to run before this function returns. budgetMs
// limits the probe, while kBoundMs only ends the wait, in which case the pointer returned is null.
ProbeResultPtr probeOnce(ProbeHost& host, const ProbeTarget& target, int budgetMs = 5000) {
    ProbeResultPtr result;
    host.probe(target, budgetMs, [&](ProbeResultPtr r) { result = std::move(r); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result != nullptr; }, kBoundMs));
    return result;
}

ProbeSettings settings(bool keepOpen = false) {
    ProbeSettings s;
    s.timings = {200, 1};
    s.keepOpen = keepOpen;
    // ExporterSettings defaults to local port 1000, and ports below 1024 usually need extra rights
    // on Linux; a free port lets the tests run as an ordinary user.
    s.udpLocalPort = mvr::test::freeUdpPort();
    return s;
}

}  // namespace

TEST(ProbeHost, ConcurrentProbesOfOneTargetShareOneRead) {
    Sim sim;
    ExporterMetrics metrics;
    ProbeHost host(settings(), metrics);
    const auto before = sim.server.withModel([](auto& m) { return m.requestCount(); });
    ProbeResultPtr first, second;
    host.probe(sim.tcp(), 5000, [&](ProbeResultPtr r) { first = r; });
    // The event loop does not run between the two calls, so the first read is still open when this
    // probe arrives and joins it.
    host.probe(sim.tcp(), 5000, [&](ProbeResultPtr r) { second = r; });
    EXPECT_EQ(host.readsInFlight(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, kBoundMs));
    // Compares the pointers: both callers get the same result object, not two equal ones.
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->up) << first->error;
    // One status read: system information, five dry contacts, identity, two blocks, rectifiers.
    EXPECT_EQ(sim.server.withModel([](auto& m) { return m.requestCount(); }) - before, 10u);
    EXPECT_NE(first->text.find("mvr2700_up 1"), std::string::npos);
    EXPECT_NE(metrics.text().find("mvr2700_exporter_shared_probes_total 1"), std::string::npos);
}

TEST(ProbeHost, LaterProbesReuseTheRecordsOfAFullReadUntilTheyAreStale) {
    Sim sim;
    ExporterMetrics metrics;
    auto countRequests = [&](ProbeHost& host, std::string* text) {
        const auto before = sim.server.withModel([](auto& m) { return m.requestCount(); });
        const ProbeResultPtr r = probeOnce(host, sim.tcp());
        EXPECT_TRUE(r->up) << r->error;
        *text = r->text;
        return sim.server.withModel([](auto& m) { return m.requestCount(); }) - before;
    };
    std::string full, brief;
    ProbeHost host(settings(), metrics);
    EXPECT_EQ(countRequests(host, &full), 10u);
    // Network block, status block, rectifiers; the names and identity as before.
    EXPECT_EQ(countRequests(host, &brief), 3u);
    // These values were not asked for in the second read, so their presence shows that the kept
    // records are merged into the new page.
    for (const char* kept : {"mvr2700_controller_info{firmware=\"2.4\"", "name=\"AC FAIL\"",
                             "mac=\"00:1A:2B:3C:4D:5E\""})
        EXPECT_NE(brief.find(kept), std::string::npos) << kept;

    auto always = settings();
    // With a refresh time of 0 the kept records are stale at once, so both probes below are full
    // reads of 10 requests.
    always.recordsRefreshMs = 0;
    ProbeHost everyTime(always, metrics);
    EXPECT_EQ(countRequests(everyTime, &full), 10u);
    EXPECT_EQ(countRequests(everyTime, &full), 10u);
}

TEST(ProbeHost, TheControllerIsFreeAfterEachProbeUnlessKeptOpen) {
    Sim sim;
    ExporterMetrics metrics;
    {
        ProbeHost host(settings(), metrics);
        ASSERT_TRUE(probeOnce(host, sim.tcp())->up);
        // The host is still alive here, so the connection was released by the end of the probe and
        // not by the destructor. The wait is needed because the simulator learns of the close a
        // little later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sim.connected(); }, kBoundMs));
        EXPECT_EQ(host.openLinks(), 0);
    }
    ProbeHost keeping(settings(true), metrics);
    ASSERT_TRUE(probeOnce(keeping, sim.tcp())->up);
    // Register 0x102B is sampled once the first connection is up; a reconnect by the second probe
    // would show as a different value.
    const int resets = sim.server.withModel([](auto& m) { return m.reg(0x102B); });
    ASSERT_TRUE(probeOnce(keeping, sim.tcp())->up);
    QTest::qWait(50);
    EXPECT_TRUE(sim.connected());
    EXPECT_EQ(keeping.openLinks(), 1);
    EXPECT_EQ(sim.server.withModel([](auto& m) { return m.reg(0x102B); }),
              resets);  // the same connection both times
}

TEST(ProbeHost, LostRepliesAreAskedForAgainAfterTheRequestTimeOut) {
    auto o = Sim::options();
    o.faults.drop = 0.25;
    Sim lossy(o);
    ExporterMetrics metrics;
    ProbeSettings s = settings();
    s.timings = {100, 5};
    ProbeHost host(s, metrics);
    const auto before = lossy.server.model().requestCount();
    // Round one needs 10 answers and rounds two to four need 3 each, 19 in all without a loss.
    // Every round still has to succeed, so lost replies must be made up by repeats within the 8000
    // ms budget.
    for (int round = 0; round < 4; ++round) {
        const ProbeResultPtr r = probeOnce(host, lossy.tcp(), 8000);
        ASSERT_TRUE(r->up) << r->error;
    }
    // A full read asks ten times, the next ones three: the rest went out again.
    EXPECT_GT(lossy.server.model().requestCount() - before, 10u + 3 * 3u);
}

TEST(ProbeHost, AKeptLinkThatTheControllerClosedIsOpenedAgainByTheNextProbe) {
    auto o = Sim::options();
    auto first = std::make_unique<Sim>(o);
    ExporterMetrics metrics;
    ProbeHost host(settings(true), metrics);
    const ProbeTarget target = first->tcp();
    ASSERT_TRUE(probeOnce(host, target)->up);
    ASSERT_EQ(host.openLinks(), 1);
    // The port is read before the reset and reused, so that the second simulator listens exactly
    // where target still points.
    o.tcpPort = first->server.tcpPort();
    first.reset();  // the controller restarts: its end of the kept connection closes
    // Waiting runs the event loop, in which the host notices the closed connection and drops the
    // link; only then does the new simulator start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.openLinks() == 0; }, kBoundMs));
    Sim second(o);
    const ProbeResultPtr r = probeOnce(host, target);
    EXPECT_TRUE(r->up) << r->error;
    EXPECT_EQ(host.openLinks(), 1);
}

TEST(ProbeHost, AControllerThatClosesMidReplyIsDownAndLeftClosed) {
    auto o = Sim::options();
    o.faults.closeMidReply = 1.0;
    Sim cutting(o);
    ExporterMetrics metrics;
    ProbeHost host(settings(), metrics);
    const ProbeResultPtr r = probeOnce(host, cutting.tcp(), 800);
    EXPECT_FALSE(r->up);
    // Either limit may be reached first, the retries or the 800 ms budget, so both reasons are
    // accepted.
    EXPECT_TRUE(r->failure == ReadFailure::NoReply || r->failure == ReadFailure::Timeout);
    EXPECT_EQ(host.openLinks(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cutting.connected(); }, kBoundMs));
}

TEST(ProbeHost, ASilentOrMissingControllerIsDownWithinTheBudget) {
    auto o = Sim::options();
    // Less than the 10 requests of a full read, so the controller falls silent after the
    // connection is made and the read has begun.
    o.faults.stopAfter = 3;
    Sim silent(o);
    ExporterMetrics metrics;
    ProbeHost host(settings(), metrics);
    const ProbeResultPtr r = probeOnce(host, silent.tcp(), 800);
    EXPECT_FALSE(r->up);
    EXPECT_TRUE(r->failure == ReadFailure::NoReply || r->failure == ReadFailure::Timeout);
    EXPECT_NE(r->text.find("mvr2700_up 0"), std::string::npos);
    // The page of a failed probe leaves the measurements out, so a partial read does not show up
    // as values.
    EXPECT_EQ(r->text.find("mvr2700_ac_input_voltage_volts"), std::string::npos);

    const ProbeResultPtr refused = probeOnce(
        host,
        *ParseProbeTarget("tcp://127.0.0.1:" + std::to_string(mvr::test::freeTcpPort())).target);
    EXPECT_FALSE(refused->up);
    EXPECT_EQ(refused->failure, ReadFailure::Link);
    EXPECT_NE(metrics.text().find("mvr2700_exporter_probe_failures_total{reason=\"link\"} 1"),
              std::string::npos);
}

TEST(ProbeHost, UdpControllerIsReadFromItsStatusReply) {
    Sim sim;
    ExporterMetrics metrics;
    ProbeHost host(settings(), metrics);
    const ProbeResultPtr r = probeOnce(host, sim.udp());
    ASSERT_TRUE(r->up) << r->error;
    // The closing newline pins the whole value: 230 must not match a line that goes on as 2300 or
    // 230.5.
    const std::string ac =
        "mvr2700_ac_input_voltage_volts " +
        std::to_string(sim.server.withModel([](auto& m) { return m.reg(0x07); })) + "\n";
    EXPECT_NE(r->text.find(ac), std::string::npos) << r->text;
    EXPECT_NE(r->text.find("mvr2700_relay_active{relay=\"ac_fail\"}"), std::string::npos);
}

TEST(ProbeHost, SerialControllerIsReadOverItsPort) {
    auto o = Sim::options();
    o.tcp = false;
    o.udp = false;
    o.serial = true;
    Sim sim(o);
    ASSERT_FALSE(sim.server.serialPath().isEmpty());
    ExporterMetrics metrics;
    ProbeHost host(settings(), metrics);
    const auto target = ParseProbeTarget("serial://" + sim.server.serialPath().toStdString());
    ASSERT_TRUE(target.target) << target.error;
    const ProbeResultPtr r = probeOnce(host, *target.target);
    ASSERT_TRUE(r->up) << r->error;
    // The register holds tenths of a volt. The division is an integer one: 530 gives 53, which
    // equals the page's text as long as the register is a multiple of 10.
    const std::string dc =
        "mvr2700_dc_output_voltage_volts " +
        std::to_string(sim.server.withModel([](auto& m) { return m.reg(0x0A); }) / 10) + "\n";
    EXPECT_NE(r->text.find(dc), std::string::npos) << r->text;
}

TEST(HttpFrontend, BudgetFollowsThePrometheusScrapeTimeout) {
    HttpSettings s;
    s.defaultTimeoutMs = 10000;
    s.timeoutOffsetMs = 500;
    s.maxTimeoutMs = 60000;
    // The budget is the scrape timeout less the 500 ms offset: 5 s gives 4500 and 1.5 s gives
    // 1000. At 0.2 s the offset exceeds the 200 ms, and the budget is 100 rather than negative. A
    // missing, empty, unparsable, negative or NaN header falls back to 10000 - 500 = 9500, and a
    // huge one stops at the 60000 maximum.
    struct Case {
        const char* header;
        int budget;
    } cases[] = {{nullptr, 9500}, {"", 9500},   {"5", 4500},    {"1.5", 1000}, {"0.2", 100},
                 {"abc", 9500},   {"-3", 9500}, {"1e9", 60000}, {"nan", 9500}};
    for (const auto& c : cases)
        EXPECT_EQ(HttpFrontend::BudgetMs(c.header, s), c.budget) << (c.header ? c.header : "null");
}

TEST(HttpFrontend, ProbeAndMetricsOverHttp) {
    Sim sim;
    ExporterMetrics metrics;
    ProbeHost host(settings(), metrics);
    HttpSettings hs;
    hs.listen = "127.0.0.1:" + std::to_string(mvr::test::freeTcpPort());
    HttpFrontend http(hs, host, metrics);
    std::string error;
    ASSERT_TRUE(http.start(&error)) << error;
    QNetworkAccessManager nam;
    // Requests are asynchronous, and the wait runs the event loop that the probe host also needs;
    // a blocking call here would keep the probe from being answered.
    auto get = [&](const QString& path, QByteArray* body) {
        QNetworkRequest request(QUrl("http://" + QString::fromStdString(hs.listen) + path));
        request.setRawHeader("X-Prometheus-Scrape-Timeout-Seconds", "5");
        QNetworkReply* reply = nam.get(request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, kBoundMs));
        *body = reply->readAll();
        // Without an HTTP answer the attribute is empty and converts to 0, which matches none of
        // the expected codes.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (path.startsWith("/probe?target=tcp") && status == 200) {
            EXPECT_TRUE(reply->header(QNetworkRequest::ContentTypeHeader)
                            .toString()
                            .startsWith("text/plain"));
        }
        // Every answer is dated, in the one form HTTP allows for sending.
        static const QRegularExpression kDate(
            "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d{2} "
            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d{2}:\\d{2}:\\d{2} GMT$");
        EXPECT_TRUE(kDate.match(QString::fromLatin1(reply->rawHeader("Date"))).hasMatch())
            << reply->rawHeader("Date").toStdString();
        reply->deleteLater();
        return status;
    };
    QByteArray body;
    // No target at all, and then a target whose scheme is not supported; these two are the bad
    // requests counted at the end.
    EXPECT_EQ(get("/probe", &body), 400);
    EXPECT_EQ(get("/probe?target=ftp%3A%2F%2Fx", &body), 400);
    EXPECT_EQ(get("/probe?target=tcp%3A%2F%2F127.0.0.1%3A" + QString::number(sim.server.tcpPort()),
                  &body),
              200);
    EXPECT_TRUE(body.contains("mvr2700_up 1\n")) << body.toStdString();
    EXPECT_TRUE(body.contains("# TYPE mvr2700_charge_mode gauge"));
    EXPECT_EQ(get("/metrics", &body), 200);
    EXPECT_TRUE(body.contains("mvr2700_exporter_probes_total{result=\"success\"} 1\n"))
        << body.toStdString();
    EXPECT_TRUE(body.contains("mvr2700_exporter_bad_requests_total 2\n")) << body.toStdString();
    http.stop();
}

TEST(ExporterSettings, FileIsCreatedForItsOwnerWithDefaultsAndOptionsOverride) {
    QTemporaryDir dir;
    const QString path = dir.filePath("exporter.ini");
    {
        ExporterSettings s(path);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.http().listen, "127.0.0.1:9727");
        EXPECT_FALSE(s.probe().keepOpen);
        EXPECT_EQ(s.probe().udpLocalPort, 1000);
    }
    // Any read or write bit for group or others fails the test; the owner's bits are masked out.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    ExporterSettings s(path);
    QCommandLineParser parser;
    ExporterSettings::addOptions(parser);
    ASSERT_TRUE(
        parser.parse({"x", "--listen", "localhost:19000", "--keep-open", "yes", "--retries", "5"}));
    QString why;
    ASSERT_TRUE(s.applyOptions(parser, &why)) << why.toStdString();
    EXPECT_EQ(s.http().listen, "127.0.0.1:19000");
    EXPECT_TRUE(s.probe().keepOpen);
    EXPECT_EQ(s.probe().timings.retries, 5);
    QCommandLineParser bad;
    ExporterSettings::addOptions(bad);
    // In civetweb's port syntax a comma starts another listener and an s asks for TLS; only a
    // single plain address is accepted here.
    ASSERT_TRUE(bad.parse({"x", "--listen", "0.0.0.0:80,8080s"}));
    EXPECT_FALSE(s.applyOptions(bad, &why));
    EXPECT_TRUE(why.contains("--listen"));
}

TEST(ExporterSettings, ListenAddressForms) {
    // An empty result means refused. A bare port is civetweb's form for all IPv4 interfaces, so *
    // maps to it. Refused are a port above 65535, a missing port, a host name other than
    // localhost, a list of ports, an IPv6 address without brackets, where the port cannot be told
    // apart, and an octet above 255.
    const std::pair<const char*, const char*> cases[] = {{"127.0.0.1:9727", "127.0.0.1:9727"},
                                                         {"localhost:9727", "127.0.0.1:9727"},
                                                         {"*:9727", "9727"},
                                                         {"[::1]:9727", "[::1]:9727"},
                                                         {"0.0.0.0:9727", "0.0.0.0:9727"},
                                                         {"127.0.0.1:70000", ""},
                                                         {"127.0.0.1", ""},
                                                         {"host.example:9727", ""},
                                                         {"1.2.3.4:80,9000", ""},
                                                         {"::1:9727", ""},
                                                         {"300.1.1.1:80", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ListenAddress(in).toStdString(), out) << in;
}
