// mvr2700-exporter as an operator runs it: a fleet of simulated controllers,
// the exporter, and a real Prometheus server started with the shipped
// configuration and alerts pointed at them, all on loopback.  The checks go
// through Prometheus's HTTP API.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <map>
#include <memory>

#include "core/device/alarm_catalogue.h"
#include "sim/model/controller_model.h"
#include "sim/transport/fleet.h"
#include "tests/support_qt/sim_process.h"

using mvr::test::SimProcess;

namespace {

// Runs the exporter between simulated controllers and a real Prometheus server and checks what the
// server ends up holding. Shared::start() brings the parts up in the order of their dependence:
// the fleet and a lone simulator, the exporter, then Prometheus with a configuration adapted from
// the shipped one. This happens once for the suite, and a failure is kept in a string that each
// fixture test asserts to be empty. The tests then query over HTTP, polling with a time limit
// because values arrive with the scrapes. Two further tests check the shipped alert files without
// starting a server.
constexpr int kFleetSize = 5;
// Bounds that only keep a broken build from hanging the suite.
constexpr int kStartBoundMs = 60000;
constexpr int kConvergeBoundMs = 90000;

QString sourcePath(const QString& relative) { return QString(MVR_SOURCE_DIR) + "/" + relative; }

// An unreadable file gives an empty string, so the callers notice it through what is missing from
// the text.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    // The byte count is compared with the UTF-8 length, so a short write is reported as a failure
    // too.
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// Turns the asynchronous request into a blocking call by running a local event loop until the
// reply finishes or the bound passes. Status stays 0 on a time-out and when no HTTP answer came,
// so comparing with 200 covers both.
HttpAnswer httpGet(const QUrl& url, int boundMs = 10000) {
    static QNetworkAccessManager* nam = new QNetworkAccessManager;
    QNetworkRequest request(url);
    QNetworkReply* reply = nam->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is given as the timer's context, so a timer still pending when the reply came first
    // is dropped together with the loop and does not fire into a dead object.
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
    HttpAnswer a;
    if (reply->isFinished()) {
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
    } else {
        reply->abort();
    }
    reply->deleteLater();
    return a;
}

// A program of ours or Prometheus, stopped by the pid this test started.
class Program {
public:
    // Standard output and standard error are merged, so output() can show a program's complaints
    // whichever stream it used. A failed start is not reported here; it shows in running() or in
    // an empty waitForLine().
    Program(const QString& path, const QStringList& args) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(path, args);
        process_.waitForStarted(kStartBoundMs);
    }
    ~Program() { stop(); }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    void stop() {
        // A program that has already ended is left alone, so the destructor may follow an explicit
        // stop(). Otherwise it gets ten seconds to shut down by itself before it is killed.
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();  // SIGTERM to our child's pid
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Waits for a line starting with prefix; returns it (empty on time-out).
    QString waitForLine(const QString& prefix) {
        // Output is collected in output_ and searched from its beginning each round, so a line
        // that came in with an earlier read is still found. The loop also ends when the program
        // exits, which saves waiting out the bound. The last piece may be a line still being
        // written, so rely on the prefix rather than on the rest of the text.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStartBoundMs && running()) {
            process_.waitForReadyRead(100);
            output_ += QString::fromUtf8(process_.readAll());
            for (const QString& line : output_.split('\n'))
                if (line.startsWith(prefix)) return line;
        }
        return {};
    }
    QString output() {
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }

private:
    QProcess process_;
    QString output_;
};

// One series of a query result: its labels, with the metric name under "__name__", and its value.
struct Sample {
    std::map<QString, QString> labels;
    double value = 0;
};

// The processes are costly to start, so the tests share one set through s_. A change one test
// makes to them is seen by the tests that run after it.
class ExporterFleet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_ = new Shared;
        s_->start();
    }
    static void TearDownTestSuite() {
        delete s_;
        s_ = nullptr;
    }

    // Members are destroyed in reverse order of declaration: Prometheus stops first, then the
    // exporter, then the simulators, and the temporary directory goes last. Moving dir further
    // down would remove the files while Prometheus is still using them.
    struct Shared {
        QTemporaryDir dir;
        std::unique_ptr<SimProcess> fleet;
        std::unique_ptr<SimProcess> lone;  // the controller that gets stopped
        std::unique_ptr<Program> exporter;
        std::unique_ptr<Program> prometheus;
        std::vector<mvr::sim::FleetMember> plan;
        std::vector<quint16> fleetPorts;
        quint16 exporterPort = 0;
        quint16 prometheusPort = 0;
        QString error;

        QString lone_target() const {
            return "tcp://127.0.0.1:" + QString::number(lone->tcpPort());
        }
        QString target(int k) const { return "tcp://127.0.0.1:" + QString::number(fleetPorts[k]); }

        // Leaves error empty exactly when Prometheus has reported itself ready. The form "return
        // void(error = ...)" stores the reason and leaves the function in one statement.
        void start() {
            fleet = std::make_unique<SimProcess>(SimProcess::Options{
                .extraArgs = {"--fleet", QString::number(kFleetSize), "--static"}});
            if (!fleet->ok()) return void(error = "fleet: " + fleet->error());
            // The second capture is the TCP port. Ports are kept in the order in which the lines
            // were printed, and the tests pair fleetPorts[k] with plan[k], so both have to count
            // the controllers alike.
            static const QRegularExpression kLine("^fleet (\\d+): tcp [0-9.]+:(\\d+)");
            for (const QString& line : fleet->lines()) {
                const auto m = kLine.match(line);
                if (m.hasMatch())
                    fleetPorts.push_back(static_cast<quint16>(m.captured(2).toUInt()));
            }
            if (fleetPorts.size() != kFleetSize) return void(error = "fleet ports not printed");
            // The plan is worked out a second time in this process, with the options that stand
            // for "--static", so that the tests know the expected values without asking the
            // simulator.
            mvr::sim::ServerOptions base;
            base.model.livePlant = false;
            base.model.logsGrow = false;
            plan = mvr::sim::PlanFleet(base, kFleetSize);

            // A separate process, so that stopping it leaves the fleet running.
            lone = std::make_unique<SimProcess>(SimProcess::Options{.extraArgs = {"--static"}});
            if (!lone->ok()) return void(error = "lone: " + lone->error());

            exporterPort = mvr::test::freeTcpPort();
            exporter = std::make_unique<Program>(
                QString(MVR_BINARY_DIR) + "/bin/mvr2700-exporter",
                QStringList{"--settings", dir.filePath("exporter.ini"), "--listen",
                            "127.0.0.1:" + QString::number(exporterPort), "--udp-local-port",
                            QString::number(mvr::test::freeUdpPort())});
            // Prometheus is started only after this line, so its first scrape finds the exporter
            // listening.
            if (exporter->waitForLine("listening:").isEmpty())
                return void(error = "exporter: " + exporter->output());

            // The shipped configuration with the test's exporter, a short interval
            // and short alert delays; the controllers go in a targets file.
            QString config = readText(sourcePath("deploy/prometheus/prometheus.yml"));
            config.replace("127.0.0.1:9727", "127.0.0.1:" + QString::number(exporterPort));
            // The capture keeps the key and replaces just the value: "scrape_interval: 15s" would
            // become "scrape_interval: 1s".
            config.replace(QRegularExpression("(scrape_interval|evaluation_interval): \\S+"),
                           "\\1: 1s");
            // Prometheus refuses a scrape time-out longer than the scrape interval, so it has to
            // come down to one second as well.
            config.replace(QRegularExpression("scrape_timeout: \\S+"), "scrape_timeout: 1s");
            QString alerts = readText(sourcePath("deploy/prometheus/alerts.yml"));
            alerts.replace(QRegularExpression("for: \\S+"), "for: 2s");
            // Writes a YAML list with the five fleet controllers and the lone one, six targets in
            // all. That is the kFleetSize + 1 the tests wait for.
            QString targets = "- targets:\n";
            for (int k = 0; k < kFleetSize; ++k) targets += "    - " + target(k) + "\n";
            targets += "    - " + lone_target() + "\n";
            QDir(dir.path()).mkpath("targets");
            if (!writeText(dir.filePath("prometheus.yml"), config) ||
                !writeText(dir.filePath("alerts.yml"), alerts) ||
                !writeText(dir.filePath("targets/test.yml"), targets))
                return void(error = "cannot write the configuration");

            const QString promtool = QStandardPaths::findExecutable("promtool");
            QProcess check;
            // Checking the adapted files first gives promtool's own message for a bad replacement,
            // instead of a server that does not become ready.
            check.start(promtool, {"check", "config", dir.filePath("prometheus.yml")});
            check.waitForFinished(kStartBoundMs);
            if (check.exitCode() != 0)
                return void(error = "promtool: " + QString::fromUtf8(check.readAll()));

            prometheusPort = mvr::test::freeTcpPort();
            prometheus = std::make_unique<Program>(
                QStandardPaths::findExecutable("prometheus"),
                QStringList{"--config.file=" + dir.filePath("prometheus.yml"),
                            "--storage.tsdb.path=" + dir.filePath("tsdb"),
                            "--web.listen-address=127.0.0.1:" + QString::number(prometheusPort)});
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < kStartBoundMs && prometheus->running()) {
                // This return is the successful way out. Falling out of the loop means that the
                // time ran out or the server exited, and the tail of its output goes into the
                // error.
                if (httpGet(api("/-/ready")).status == 200) return;
                QThread::msleep(200);
            }
            error = "prometheus not ready: " + prometheus->output().right(2000);
        }

        QUrl api(const QString& path, const QString& query = {}) const {
            QUrl url("http://127.0.0.1:" + QString::number(prometheusPort) + path);
            if (!query.isEmpty()) {
                QUrlQuery q;
                q.addQueryItem("query", query);
                url.setQuery(q);
            }
            return url;
        }

        // An instant query; nullopt when Prometheus refused it.
        std::optional<std::vector<Sample>> query(const QString& promql) const {
            // A refused query gives nullopt, while an accepted one without a match gives an empty
            // vector. The dashboard test depends on that difference.
            const HttpAnswer a = httpGet(api("/api/v1/query", promql));
            const QJsonObject root = QJsonDocument::fromJson(a.body).object();
            if (a.status != 200 || root["status"].toString() != "success") return std::nullopt;
            std::vector<Sample> out;
            for (const QJsonValue& r : root["data"].toObject()["result"].toArray()) {
                Sample s;
                const QJsonObject metric = r.toObject()["metric"].toObject();
                for (auto it = metric.begin(); it != metric.end(); ++it)
                    s.labels[it.key()] = it.value().toString();
                // Prometheus sends a value as a pair of time and string, such as [1000, "53.5"],
                // so the second element is read as text and then converted.
                s.value = r.toObject()["value"].toArray().at(1).toString().toDouble();
                out.push_back(std::move(s));
            }
            return out;
        }

        // Polls until the query gives at least `count` series (bounded).
        bool waitForSeries(const QString& promql, std::size_t count) const {
            // A refused or failed query counts as not there yet and is tried again every 250 ms,
            // so a wrong expression shows up as a time-out after 90 seconds.
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < kConvergeBoundMs) {
                const auto r = query(promql);
                if (r && r->size() >= count) return true;
                QThread::msleep(250);
            }
            return false;
        }
    };
    static Shared* s_;
};

ExporterFleet::Shared* ExporterFleet::s_ = nullptr;

// The value Prometheus holds for one series of one controller.
std::optional<double> valueOf(const std::vector<Sample>& all, const QString& name,
                              const QString& instance, std::map<QString, QString> labels = {}) {
    // The labels are taken by value so that the name and the instance can be added to the wanted
    // set. A series matches when it carries all of these; further labels on it are ignored, and
    // the first match is returned. With no match the result is nullopt, which differs from 0, so a
    // missing series fails a comparison with an inactive alarm.
    labels["__name__"] = name;
    labels["instance"] = instance;
    for (const Sample& s : all) {
        bool match = true;
        for (const auto& [k, v] : labels) {
            auto it = s.labels.find(k);
            if (it == s.labels.end() || it->second != v) match = false;
        }
        if (match) return s.value;
    }
    return std::nullopt;
}

TEST_F(ExporterFleet, EachControllersValuesReachPrometheusAsTheSimulatorHoldsThem) {
    ASSERT_TRUE(s_->error.isEmpty()) << s_->error.toStdString();
    ASSERT_TRUE(s_->waitForSeries("mvr2700_up == 1", kFleetSize + 1));
    // Every series of the job, at one instant.
    ASSERT_TRUE(s_->waitForSeries("mvr2700_rectifier_current_amperes", 2 * kFleetSize));
    // A single query fetches the values for the whole comparison. The two waits before it make
    // sure that the controllers are up and that rectifier series, two per controller, have
    // arrived.
    const auto all = s_->query("{job=\"mvr2700\"}");
    ASSERT_TRUE(all);

    bool sawAlarm = false;
    for (int k = 0; k < kFleetSize; ++k) {
        SCOPED_TRACE("controller " + std::to_string(k) + " (" + s_->plan[k].description + ")");
        // Rebuilds controller k from its plan entry. The constructor alone is not enough:
        // PrepareFleetModel() then applies the rest of the plan to the model.
        mvr::sim::ControllerModel model(s_->plan[k].server.model);
        mvr::sim::PrepareFleetModel(model, s_->plan[k]);
        const QString inst = s_->target(k);
        EXPECT_EQ(valueOf(*all, "mvr2700_ac_input_voltage_volts", inst), model.reg(0x07));
        EXPECT_EQ(valueOf(*all, "mvr2700_dc_output_voltage_volts", inst), model.reg(0x0A) / 10.0);
        // The register is a signed 16-bit number: 0xFFF6 has to be exported as -10, not as 65526.
        EXPECT_EQ(valueOf(*all, "mvr2700_battery_current_amperes", inst),
                  static_cast<std::int16_t>(model.reg(0x0D)));
        for (const auto& a : mvr::device::AlarmCatalogue::all()) {
            // The group's index picks the register and the alarm's bit the position in it: index 1
            // with bit 2 is register 0x1A, mask 4. Inactive alarms are checked too, and have to be
            // exported as 0 rather than left out.
            const int g = mvr::device::AlarmCatalogue::index(a.group);
            const bool active = (model.reg(0x19 + g) >> a.bit) & 1;
            sawAlarm = sawAlarm || active;
            EXPECT_EQ(valueOf(*all, "mvr2700_alarm_active", inst,
                              {{"alarm", QString::fromUtf8(a.name.data(), a.name.size())}}),
                      active ? 1.0 : 0.0)
                << a.name;
        }
        for (int u = 1; u <= 2; ++u) {
            const auto& r = model.rectifier(u);
            const std::map<QString, QString> unit = {{"unit", QString::number(u)}};
            EXPECT_EQ(valueOf(*all, "mvr2700_rectifier_voltage_volts", inst, unit),
                      r.dcVoltage / 10.0);
            EXPECT_EQ(valueOf(*all, "mvr2700_rectifier_current_amperes", inst, unit),
                      r.dcCurrent / 10.0);
            EXPECT_EQ(valueOf(*all, "mvr2700_rectifier_temperature_celsius", inst, unit),
                      r.temperature);
            // The "OT" fault is bit 5 of the flags, so flags of 0x20 give 1.
            EXPECT_EQ(valueOf(*all, "mvr2700_rectifier_fault", inst,
                              {{"unit", QString::number(u)}, {"fault", "OT"}}),
                      (r.flags >> 5) & 1);
        }
    }
    // The fleet is meant to show faults; a plan without any would test little.
    EXPECT_TRUE(sawAlarm);
}

TEST_F(ExporterFleet, AnEngineersCommandLineReadSucceedsBetweenProbes) {
    ASSERT_TRUE(s_->error.isEmpty()) << s_->error.toStdString();
    ASSERT_TRUE(s_->waitForSeries("mvr2700_up == 1", kFleetSize + 1));
    // Three reads about a second apart run against a controller that the exporter is probing each
    // second, so the two clients have to share it without either one failing.
    for (int round = 0; round < 3; ++round) {
        QProcess cli;
        cli.start(QString(MVR_BINARY_DIR) + "/bin/mvr2700-cli",
                  {"--tcp", "127.0.0.1:" + QString::number(s_->fleetPorts[0]), "status"});
        ASSERT_TRUE(cli.waitForFinished(kStartBoundMs));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        EXPECT_TRUE(cli.readAllStandardOutput().contains("DC voltage"));
        QThread::msleep(700);
    }
    // And the exporter kept probing it all the while.
    ASSERT_TRUE(s_->waitForSeries("mvr2700_up{instance=\"" + s_->target(0) + "\"} == 1", 1));
}

TEST_F(ExporterFleet, EveryDashboardExpressionIsAcceptedByTheServer) {
    ASSERT_TRUE(s_->error.isEmpty()) << s_->error.toStdString();
    const QJsonDocument doc =
        QJsonDocument::fromJson(readText(sourcePath("deploy/grafana/mvr2700-fleet.json")).toUtf8());
    ASSERT_TRUE(doc.isObject());
    QStringList exprs;
    // A std::function is used because the lambda calls itself through its captured name. It
    // descends into objects and arrays alike, so expressions of panels nested inside other panels
    // are found as well.
    std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& v) {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (it.key() == "expr" && it.value().isString())
                    exprs << it.value().toString();
                else
                    walk(it.value());
            }
        } else if (v.isArray()) {
            for (const QJsonValue& x : v.toArray()) walk(x);
        }
    };
    walk(doc.object());
    ASSERT_FALSE(exprs.isEmpty());
    for (QString e : exprs) {
        // Grafana's own variables, as Grafana would fill them in.
        e.replace("$__rate_interval", "1m").replace("$__interval", "15s").replace("$__range", "1h");
        // The pattern takes both spellings, $instance and ${instance}. The loop works on a copy of
        // each expression, so the list itself stays unchanged.
        e.replace(QRegularExpression("\\$\\{?instance\\}?"), s_->target(0));
        e.replace(QRegularExpression("\\$\\{?region\\}?"), ".*");
        e.replace(QRegularExpression("\\$\\{?job\\}?"), "mvr2700");
        // Acceptance is what counts here: an expression that matches no series passes, and one
        // that the server cannot evaluate fails.
        EXPECT_TRUE(s_->query(e).has_value()) << e.toStdString();
    }
}

TEST_F(ExporterFleet, AStoppedControllerGoesDownAndTheUnreachableAlertFires) {
    ASSERT_TRUE(s_->error.isEmpty()) << s_->error.toStdString();
    const QString inst = s_->lone_target();
    ASSERT_TRUE(s_->waitForSeries("mvr2700_up{instance=\"" + inst + "\"} == 1", 1));
    // The lone controller is not started again. The tests that wait for kFleetSize + 1 controllers
    // therefore have to run before this one, as they do in the order of definition.
    s_->lone->stop();
    EXPECT_TRUE(s_->waitForSeries("mvr2700_up{instance=\"" + inst + "\"} == 0", 1));
    // The exporter itself stays up for that target: it answered with mvr2700_up 0.
    EXPECT_TRUE(s_->waitForSeries("up{job=\"mvr2700\",instance=\"" + inst + "\"} == 1", 1));

    QElapsedTimer clock;
    clock.start();
    bool firing = false;
    // An alert is listed as pending while its two-second delay runs, so just the state "firing"
    // ends the loop. The check on other instances is repeated in each round, and so also covers
    // alerts that are still pending.
    while (!firing && clock.elapsed() < kConvergeBoundMs) {
        const HttpAnswer a = httpGet(s_->api("/api/v1/alerts"));
        const QJsonObject root = QJsonDocument::fromJson(a.body).object();
        for (const QJsonValue& alert : root["data"].toObject()["alerts"].toArray()) {
            const QJsonObject o = alert.toObject();
            const QJsonObject labels = o["labels"].toObject();
            if (labels["alertname"].toString() == "MVR2700ControllerUnreachable" &&
                labels["instance"].toString() == inst && o["state"].toString() == "firing")
                firing = true;
            // No other controller is reported unreachable.
            if (labels["alertname"].toString() == "MVR2700ControllerUnreachable")
                EXPECT_EQ(labels["instance"].toString(), inst);
        }
        if (!firing) QThread::msleep(250);
    }
    EXPECT_TRUE(firing);
}

TEST(ExporterDeploy, ShippedConfigurationAndAlertsPassPromtoolAndTheirUnitTests) {
    const QString promtool = QStandardPaths::findExecutable("promtool");
    ASSERT_FALSE(promtool.isEmpty()) << "promtool (Debian package prometheus) is missing";
    const QString dir = sourcePath("deploy/prometheus");
    const QList<QStringList> runs = {{"check", "config", dir + "/prometheus.yml"},
                                     {"check", "rules", dir + "/alerts.yml"},
                                     {"test", "rules", dir + "/alerts_test.yml"}};
    // The configuration, the rules and the rules' unit tests are each run even if an earlier one
    // reported errors, because the exit code check is not fatal. Merged channels put promtool's
    // explanation into the failure message.
    for (const QStringList& args : runs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(dir);
        p.start(promtool, args);
        ASSERT_TRUE(p.waitForFinished(kStartBoundMs));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << "\n"
                                   << p.readAll().toStdString();
    }
}

TEST(ExporterDeploy, EveryAlertHasAUnitTest) {
    const QString rules = readText(sourcePath("deploy/prometheus/alerts.yml"));
    const QString tests = readText(sourcePath("deploy/prometheus/alerts_test.yml"));
    static const QRegularExpression kAlert("- alert: (\\S+)");
    int n = 0;
    for (auto it = kAlert.globalMatch(rules); it.hasNext(); ++n) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(tests.contains("alertname: " + name)) << name.toStdString();
    }
    // An unreadable or empty rules file would let the loop pass without checking anything; the
    // count, raised once per alert, catches that.
    EXPECT_GT(n, 0);
}

}  // namespace
