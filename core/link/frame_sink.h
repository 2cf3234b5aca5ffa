#pragma once
// The engine's way out to the wire.  The platform link writes the bytes as
// given (the envelope is already on them) and never blocks.
#include <cstdint>
#include <span>

namespace mvr::link {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Write on the active link without waiting; write errors are swallowed.
    virtual void writeFrame(std::span<const std::uint8_t> bytes) = 0;
};

// Implemented by the TCP link so the engine can reconnect on send.  Both calls
// return at once; the outcome comes back as Engine::onTcpConnected() or
// Engine::onTcpConnectFailed().
class TcpLinkControl {
public:
    virtual ~TcpLinkControl() = default;
    virtual bool isConnected() const = 0;
    // Drop whatever is left of the socket and connect again to the host and
    // port last set.  Called on every send that finds the link down (at the
    // poll rate); while a connect is already under way it may simply keep it.
    virtual void reconnect() = 0;
};

}  // namespace mvr::link
