// mvr2700-sim: the MVR-2700 controller simulator on TCP, a serial
// pseudo-terminal and UDP.  Prints the addresses it serves, then "ready", on
// standard output; runs until SIGINT or SIGTERM.
#include <sys/prctl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/version.h"
#include "platform/stop_signals.h"
#include "sim/transport/fleet.h"
#include "sim/transport/sim_server.h"

namespace {

// Called from the UDP port's thread too: one write a line, so lines never mix.
void out(const QString& line) {
    const QByteArray text = line.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    // On a pipe stdout would hold lines back; flushing each one lets a program that waits for
    // "ready" see it at once.
    std::fflush(stdout);
}

// Ends the process with status 2. Callers rely on it not returning: they go on to use the parsed
// value with no further check.
[[noreturn]] void usageError(const QString& message) {
    std::fprintf(stderr, "mvr2700-sim: %s (see --help)\n", message.toLocal8Bit().constData());
    std::exit(2);
}

// Splits at the last colon, so the colons of an IPv6 host stay with the host. A text without a
// colon or with nothing before it is refused. Port 0 passes and asks for a free port. The port is
// stored only on success.
bool parseEndpoint(const QString& text, QHostAddress* address, quint16* port) {
    const int colon = text.lastIndexOf(':');
    if (colon <= 0) return false;
    const QString host = text.left(colon);
    bool ok = false;
    // An empty or non-numeric port leaves ok false. The upper limit is tested before the cast to
    // 16 bits, which would turn 65536 into 0.
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535) return false;
    if (host == "localhost")
        *address = QHostAddress::LocalHost;
    else if (host == "*")
        *address = QHostAddress::AnyIPv4;
    else if (!address->setAddress(host))
        return false;
    *port = static_cast<quint16>(p);
    return true;
}

// Unset gives 0.0, so that fault is not asked for; both ends, 0 and 1, are allowed.
double fraction(const QCommandLineParser& p, const char* name) {
    if (!p.isSet(name)) return 0.0;
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || v < 0.0 || v > 1.0)
        usageError(QString("--%1 takes a fraction from 0 to 1").arg(name));
    return v;
}

// The limits are inclusive and apply only to a value that was given: the fallback is returned
// unchecked, so it may lie outside them, as -1 does for --stop-after. Callers that narrow the
// result pass limits that fit the smaller type.
long long whole(const QCommandLineParser& p, const char* name, long long fallback, long long lo,
                long long hi) {
    if (!p.isSet(name)) return fallback;
    bool ok = false;
    const long long v = p.value(name).toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        usageError(QString("--%1 takes a whole number from %2 to %3").arg(name).arg(lo).arg(hi));
    return v;
}

}  // namespace

// Turns the command line into ServerOptions, then serves either a fleet or one controller until
// told to stop. A bad option ends it with status 2 and a server that cannot start with 1; a normal
// run returns what exec() gives.
int main(int argc, char** argv) {
    mvr::platform::StopSignals stopSignals;

    // Qt's own event dispatcher rather than GLib's: every request is a socket
    // event, and the GLib main loop costs more on each.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    // The application picks its event dispatcher while it is being constructed, so QT_NO_GLIB has
    // to be set before this line.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("mvr2700-sim");
    QCoreApplication::setApplicationVersion(QString::fromStdString(mvr::VersionText()));

    QCommandLineParser p;
    p.setApplicationDescription(
        "MVR-2700 controller simulator.\n"
        "Serves one simulated controller on TCP (Modbus-style header framing), on a serial\n"
        "pseudo-terminal (CRC framing) and on UDP (the service tool's protocol). Prints\n"
        "\"tcp: ADDRESS:PORT\", \"udp: ...\", \"serial: PATH\" and then \"ready\".");
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {"tcp", "Serve TCP on ADDRESS:PORT (default 127.0.0.1:5020; port 0 picks a free one).",
         "address:port"},
        {"no-tcp", "Do not serve TCP."},
        {"serial", "Serve a serial pseudo-terminal."},
        {"serial-link", "Make a symlink to the pseudo-terminal at PATH (implies --serial).",
         "path"},
        {"udp", "Serve the UDP side on ADDRESS:PORT.", "address:port"},
        {"records", "Records in each log at start (default 100).", "n"},
        {"trace", "One line per request received."},
        {"pace-baud", "Pace serial output as at this baud rate.", "baud"},
        {"pace-half-duplex",
         "With --pace-baud: pace the requests too, one direction at a time as on a "
         "half-duplex line (a reply starts when its request has arrived)."},
        {"drop", "Fraction of replies lost (UDP: of requests too).", "f"},
        {"corrupt", "Fraction of replies with one byte changed.", "f"},
        {"delay", "Hold each reply MS milliseconds, give or take JITTER.", "ms[:jitter]"},
        {"split", "Send each reply in several writes."},
        {"merge", "Send two replies in one write."},
        {"duplicate", "UDP: fraction of replies sent twice.", "f"},
        {"refuse-writes", "Answer every write with an exception reply."},
        {"fail-writes", "Answer block writes with result 2 (failed)."},
        {"stop-after", "Stop answering after N requests.", "n"},
        {"close-mid-reply", "TCP: fraction of replies cut off by closing the connection.", "f"},
        {"seed", "Seed of the plant and of the faults (default 1).", "n"},
        {"static", "Frozen plant and logs: only the clock runs."},
        {"ac-cycle",
         "AC present OK seconds, then failing FAIL seconds (default 90:30; FAIL 0: never).",
         "ok:fail"},
        {"time-scale", "Simulated seconds per real second (default 1).", "f"},
        {"test-start-code", "Value of register 0x48 that starts a discharge test (default 1).",
         "n"},
        {"update-busy",
         "UDP: the first firmware start finds the controller already in update mode."},
        {"update-end-lost",
         "UDP: the answer to the first completing firmware end frame is lost; a repeated end "
         "frame is refused with result 2."},
        {"firmware-out", "Write each firmware image received to FILE.", "file"},
        {"exit-with-parent", "End when the process that started the simulator ends."},
        {"fleet",
         "Serve N independent controllers (own seeds, plants and some faults) on consecutive\n"
         "TCP ports from --tcp (and UDP ports from --udp); prints one \"fleet K: ...\" line each.",
         "n"},
    });
    // Handles --help, --version and unknown options itself and ends the process for them, so the
    // code below sees only options from the list above.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        usageError("unexpected argument " + p.positionalArguments().first());

    mvr::sim::ServerOptions o;
    if (p.isSet("tcp") && !parseEndpoint(p.value("tcp"), &o.tcpAddress, &o.tcpPort))
        usageError("--tcp takes ADDRESS:PORT");
    // --no-tcp wins over --tcp, whose address is still checked above.
    o.tcp = !p.isSet("no-tcp");
    if (p.isSet("udp")) {
        o.udp = true;
        if (!parseEndpoint(p.value("udp"), &o.udpAddress, &o.udpPort))
            usageError("--udp takes ADDRESS:PORT");
    }
    o.serial = p.isSet("serial") || p.isSet("serial-link");
    o.serialLink = p.value("serial-link");
    o.paceBaud = int(whole(p, "pace-baud", 0, 0, 10'000'000));
    o.paceHalfDuplex = p.isSet("pace-half-duplex");
    o.trace = p.isSet("trace");

    const int records = int(whole(p, "records", 100, 0, 5000));
    o.model.alarmRecords = o.model.dataRecords = o.model.eventRecords = records;
    // The limits cover all 32 bits, so the cast loses nothing. The plant and the faults share this
    // one seed.
    const auto seed = static_cast<std::uint32_t>(whole(p, "seed", 1, 0, 0xFFFFFFFFLL));
    o.model.seed = seed;
    o.faults.seed = seed;
    if (p.isSet("static")) {
        o.model.livePlant = false;
        o.model.logsGrow = false;
    }
    if (p.isSet("ac-cycle")) {
        const QStringList parts = p.value("ac-cycle").split(':');
        bool ok1 = false, ok2 = false;
        // value() gives an empty string for a missing part, so "90" alone fails here on its second
        // number. "90:0" passes: the OK time must be at least 1 second, but the failing time may
        // be 0.
        const int okSeconds = parts.value(0).toInt(&ok1);
        const int failSeconds = parts.value(1).toInt(&ok2);
        if (parts.size() != 2 || !ok1 || !ok2 || okSeconds < 1 || failSeconds < 0)
            usageError("--ac-cycle takes OK:FAIL seconds");
        o.model.acOkSeconds = okSeconds;
        o.model.acFailSeconds = failSeconds;
    }
    o.model.updateBusyOnce = p.isSet("update-busy");
    o.model.updateEndAnswerLostOnce = p.isSet("update-end-lost");
    o.firmwareOut = p.value("firmware-out");
    o.model.testStartCode = static_cast<std::uint16_t>(whole(p, "test-start-code", 1, 0, 0xFFFF));
    if (p.isSet("time-scale")) {
        bool ok = false;
        o.timeScale = p.value("time-scale").toDouble(&ok);
        // A factor of 0 is refused because simulated time would stand still, and so is one over
        // 1000.
        if (!ok || o.timeScale <= 0.0 || o.timeScale > 1000.0)
            usageError("--time-scale takes a factor above 0");
    }

    o.faults.drop = fraction(p, "drop");
    o.faults.corrupt = fraction(p, "corrupt");
    o.faults.duplicate = fraction(p, "duplicate");
    o.faults.closeMidReply = fraction(p, "close-mid-reply");
    if (p.isSet("delay")) {
        const QStringList parts = p.value("delay").split(':');
        // ok2 starts true because the jitter is optional: "20" sets only the delay and "20:5"
        // both, while "20:" fails on its empty second part and "20:5:1" on the number of parts.
        bool ok1 = false, ok2 = true;
        o.faults.delayMs = parts.value(0).toInt(&ok1);
        if (parts.size() > 1) o.faults.jitterMs = parts.value(1).toInt(&ok2);
        if (!ok1 || !ok2 || parts.size() > 2 || o.faults.delayMs < 0 || o.faults.jitterMs < 0)
            usageError("--delay takes MS or MS:JITTER");
    }
    o.faults.split = p.isSet("split");
    o.faults.merge = p.isSet("merge");
    o.faults.refuseWrites = p.isSet("refuse-writes");
    o.faults.failWrites = p.isSet("fail-writes");
    // The fallback -1 lies outside the accepted range, so an unset option stays distinct from
    // --stop-after 0.
    o.faults.stopAfter = whole(p, "stop-after", -1, 0, 1LL << 40);

    if (p.isSet("exit-with-parent")) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // prctl() covers only a parent that ends after the call. One that ended earlier shows up
        // here as parent 1, so this check has to come second; the other way round, a parent ending
        // between the two steps would go unnoticed.
        if (::getppid() == 1) return 0;
    }

    auto endpoint = [](const QHostAddress& a, quint16 port) {
        return QString("%1:%2").arg(a.toString()).arg(port);
    };
    if (p.isSet("fleet")) {
        const int count = int(whole(p, "fleet", 1, 1, 5000));
        if (o.serial) usageError("--fleet serves TCP and UDP only");
        std::vector<std::unique_ptr<mvr::sim::SimServer>> fleet;
        for (const mvr::sim::FleetMember& m : mvr::sim::PlanFleet(o, count)) {
            auto server = std::make_unique<mvr::sim::SimServer>(m.server);
            QString error;
            // One controller that cannot start ends the whole fleet with status 1; the servers
            // already in the vector are destroyed on return.
            if (!server->start(&error)) {
                std::fprintf(stderr, "mvr2700-sim: controller %d: %s\n", m.index,
                             error.toLocal8Bit().constData());
                return 1;
            }
            server->withModel(
                [&](mvr::sim::ControllerModel& model) { mvr::sim::PrepareFleetModel(model, m); });
            // No receiver object is named, so the connection is direct and out() runs in whichever
            // thread emits the line.
            QObject::connect(server.get(), &mvr::sim::SimServer::line, &out);
            QString line = QString("fleet %1:").arg(m.index);
            if (o.tcp) line += " tcp " + endpoint(m.server.tcpAddress, server->tcpPort());
            if (o.udp) line += " udp " + endpoint(m.server.udpAddress, server->udpPort());
            out(line + " (" + QString::fromStdString(m.description) + ")");
            // The vector owns the servers and keeps them alive while exec() runs below. Moving the
            // pointer leaves the server object, and so its connection, in place.
            fleet.push_back(std::move(server));
        }
        // Printed once all members have started, so a reader that waits for it has the complete
        // list of ports.
        out("ready");
        return stopSignals.exec();
    }

    mvr::sim::SimServer server(o);
    // Connected before start(), so that lines emitted while starting are printed too.
    QObject::connect(&server, &mvr::sim::SimServer::line, &out);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "mvr2700-sim: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // The port is asked from the server, not taken from the options: when port 0 was requested,
    // only the server knows which one it got.
    if (o.tcp) out("tcp: " + endpoint(o.tcpAddress, server.tcpPort()));
    if (o.udp) out("udp: " + endpoint(o.udpAddress, server.udpPort()));
    if (o.serial) out("serial: " + server.serialPath());
    out("ready");

    return stopSignals.exec();
}
