/*
 * Joins the session engine to a simulated device and supplies ready-made reply frames for tests.
 * tick() fires the engine's timer, strips each newly recorded frame, asks the model for an answer
 * and passes it to reply(), which wraps it again for the link mode in use. The reply builders
 * return frames without envelope, so the same ones serve both modes.
 */
#include "tests/core/session/engine_harness.h"

namespace mvr::test {

using link::Bytes;

// TCP puts six bytes in front of the unit id, and serial puts two CRC bytes at the end. Input too
// short to hold them gives an empty result.
Bytes StripEnvelope(const Bytes& wire, link::LinkMode mode) {
    if (mode == link::LinkMode::Tcp) {
        return wire.size() < 6 ? Bytes{} : Bytes(wire.begin() + 6, wire.end());
    }
    return wire.size() < 2 ? Bytes{} : Bytes(wire.begin(), wire.end() - 2);
}

sim::ModelOptions EngineRig::QuietModel() {
    sim::ModelOptions o;
    o.logsGrow = false;
    o.livePlant = false;
    return o;
}

EngineRig::EngineRig(session::EngineSettings settings, sim::ModelOptions options)
    : engine(rec, rec, settings), model(options) {}

std::vector<Bytes> EngineRig::sent() const {
    std::vector<Bytes> out;
    for (const auto& w : rec.wire) out.push_back(StripEnvelope(w, engine.linkMode()));
    return out;
}

void EngineRig::reply(const Bytes& frame) {
    // Uses the engine's current counter, so over TCP the frame answers the latest request.
    const Bytes wire = engine.linkMode() == link::LinkMode::Tcp
                           ? link::TcpEnvelope(engine.framing().transactionCounter(), frame)
                           : link::SerialEnvelope(frame);
    if (chunk == 0) {
        engine.onBytesReceived(wire);
        return;
    }
    // With chunk 4, a wire frame of 9 bytes arrives as 4, 4 and 1.
    for (std::size_t pos = 0; pos < wire.size(); pos += chunk) {
        const std::size_t n = std::min(chunk, wire.size() - pos);
        engine.onBytesReceived(std::span<const std::uint8_t>(wire.data() + pos, n));
    }
}

std::size_t EngineRig::tick(int n) {
    std::size_t before = rec.wire.size();
    for (int i = 0; i < n; ++i) {
        engine.onTimer1Tick();
        // The size is read again on each pass because reply() can make the engine send more, which
        // is then answered in the same tick. answered_ lasts between calls, so no frame is
        // answered twice.
        while (answered_ < rec.wire.size()) {
            const Bytes frame = StripEnvelope(rec.wire[answered_++], engine.linkMode());
            // The frame already counts as handled, so turning silent off later does not bring a
            // late answer.
            if (silent) continue;
            const Bytes answer = model.handleFrame(frame);
            if (!answer.empty()) reply(answer);
        }
    }
    return rec.wire.size() - before;
}

namespace {
// Uses count both as the byte count and as the number of fill bytes, so the two agree.
Bytes readReply(std::uint8_t count, std::uint8_t fill) {
    Bytes f{0x01, 0x04, count};
    f.insert(f.end(), count, fill);
    return f;
}
}  // namespace

Bytes StatusBlockReply(std::uint8_t fill) { return readReply(0xFE, fill); }
Bytes NetworkBlockReply(std::uint8_t fill) { return readReply(0x66, fill); }

Bytes SystemInfoReply() {
    Bytes data{0x01, 0x01, 24, 25, 8, 7, 3, 0, 0, 0, 25, 1, 2, 10, 0x01, 0x02, 0x03};
    return link::PrivateFrame(0x64, data);
}

Bytes DryContactReply(int contact) {
    // The 3 before the letters is the length of the name DC1 and must change with it.
    Bytes data{0x01, 0x06, static_cast<std::uint8_t>(contact), 1, 1, 3, 'D', 'C', '1', 1, 2, 4};
    return link::PrivateFrame(0x64, data);
}

Bytes IdentityReply() {
    Bytes data{0x01};
    // Values 1 to 43 differ at each position, so a field read from the wrong offset shows.
    for (int i = 0; i < 43; ++i) data.push_back(static_cast<std::uint8_t>(i + 1));
    return link::PrivateFrame(0x47, data);
}

Bytes LogCountReply(int kind, int count) {
    Bytes data{static_cast<std::uint8_t>(kind), 0x01, static_cast<std::uint8_t>(count >> 8),
               static_cast<std::uint8_t>(count & 0xFF)};
    return link::PrivateFrame(0x41, data);
}

Bytes DataRecordReply(int index) {
    Bytes data{0x02,
               0x02,
               static_cast<std::uint8_t>(index >> 8),
               static_cast<std::uint8_t>(index & 0xFF),
               25,
               8,
               7,
               9,
               30,
               0};
    const std::uint16_t words[] = {220, 535, 38, 5, 25, 26, 34};
    // High byte first: 535 = 0x0217 goes out as 02 17.
    for (auto w : words) {
        data.push_back(static_cast<std::uint8_t>(w >> 8));
        data.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    return link::PrivateFrame(0x41, data);
}

}  // namespace mvr::test
