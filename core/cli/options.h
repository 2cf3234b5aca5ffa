#pragma once
// The command line of mvr2700-cli, parsed into plain data.
#include <optional>
#include <string>
#include <vector>

#include "core/cli/sample_format.h"
#include "core/device/log_kind.h"

namespace mvr::cli {

// Exit status of each kind of failure.
enum ExitCode : int {
    kExitOk = 0,
    kExitBadArguments = 2,
    kExitLinkFailed = 3,  // the port or connection could not be opened
    kExitNoReply = 4,
    kExitBadReply = 5,
    kExitRefused = 6,     // exception reply, refused write, firmware rejected
    kExitOutputFailed = 7,
    kExitUnconfirmed = 8,  // firmware sent; the confirmation lost, the repeated end frame refused
};

enum class LinkKind { None, Serial, Tcp, Udp };
enum class Command { None, Help, Version, Status, Watch, Log, UdpStatus, UdpLog, UdpFirmware };

struct Options {
    LinkKind link = LinkKind::None;
    std::string device;  // serial device path
    std::string host;
    int port = 0;        // 0: the default of the link
    int localPort = 1000;
    int timeoutMs = 1000;
    int retries = 3;
    int giveUpSeconds = 60;  // udp firmware: no answer at all for this long ends it
    Command command = Command::None;
    bool json = false;
    SampleFormat format = SampleFormat::Text;  // watch
    bool plain = false;  // log to CSV: one header line, numbers without units
    bool quiet = false;  // no progress lines on standard error
    double intervalSeconds = 2.0;
    std::optional<device::LogKind> logType;  // log
    std::string out;     // log output file (.xlsx or .csv)
    std::string image;   // firmware image
    std::string error;   // set when the arguments do not make a command
};

inline constexpr int kDefaultTcpPort = 502;
inline constexpr int kDefaultUdpPort = 8192;

Options ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace mvr::cli
