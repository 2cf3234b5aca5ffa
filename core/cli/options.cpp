/*
 * Turns the argument list into one Options value, or into one error text. ParseOptions first walks
 * the arguments, storing options and collecting the other words, then reads the command from those
 * words, so options may stand before, between or after them. The checks that need both, such as
 * which link a command takes, come after the walk, when the order of typing no longer matters. The
 * small parsers return false for bad text, and ParseOptions turns that into a message naming the
 * option.
 */
#include "core/cli/options.h"

#include <cstdlib>

namespace mvr::cli {

namespace {

// Accepts a whole decimal number from lo to hi, both included, and leaves out alone on failure. A
// number too big for long comes back from strtol as LONG_MAX or LONG_MIN, which the range check
// turns away for the limits used here.
bool parseInt(const std::string& text, int lo, int hi, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused.
    if (*end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Written as !(v >= 0.05) because strtod also reads "nan", for which v < 0.05 and v > 86400
    // are both false. "inf" is caught by the upper limit.
    if (*end != '\0' || !(v >= 0.05) || v > 86400) return false;
    out = v;
    return true;
}

// "HOST", "HOST:PORT"
bool splitHostPort(const std::string& text, std::string& host, int& port) {
    // The last colon splits the text: "box:502" gives host "box" and port 502. Without a colon
    // port stays as it was, so 0 still stands for the default of the link. "box:" is refused,
    // since parseInt takes no empty text.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        host = text;
        return !host.empty();
    }
    host = text.substr(0, colon);
    return !host.empty() && parseInt(text.substr(colon + 1), 1, 65535, port);
}

// The writer takes ".CSV" as well as ".csv".
bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = s[s.size() - suffix.size() + i];
        // Only the characters of s are lowered, so suffix must be given in lower case.
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != suffix[i]) return false;
    }
    return true;
}

const char* linkOption(LinkKind k) {
    switch (k) {
        case LinkKind::Serial: return "--serial";
        case LinkKind::Tcp: return "--tcp";
        case LinkKind::Udp: return "--udp";
        case LinkKind::None: break;
    }
    return "";
}

}  // namespace

// The defaults and exit statuses in this text are typed by hand: 1000, 3 and 60 repeat the initial
// values in Options, and the status numbers repeat ExitCode. A change there has to be made here
// too.
std::string UsageText() {
    return "Usage: mvr2700-cli [--serial DEVICE | --tcp HOST[:PORT] | --udp HOST[:PORT] [--local-port N]]\n"
           "                   [--timeout MS] [--retries N] [--give-up S] [--quiet] COMMAND\n"
           "\n"
           "Commands (serial or TCP):\n"
           "  status [--json]                     read the controller once and print its status\n"
           "  watch [--interval S] [--format text|csv|json]\n"
           "                                      one sample per line: as the text log writes it,\n"
           "                                      CSV under one header line, or one JSON object\n"
           "  log alarm|data|event --out FILE [--plain]\n"
           "                                      download a log to FILE.xlsx or FILE.csv\n"
           "Commands (UDP):\n"
           "  udp status [--json]                 the UDP status page, once\n"
           "  udp log --out FILE [--plain]        the alarm log to FILE.xlsx or FILE.csv\n"
           "  udp firmware IMAGE                  send a firmware image (e.g. MVR100.HEX)\n"
           "\n"
           "Options:\n"
           "  --timeout MS   wait for each reply this long before resending (default 1000)\n"
           "  --retries N    resends of one request before giving up (default 3; not udp firmware)\n"
           "  --give-up S    udp firmware: resend without limit, give up after S seconds\n"
           "                 without any answer from the controller (default 60)\n"
           "  --plain        CSV for spreadsheets and pandas: one header line, numbers\n"
           "                 without their units (the default CSV is the viewer's sheet)\n"
           "  --quiet        no progress on standard error (log, udp log, udp firmware)\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 success, 2 bad arguments, 3 link could not be opened, 4 no reply,\n"
           "5 bad reply (or only damaged ones), 6 refused by the controller, 7 output file or\n"
           "standard output could not be written,\n"
           "8 firmware image sent but its confirmation lost (the repeated end was refused).\n"
           "When the reader of its output goes (watch | head), it ends as SIGPIPE ends a program.\n"
           "Outputs and the JSON of status --json, udp status --json and watch --format json:\n"
           "docs/CLI.md (installed as /usr/share/doc/mvr2700-tools/CLI.md).\n";
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    // Returns a copy of o with the message, so a failed parse has command None and a non-empty
    // error even if a command was already set. The options read so far stay in the copy.
    auto fail = [&o](std::string msg) {
        o.command = Command::None;
        o.error = std::move(msg);
        return o;
    };
    std::vector<std::string> words;
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value by moving i, so the loop skips it. It is
        // taken whatever it looks like: "--serial --json" makes "--json" the device. The reference
        // a still names the option itself, which the messages below rely on.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        // Help and version end the parse at once, so what follows them is not checked; an error
        // before them is still reported first.
        if (a == "--help" || a == "-h") {
            o.command = Command::Help;
            return o;
        } else if (a == "--version") {
            o.command = Command::Version;
            return o;
        } else if ((a == "--serial" || a == "--tcp" || a == "--udp") && o.link != LinkKind::None) {
            // Repeating the same link option ends here too, since o.link is already set.
            return fail(std::string(linkOption(o.link)) + " and " + a +
                        " cannot be used together: one controller, one link");
        } else if (a == "--serial") {
            if (!value(v) || v.empty()) return fail("--serial needs a device path");
            o.link = LinkKind::Serial;
            o.device = v;
        } else if (a == "--tcp" || a == "--udp") {
            if (!value(v) || !splitHostPort(v, o.host, o.port))
                return fail(a + " needs HOST or HOST:PORT");
            o.link = a == "--tcp" ? LinkKind::Tcp : LinkKind::Udp;
        } else if (a == "--local-port") {
            if (!value(v) || !parseInt(v, 1, 65535, o.localPort))
                return fail("--local-port needs a port number 1-65535");
        } else if (a == "--timeout") {
            if (!value(v) || !parseInt(v, 10, 600000, o.timeoutMs))
                return fail("--timeout needs milliseconds (10-600000)");
        } else if (a == "--retries") {
            if (!value(v) || !parseInt(v, 0, 1000, o.retries))
                return fail("--retries needs a number 0-1000");
        } else if (a == "--give-up") {
            if (!value(v) || !parseInt(v, 1, 86400, o.giveUpSeconds))
                return fail("--give-up needs seconds (1-86400)");
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--format") {
            const auto f = value(v) ? ParseSampleFormat(v) : std::nullopt;
            if (!f) return fail("--format needs text, csv or json");
            o.format = *f;
            // Remembered apart from the value, because an explicit "--format text" equals the
            // default and could not be told from no option at the end.
            formatGiven = true;
        } else if (a == "--plain") {
            o.plain = true;
        } else if (a == "--quiet" || a == "-q") {
            o.quiet = true;
        } else if (a == "--interval") {
            if (!value(v) || !parseSeconds(v, o.intervalSeconds))
                return fail("--interval needs seconds (at least 0.05)");
        } else if (a == "--out") {
            if (!value(v) || v.empty()) return fail("--out needs a file name");
            o.out = v;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this branch and is kept as a word.
            return fail("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) return fail("no command given (try --help)");
    const bool udp = words[0] == "udp";
    const std::size_t first = udp ? 1 : 0;
    if (first >= words.size()) return fail("udp needs a command: status, log or firmware");
    const std::string& cmd = words[first];
    // For "log alarm x", first is 0 and extra is 2, so takes(1) is false and unexpected(1) names
    // words[2], the x.
    const std::size_t extra = words.size() - first - 1;
    // The words a command takes after its name; anything after them is named.
    auto takes = [&](std::size_t n) { return extra <= n; };
    auto unexpected = [&](std::size_t n) {
        return fail("unexpected argument '" + words[first + 1 + n] + "' after '" + cmd + "'");
    };
    if (!udp) {
        if (o.link == LinkKind::Udp) return fail("use 'udp " + cmd + "' with --udp");
        if (cmd == "status") {
            if (!takes(0)) return unexpected(0);
            o.command = Command::Status;
        } else if (cmd == "watch") {
            if (!takes(0)) return unexpected(0);
            o.command = Command::Watch;
        } else if (cmd == "log") {
            if (extra == 0) return fail("log needs alarm, data or event");
            if (!takes(1)) return unexpected(1);
            const std::string& kind = words[first + 1];
            if (kind == "alarm") o.logType = device::LogKind::Alarm;
            if (kind == "data") o.logType = device::LogKind::Data;
            if (kind == "event") o.logType = device::LogKind::Event;
            // logType is still empty when the word matched none of the three kinds.
            if (!o.logType) return fail("log needs alarm, data or event");
            o.command = Command::Log;
        } else {
            return fail("unknown command '" + cmd + "' (try --help)");
        }
        // Checked after the words, so a misspelled command is reported as unknown before a missing
        // link is.
        if (o.link != LinkKind::Serial && o.link != LinkKind::Tcp)
            return fail(cmd + " needs --serial DEVICE or --tcp HOST[:PORT]");
        // Port 0 cannot be typed, as the accepted range starts at 1, so here it means that no port
        // was given.
        if (o.link == LinkKind::Tcp && o.port == 0) o.port = kDefaultTcpPort;
    } else {
        if (cmd == "status") {
            if (!takes(0)) return unexpected(0);
            o.command = Command::UdpStatus;
        } else if (cmd == "log") {
            if (!takes(0)) return unexpected(0);
            o.command = Command::UdpLog;
        } else if (cmd == "firmware") {
            if (extra == 0) return fail("udp firmware needs an image file");
            if (!takes(1)) return unexpected(1);
            o.image = words[first + 1];
            o.command = Command::UdpFirmware;
        } else {
            return fail("unknown udp command '" + cmd + "' (try --help)");
        }
        if (o.link != LinkKind::Udp) return fail("udp " + cmd + " needs --udp HOST[:PORT]");
        if (o.port == 0) o.port = kDefaultUdpPort;
    }
    if (o.command == Command::Log || o.command == Command::UdpLog) {
        if (o.out.empty()) return fail("log needs --out FILE.xlsx or FILE.csv");
        if (!endsWithNoCase(o.out, ".xlsx") && !endsWithNoCase(o.out, ".csv"))
            return fail("--out must end in .xlsx or .csv");
    }
    // Needs both a log command and a .csv name, so --plain with .xlsx or with status is an error
    // and not silently ignored.
    if (o.plain && !((o.command == Command::Log || o.command == Command::UdpLog) &&
                     endsWithNoCase(o.out, ".csv")))
        return fail("--plain is for log ... --out FILE.csv");
    if (formatGiven && o.command != Command::Watch) return fail("--format is for watch");
    return o;
}

}  // namespace mvr::cli
