// The main tool's engine driven by an arbitrary script of events: timer ticks,
// the in-process controller answering (its replies cut, corrupted or dropped),
// raw bytes, dialogs, write batches, block writes, log transfers, the
// rectifier window and link changes.  Besides no crash and no out-of-bounds
// read: every frame the engine writes carries a sound envelope, log rows
// arrive in order without gaps or repeats, and success is never shown for a
// batch the controller refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/device/log_record_decoder.h"
#include "core/link/crc.h"
#include "core/link/frames.h"
#include "core/session/engine.h"
#include "core/util/byte_reader.h"
#include "sim/model/controller_model.h"

namespace {

using mvr::link::Bytes;
using mvr::link::LinkMode;

// Aborts rather than asserts, so a broken rule stops the run even in a build with NDEBUG.
void check(bool ok) {
    if (!ok) std::abort();
}

// Stands in for everything around the engine: it catches the frames, messages and log rows and
// answers for the TCP link. Frames pile up here until the script lets the model answer them.
struct Wire : mvr::link::FrameSink,
              mvr::session::UiPort,
              mvr::session::LogListener,
              mvr::session::DialogListener,
              mvr::link::TcpLinkControl {
    // Selects which envelope writeFrame expects, so it has to agree with the engine's link mode
    // before the first frame goes out.
    LinkMode mode = LinkMode::Serial;
    std::vector<Bytes> frames;  // without envelope, not yet answered
    // Last log row seen. A new count or a newly started transfer sets it back to 0, so that the
    // next row must be 1.
    int lastRow = 0;
    int successes = 0;

    void writeFrame(std::span<const std::uint8_t> bytes) override {
        if (mode == LinkMode::Tcp) {
            mvr::util::ByteReader r(bytes);
            r.skip(4);
            const auto length = r.u16be();
            // The length field must equal what follows the six-byte header: a 12-byte packet has
            // to say 6. If the header is cut short, length is empty and the check fails before the
            // dereference.
            check(length && *length == r.remaining());
            frames.emplace_back(bytes.begin() + 6, bytes.end());
        } else {
            check(bytes.size() >= 4);
            // The CRC covers all but the last two bytes and travels low byte first, so 0x1234 ends
            // the frame as 34 12.
            const std::uint16_t crc = mvr::link::ComputeCrc16(bytes, bytes.size() - 2);
            check(bytes[bytes.size() - 2] == (crc & 0xFF) && bytes[bytes.size() - 1] == crc >> 8);
            frames.emplace_back(bytes.begin(), bytes.end() - 2);
        }
    }
    void showMessage(mvr::session::MessageKind, const std::string& text) override {
        // Must match the engine's text exactly, leading space and spelling included. With any
        // other wording the count would stay 0 and the refused-writes check would prove nothing.
        if (text == " Setting Sucess!!") ++successes;
    }
    void statusBlockDecoded() override {}
    void networkBlockDecoded() override {}
    void setTimerInterval(mvr::session::TimerId, int ms) override { check(ms >= 0); }
    void setTimerEnabled(mvr::session::TimerId, bool) override {}

    void onLogCount(int total) override {
        check(total >= 0);
        lastRow = 0;
    }
    void onLogRow(int row, const std::vector<std::string>&) override {
        check(row == lastRow + 1);
        lastRow = row;
    }

    bool isConnected() const override { return connected; }
    void reconnect() override {}
    bool connected = true;
};

}  // namespace

// The first byte configures the model and the link. After it come operations of three bytes, a
// selector and the operands a and b, some followed by a body taken from the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mvr::util::ByteReader in({data, size});
    const auto setup = in.u8();
    if (!setup) return 0;

    mvr::sim::ModelOptions options;
    options.alarmRecords = *setup & 0x07;
    // Bits 3 to 5 overlap the link and fast-transfer bits below: a setup of 0x30 means six data
    // records, TCP and fast transfer together. New options should allow for such ties.
    options.dataRecords = (*setup >> 3) & 0x07;
    options.eventRecords = 3;
    options.livePlant = false;
    options.logsGrow = false;
    options.refuseWrites = *setup & 0x40;
    options.failBlockWrites = *setup & 0x80;
    mvr::sim::ControllerModel model(options);

    Wire wire;
    mvr::session::EngineSettings settings;
    settings.fastLogTransfer = *setup & 0x20;
    // The wire serves as both frame sink and UI. It is declared before the engine and so outlives
    // it, which the references and pointers handed over here rely on.
    mvr::session::Engine engine(wire, wire, settings);
    engine.setTcpControl(&wire);
    engine.setLogListener(&wire);
    engine.setDialogListener(&wire);
    engine.setUserLevel(2);

    const bool tcp = *setup & 0x10;
    wire.mode = tcp ? LinkMode::Tcp : LinkMode::Serial;
    engine.setLinkMode(wire.mode);
    if (tcp) {
        engine.connectTcp();
        engine.onTcpConnected();
    } else {
        engine.connectSerial();
    }

    // Answers are wrapped as the link delivers them; `mangle` picks how.
    auto deliver = [&](const Bytes& frame, std::uint8_t mangle, std::uint8_t where) {
        // Over TCP the reply carries the engine's transaction counter as it is at delivery, not
        // the number from the request being answered.
        Bytes bytes = tcp ? mvr::link::TcpEnvelope(engine.framing().transactionCounter(), frame)
                          : mvr::link::SerialEnvelope(frame);
        // Bit 0 is set here, so the mask is never zero and one byte certainly changes: a mangle of
        // 5 flips bits 0 and 2 of it.
        if (mangle & 1) bytes[where % bytes.size()] ^= static_cast<std::uint8_t>(mangle | 1);
        // The remainder is below the size, so at least one byte is lost and possibly all of them.
        if (mangle & 2) bytes.resize(where % bytes.size());
        // Taken after the truncation, since the size may now be 0; adding 1 keeps the divisor
        // nonzero and lets the cut fall at the very end. Without bit 2 the second read is empty.
        const std::size_t cut = (mangle & 4) ? where % (bytes.size() + 1) : bytes.size();
        engine.onBytesReceived({bytes.data(), cut});
        engine.onBytesReceived({bytes.data() + cut, bytes.size() - cut});
    };

    // Bytes that did not come from the controller may forge an acknowledgement.
    bool forged = false;
    int ops = 0;
    // Stops after 399 operations, which bounds the time a long input can take.
    while (in.remaining() > 0 && ++ops < 400) {
        const std::uint8_t op = *in.u8();
        // A missing operand counts as 0. The failed read also poisons the reader, so this is then
        // the last operation.
        const std::uint8_t a = in.u8().value_or(0);
        const std::uint8_t b = in.u8().value_or(0);
        switch (op % 16) {
            case 0:
            case 1:
            case 2:
                for (int i = 0; i <= a % 8; ++i) engine.onTimer1Tick();
                break;
            case 3:
            case 4:
            case 5: {
                // The controller answers what is waiting, some answers damaged or lost.
                std::vector<Bytes> pending;
                // Delivering a reply can make the engine write again, which would grow the vector
                // being walked. Swapping first leaves new requests for a later operation.
                pending.swap(wire.frames);
                for (const auto& request : pending) {
                    // The model handles the request before the reply may be dropped, so a lost
                    // answer can still belong to a write that was processed.
                    const Bytes reply = model.handleFrame(
                        request, tcp ? mvr::sim::Channel::Tcp : mvr::sim::Channel::Serial);
                    if (reply.empty() || (a & 0x80)) continue;
                    // The TCP envelope has no CRC, so a changed byte can turn a refusal into an
                    // acknowledgement. Damaged serial replies don't count as forged, because their
                    // CRC no longer fits.
                    if (tcp && (a & 1)) forged = true;
                    deliver(reply, a, b);
                }
                break;
            }
            case 6: {
                const auto raw = in.bytes(std::min<std::size_t>(a, in.remaining()));
                if (raw) engine.onBytesReceived(*raw);
                // Stays set for the rest of the run, as the engine may act on these bytes only
                // later.
                forged = true;
                break;
            }
            case 7: {
                // A hand-made reply: function code and body from the input.
                const auto body = in.bytes(std::min<std::size_t>(b, in.remaining()));
                // The length is already limited to what remains, so the body is absent only when
                // an operand was missing.
                if (!body) break;
                Bytes frame{0x01, a};
                frame.insert(frame.end(), body->begin(), body->end());
                // A mangle of 0 delivers the frame whole in a sound envelope, so it gets past the
                // framing and tests the handling of the content.
                deliver(frame, 0, 0);
                forged = true;
                break;
            }
            case 8:
                if (a & 1) {
                    engine.openDialog(a & 2 ? mvr::link::poll::kLogInitDialog
                                            : mvr::link::poll::kDialog);
                } else {
                    engine.closeDialog({.onlyIfPaused = (b & 1) != 0,
                                        .resetPollIndex = (b & 2) != 0,
                                        .enableTimer = (b & 4) != 0});
                }
                break;
            case 9: {
                std::vector<mvr::link::RegisterWrite> writes;
                for (int i = 0; i <= a % 6; ++i) {
                    // Addresses stay within 0x30 to 0x6F and wrap inside a batch: with b at 0x3F
                    // the first write goes to 0x6F and the second to 0x30.
                    writes.push_back({static_cast<std::uint16_t>(0x30 + (b + i) % 0x40),
                                      static_cast<std::uint16_t>(b * 7 + i)});
                }
                engine.startBatch(std::move(writes), a & 0x80);
                break;
            }
            case 10: {
                const auto body = in.bytes(std::min<std::size_t>(b % 48, in.remaining()));
                if (!body) break;
                // The body is at most 47 bytes, so its size fits the single length byte, which
                // always agrees with the content.
                Bytes frame{0x01, static_cast<std::uint8_t>(a & 1 ? 0x64 : 0x47), 0x00,
                            static_cast<std::uint8_t>(body->size())};
                frame.insert(frame.end(), body->begin(), body->end());
                engine.sendBlockWrite(std::move(frame));
                break;
            }
            case 11:
                switch (a % 4) {
                    case 0:
                        engine.startLogTransfer(static_cast<mvr::device::LogKind>(1 + b % 3));
                        // Rows of the new transfer are expected from 1 even if no count has been
                        // reported yet.
                        wire.lastRow = 0;
                        break;
                    case 1:
                        engine.stopLogTransfer();
                        break;
                    case 2:
                        engine.closeLogViewer(b & 1);
                        break;
                    default:
                        for (int i = 0; i <= b % 16; ++i) engine.onWatchdogTick();
                        break;
                }
                break;
            case 12:
                if (a & 1)
                    engine.openRectifierWindow();
                else
                    engine.closeRectifierWindow();
                break;
            case 13:
                engine.onTimer6Tick();
                break;
            case 14:
                switch (a % 6) {
                    case 0:
                        engine.pausePollTimer();
                        break;
                    case 1:
                        engine.resumePollTimer();
                        break;
                    case 2:
                        if (tcp) {
                            // Changed before the engine is told, so that isConnected already gives
                            // the new state if the engine asks during the call.
                            wire.connected = false;
                            engine.onTcpDisconnected();
                        }
                        break;
                    case 3:
                        if (tcp) {
                            wire.connected = true;
                            engine.onTcpConnected();
                        } else {
                            engine.connectSerial();
                        }
                        break;
                    case 4:
                        if (tcp) engine.onTcpConnectFailed();
                        break;
                    default:
                        engine.startDryContactReread();
                        break;
                }
                break;
            default:
                if (a & 1)
                    engine.setAlarmTestRunning(b & 1);
                else
                    engine.startSystemInfoReread();
                break;
        }
        // Checked after every operation, whether or not a transfer is active.
        check(engine.logTransfer().LogCurrent >= 1);
        check(engine.timer1IntervalMs() >= 0);
        // A controller that refuses every write never earns a success.
        if (options.refuseWrites && !forged) check(wire.successes == 0);
    }
    return 0;
}
