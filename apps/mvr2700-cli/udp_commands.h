#pragma once
// The `udp status`, `udp log` and `udp firmware` commands.
#include <QObject>
#include <memory>

#include "core/cli/options.h"

namespace mvr::cli {

class UdpCommand : public QObject {
public:
    ~UdpCommand() override = default;
    // Runs to its end and quits the event loop with the exit status.
    virtual void start() = 0;
};

std::unique_ptr<UdpCommand> MakeUdpCommand(const Options& options);

}  // namespace mvr::cli
