#include "udp_commands.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace mvr::cli {
namespace {

// Placeholder until the UDP core is wired in: says so plainly.
class NotYet final : public UdpCommand {
public:
    void start() override {
        std::fprintf(stderr, "mvr2700-cli: udp commands are not available in this build\n");
        QCoreApplication::exit(kExitBadArguments);
    }
};

}  // namespace

std::unique_ptr<UdpCommand> MakeUdpCommand(const Options&) { return std::make_unique<NotYet>(); }

}  // namespace mvr::cli
