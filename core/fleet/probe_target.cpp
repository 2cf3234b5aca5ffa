/*
 * Turns the text of a probe target into a typed target, and a typed target back into canonical
 * text. The scheme before "://" picks the branch: serial goes through the device path check, tcp
 * and udp through the host and port checks. The first check that fails ends the parse with a
 * reason and no target. Nothing is opened or looked up, so a target that parses may still be
 * unreachable.
 */
#include "core/fleet/probe_target.h"

#include <cctype>

namespace mvr::fleet {
namespace {

constexpr std::size_t kMaxHostLength = 253;
constexpr std::size_t kMaxDeviceLength = 255;

bool hostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

// Colons and brackets are not host characters, so an IPv6 literal such as "[::1]" is refused.
bool validHost(std::string_view h) {
    if (h.empty() || h.size() > kMaxHostLength) return false;
    if (h.front() == '-' || h.front() == '.' || h.back() == '-' || h.back() == '.') return false;
    for (char c : h)
        if (!hostChar(c)) return false;
    return true;
}

// The five-character cap keeps v at 99999 or below, so it cannot overflow before the range check.
// Leading zeros pass: "00502" gives 502, and key() then prints the same text as for "502".
std::optional<int> parsePort(std::string_view p) {
    if (p.empty() || p.size() > 5) return std::nullopt;
    int v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > 65535) return std::nullopt;
    return v;
}

// An absolute path of letters, digits and "_.:+-" between slashes, no "..":
// /dev/ttyUSB0, /dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0.
bool validDevice(std::string_view d) {
    if (d.size() < 2 || d.size() > kMaxDeviceLength || d.front() != '/') return false;
    // The second test catches a ".." that ends the path, where no slash follows it. Dots inside a
    // name, as in "/dev/a..b", still pass.
    if (d.find("/../") != std::string_view::npos || d.ends_with("/..") ||
        d.find("//") != std::string_view::npos)
        return false;
    for (char c : d) {
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' ||
                        c == '.' || c == ':' || c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

TargetParse refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

std::string ProbeTarget::key() const {
    switch (kind) {
        case TargetKind::Tcp:
            return "tcp://" + host + ":" + std::to_string(port);
        case TargetKind::Udp:
            return "udp://" + host + ":" + std::to_string(port);
        case TargetKind::Serial:
            return "serial://" + device;
    }
    return {};
}

TargetParse ParseProbeTarget(std::string_view text) {
    if (text.empty()) return refuse("no target given (?target=tcp://HOST:PORT)");
    const auto scheme = text.find("://");
    if (scheme == std::string_view::npos)
        return refuse(
            "target needs a scheme: tcp://HOST:PORT, udp://HOST:PORT or serial:///dev/...");
    const std::string_view name = text.substr(0, scheme);
    const std::string_view rest = text.substr(scheme + 3);
    ProbeTarget t;
    if (name == "serial") {
        if (!validDevice(rest)) return refuse("not a serial device path: " + std::string(rest));
        t.kind = TargetKind::Serial;
        t.device = std::string(rest);
        return {t, {}};
    }
    if (name == "tcp")
        t.kind = TargetKind::Tcp;
    else if (name == "udp")
        t.kind = TargetKind::Udp;
    else
        return refuse("unknown scheme " + std::string(name) + " (tcp, udp or serial)");
    // Splits at the last colon, so "a:1:2" yields the host "a:1", which validHost then refuses.
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return refuse("target needs a port: " + std::string(text));
    const std::string_view host = rest.substr(0, colon);
    if (!validHost(host)) return refuse("not a host name or address: " + std::string(host));
    const auto port = parsePort(rest.substr(colon + 1));
    if (!port) return refuse("not a port (1-65535): " + std::string(rest.substr(colon + 1)));
    t.host = std::string(host);
    t.port = *port;
    return {t, {}};
}

}  // namespace mvr::fleet
