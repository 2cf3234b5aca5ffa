#include "core/instruments/traffic_recorder.h"

#include "core/link/requests.h"
#include "core/udp/frames.h"
#include "core/util/byte_reader.h"

namespace mvr::instruments {
namespace {

TrafficEntry entry(const Stamp& at, Direction d, const FrameLine& line,
                   std::span<const std::uint8_t> raw) {
    return TrafficEntry{at.atMs, at.clock, d, line.kind, {raw.begin(), raw.end()}, line.text};
}

}  // namespace

void LinkTraffic::setMode(link::LinkMode mode) {
    // Bytes held for the old variant are still bytes that were received.
    if (mode != assembler_.mode()) record(assembler_.drain(), lastStamp_);
    decoder_.setMode(mode);
    assembler_.setMode(mode);
}

void LinkTraffic::sent(std::span<const std::uint8_t> wire, const Stamp& at) {
    const bool tcp = mode() == link::LinkMode::Tcp;
    util::ByteReader r(wire);
    if (tcp) {
        // The same rule as the engine's: a repeat keeps its earlier copies' answers.
        const link::Bytes frame(
            wire.size() > link::kTcpHeaderSize ? wire.begin() + link::kTcpHeaderSize : wire.end(),
            wire.end());
        if (const auto counter = r.u16be()) {
            if (frame == lastTcpFrame_)
                assembler_.addExpectedTransaction(*counter);
            else
                assembler_.setExpectedTransaction(*counter);
        }
        lastTcpFrame_ = frame;
        r.skip(link::kTcpHeaderSize - 2);
    }
    // Damage received before this request ends here and is shown before it.
    record(assembler_.requestSent(), at);
    // A log request returns the engine's assembler to idle; the mirror follows.
    r.skip(1);
    if (r.u8() == link::code(link::Function::History)) record(assembler_.drain(), at);
    stats_.requestSent(at.atMs);
    log_.push(entry(at, Direction::Sent, decoder_.sent(wire), wire));
}

void LinkTraffic::received(std::span<const std::uint8_t> bytes, const Stamp& at) {
    lastStamp_ = at;
    record(assembler_.push(bytes), at);
}

void LinkTraffic::record(const std::vector<link::RxFrame>& frames, const Stamp& at) {
    for (const link::RxFrame& f : frames) {
        switch (f.kind) {
            case link::RxKind::Accepted:
                stats_.replyAccepted(at.atMs);
                break;
            case link::RxKind::Exception:
                stats_.exceptionReply(at.atMs);
                break;
            case link::RxKind::BadCrc:
                stats_.crcError();
                break;
            case link::RxKind::Stale:
            case link::RxKind::Abandoned:
                stats_.droppedReply();
                break;
            case link::RxKind::Noise:
                // Not a reply: shown with its bytes, counted nowhere.
                break;
            case link::RxKind::Incomplete:
                // Held for the next read; shown only when it is given up.
                if (f.raw.empty()) continue;
                break;
        }
        log_.push(entry(at, Direction::Received, decoder_.received(f), f.raw));
    }
}

void LinkTraffic::sessionStarted() {
    record(assembler_.drain(), lastStamp_);
    stats_.reset();
    upOnce_ = false;
}

void LinkTraffic::linkUp() {
    if (upOnce_) stats_.reconnected();
    upOnce_ = true;
}

void UdpTraffic::sent(std::span<const std::uint8_t> datagram, const Stamp& at) {
    stats_.requestSent(at.atMs);
    log_.push(entry(at, Direction::Sent, decoder_.decode(Direction::Sent, datagram), datagram));
}

void UdpTraffic::received(std::span<const std::uint8_t> datagram, const Stamp& at) {
    const FrameLine line = decoder_.decode(Direction::Received, datagram);
    if (line.kind == FrameKind::Dropped)
        stats_.droppedReply();
    else
        stats_.replyAccepted(at.atMs);
    log_.push(entry(at, Direction::Received, line, datagram));
}

}  // namespace mvr::instruments
