/*
 * Turns link frames and UDP datagrams into one-line descriptions, each tagged with a kind to
 * filter by. LinkFrameDecoder::sent strips the transport envelope and hands the bare frame to
 * request, while received sorts what the assembler cut out and hands accepted frames to reply.
 * UdpFrameDecoder::decode covers both directions in one switch. Requests and replies must pass
 * through the same decoder object in the order they occurred, because totals learnt from count
 * replies and record numbers taken from requests complete the text of later lines. Input that is
 * too short still yields a line, so the caller has no error path to handle.
 */
#include "core/instruments/frame_decoder.h"

#include <cstdio>

#include "core/device/register_map.h"
#include "core/link/requests.h"
#include "core/udp/frames.h"
#include "core/util/byte_reader.h"

namespace mvr::instruments {
namespace {

// The mask limits the text to two digits, so 5 gives 05 and 0x1A4 gives A4, and the result fits
// the buffer.
std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v & 0xFFu);
    return b;
}
std::string hex4(unsigned v) {
    char b[12];
    std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFFu);
    return b;
}
std::string num(long long v) { return std::to_string(v); }

// Takes the reader's optional as it comes, so a reply that ends before its result byte reads as
// "no result". Codes other than 1 and 2 are shown by number: 7 becomes "result 7".
std::string resultText(std::optional<std::uint8_t> r) {
    if (!r) return "no result";
    if (*r == 1) return "accepted";
    if (*r == 2) return "refused";
    return "result " + num(*r);
}

FrameLine line(FrameKind kind, std::string text) { return {kind, std::move(text)}; }

using link::code;
using link::Function;
using link::IdentityCommand;
using link::LogCommand;
using link::SystemRecord;

// Start and count must both match for a block to get its name; a read of part of a block is plain
// "registers". The trailing blank separates the name from the address that request appends.
std::string blockName(unsigned start, unsigned count) {
    namespace r = device::reg;
    if (start == r::kStatusBlockStart && count == r::kStatusBlockCount) return "status block ";
    if (start == r::kNetworkBlockStart && count == r::kNetworkBlockCount) return "network block ";
    return "registers ";
}

}  // namespace

const char* frameKindName(FrameKind kind) {
    switch (kind) {
        case FrameKind::Poll:
            return "poll";
        case FrameKind::Write:
            return "write";
        case FrameKind::Record:
            return "record";
        case FrameKind::Log:
            return "log";
        case FrameKind::Firmware:
            return "firmware";
        case FrameKind::Refused:
            return "exception";
        case FrameKind::Dropped:
            return "dropped";
        case FrameKind::Other:
            return "other";
    }
    // Reached by a value cast from outside the enum. With no default in the switch, compilers can
    // still warn when a new kind has no case.
    return "other";
}

std::string logName(int logType) {
    switch (logType) {
        case 1:
            return "alarm log";
        case 2:
            return "data log";
        case 3:
            return "event log";
        default:
            return "log " + num(logType);
    }
}

// --- main tool ------------------------------------------------------------------

FrameLine LinkFrameDecoder::sent(std::span<const std::uint8_t> wire) {
    if (mode_ == link::LinkMode::Tcp) {
        // The size test must come before subspan, which is undefined for an offset beyond the end.
        // A frame of exactly the header size passes it, leaves an empty span, and is then reported
        // as short by request.
        if (wire.size() < link::kTcpHeaderSize) return line(FrameKind::Other, "short frame");
        return request(wire.subspan(link::kTcpHeaderSize));
    }
    // On the serial link the envelope is at the tail, so the CRC is cut from the end; the unsigned
    // subtraction below would wrap without this test.
    if (wire.size() < link::kCrcSize) return line(FrameKind::Other, "short frame");
    return request(wire.first(wire.size() - link::kCrcSize));
}

// Works in two stages: the register functions have fixed fields straight after the function code,
// and what remains is read as the private layout. The unit id must be present but is not shown.
FrameLine LinkFrameDecoder::request(std::span<const std::uint8_t> frame) {
    util::ByteReader r(frame);
    const auto unit = r.u8();
    const auto fn = r.u8();
    if (!unit || !fn) return line(FrameKind::Other, "short frame");
    switch (*fn) {
        case code(Function::ReadInputRegisters): {
            const auto start = r.u16be();
            const auto count = r.u16be();
            // Testing the last field covers the earlier one too: if start had run out of bytes,
            // count would have as well. The same reasoning lets the write case test value alone.
            if (!count) break;
            return line(FrameKind::Poll, "read " + blockName(*start, *count) + hex4(*start) +
                                             "\u00D7" + num(*count));
        }
        case code(Function::WriteRegister): {
            const auto reg = r.u16be();
            const auto value = r.u16be();
            if (!value) break;
            return line(FrameKind::Write, "write " + hex4(*reg) + " = " + num(*value));
        }
        default:
            break;
    }
    // A register request gets here only when its fields were cut short, since complete ones
    // returned above. It must stop here, or its bytes would be read as a private length and data.
    if (*fn == code(Function::ReadInputRegisters) || *fn == code(Function::WriteRegister))
        return line(FrameKind::Other, "short request");
    // Private layout: length, then data.
    if (!r.u16be()) return line(FrameKind::Other, "short private request " + hex2(*fn));
    // The meaning of these two bytes depends on the function: system records have the subcommand
    // in b, network identity has it in a, and history has the log type in a and the subcommand in
    // b. Either may be empty; an empty optional equals no code, so a truncated frame falls through
    // to the generic text at the end.
    const auto a = r.u8();
    const auto b = r.u8();
    switch (*fn) {
        case code(Function::SystemRecord):
            if (b == code(SystemRecord::ReadInfo))
                return line(FrameKind::Poll, "read system information");
            if (b == code(SystemRecord::WriteInfo))
                return line(FrameKind::Write, "write system information");
            if (b == code(SystemRecord::ReadDryContact) ||
                b == code(SystemRecord::WriteDryContact)) {
                // A missing record number does not hide the command; it is shown as a question
                // mark.
                const auto k = r.u8();
                const std::string n = k ? num(*k) : "?";
                if (b == code(SystemRecord::ReadDryContact))
                    return line(FrameKind::Record, "read dry-contact record " + n);
                return line(FrameKind::Write, "write dry-contact record " + n);
            }
            break;
        case code(Function::NetworkIdentity):
            if (a == code(IdentityCommand::Read))
                return line(FrameKind::Poll, "read network identity");
            if (a == code(IdentityCommand::Write))
                return line(FrameKind::Write, "write network settings");
            break;
        case code(Function::Rectifiers):
            return line(FrameKind::Record, "read rectifier units");
        case code(Function::History): {
            // Both bytes are dereferenced below, so unlike the cases above this one has to test
            // them first.
            if (!a || !b) break;
            const int type = *a;
            if (*b == code(LogCommand::Count))
                return line(FrameKind::Log, "count " + logName(type) + " records");
            if (*b == code(LogCommand::Initialise))
                return line(FrameKind::Write, "erase " + logName(type));
            if (*b == code(LogCommand::Record)) {
                const auto record = r.u16be();
                if (!record) break;
                // Remembered by log type because reply takes the record number from here when it
                // describes the answer.
                lastRecord_[type] = *record;
                std::string text = "read " + logName(type) + " record " + num(*record);
                // The total is known once a count reply for this type has been decoded. With a
                // total of 120, asking for record 5 of type 1 gives "read alarm log record 5 of
                // 120"; before that the text ends at the 5.
                if (auto t = logTotals_.find(type); t != logTotals_.end())
                    text += " of " + num(t->second);
                return line(FrameKind::Log, text);
            }
            break;
        }
        default:
            break;
    }
    return line(FrameKind::Other, "private request " + hex2(*fn));
}

FrameLine LinkFrameDecoder::received(const link::RxFrame& frame) {
    switch (frame.kind) {
        case link::RxKind::Accepted:
            return reply(frame.function, frame.payload);
        case link::RxKind::Exception: {
            const auto code = util::byteAt(frame.payload, 0);
            // Clearing the top bit shows the function as the request carried it: 0x84 is printed
            // as 04.
            return line(FrameKind::Refused, "exception " + (code ? hex2(*code) : std::string("?")) +
                                                " to function " + hex2(frame.function & 0x7F));
        }
        case link::RxKind::BadCrc:
            return line(FrameKind::Dropped, "CRC error \u2014 dropped");
        case link::RxKind::Stale:
            return line(FrameKind::Dropped, "reply to an earlier request \u2014 dropped");
        case link::RxKind::Abandoned:
            return line(FrameKind::Dropped, "impossible length \u2014 dropped");
        case link::RxKind::Noise:
            return line(FrameKind::Dropped, "bytes outside a frame \u2014 dropped");
        case link::RxKind::Incomplete:
            // Shares the return below the switch, which also covers a kind value outside the enum.
            break;
    }
    return line(FrameKind::Dropped, "incomplete frame \u2014 dropped");
}

// Here the payload begins after the function code, so there is no unit id to read. The order of
// the stages is that of request: register functions first, then the private layout behind its
// two-byte length.
FrameLine LinkFrameDecoder::reply(std::uint8_t function, std::span<const std::uint8_t> payload) {
    util::ByteReader r(payload);
    switch (function) {
        case code(Function::ReadInputRegisters): {
            const auto count = r.u8();
            if (!count) break;
            namespace g = device::reg;
            // The reply has no start address among the fields read here, so the block is
            // recognised by its byte count alone. Registers are two bytes wide, hence the halving:
            // 40 bytes would be 20 registers.
            if (*count == g::kStatusBlockByteCount)
                return line(FrameKind::Poll, "status block, " + num(*count / 2) + " registers");
            if (*count == g::kNetworkBlockByteCount)
                return line(FrameKind::Poll, "network block, " + num(*count / 2) + " registers");
            return line(FrameKind::Poll, "registers, " + num(*count) + " bytes");
        }
        case code(Function::WriteRegister): {
            const auto reg = r.u16be();
            const auto value = r.u16be();
            if (!value) break;
            return line(FrameKind::Write, "write acknowledged " + hex4(*reg) + " = " + num(*value));
        }
        default:
            break;
    }
    // As in request, a register reply that was cut short must not go on to the private layout.
    if (function == code(Function::ReadInputRegisters) || function == code(Function::WriteRegister))
        return line(FrameKind::Other, "short reply");
    if (!r.u16be()) return line(FrameKind::Other, "short reply " + hex2(function));
    switch (function) {
        case code(Function::SystemRecord): {
            r.u8();  // echo byte
            const auto sub = r.u8();
            if (sub == code(SystemRecord::ReadInfo))
                return line(FrameKind::Poll, "system information record");
            // The result byte directly follows the subcommand here; if it is absent, the text ends
            // in "no result".
            if (sub == code(SystemRecord::WriteInfo))
                return line(FrameKind::Write, "system information written: " + resultText(r.u8()));
            if (sub == code(SystemRecord::ReadDryContact)) {
                const auto k = r.u8();
                return line(FrameKind::Record,
                            "dry-contact record " + (k ? num(*k) : std::string("?")));
            }
            if (sub == code(SystemRecord::WriteDryContact)) {
                // The byte passed over stands where the read reply has its record number; the
                // result comes after it.
                r.u8();
                return line(FrameKind::Write, "dry-contact record written: " + resultText(r.u8()));
            }
            break;
        }
        case code(Function::NetworkIdentity): {
            // No echo byte precedes the subcommand in this reply, unlike in the system record.
            const auto sub = r.u8();
            if (sub == code(IdentityCommand::Read))
                return line(FrameKind::Poll, "network identity");
            if (sub == code(IdentityCommand::Write))
                return line(FrameKind::Write, "network settings written: " + resultText(r.u8()));
            break;
        }
        case code(Function::Rectifiers):
            return line(FrameKind::Record, "rectifier units");
        case code(Function::History): {
            const auto type = r.u8();
            const auto sub = r.u8();
            if (!type || !sub) break;
            if (*sub == code(LogCommand::Count)) {
                const auto count = r.u16be();
                if (!count) break;
                // Stored for later lines on this log type, both requests and replies; a new count
                // reply replaces the old value.
                logTotals_[*type] = *count;
                return line(FrameKind::Log, logName(*type) + " holds " + num(*count) + " records");
            }
            if (*sub == code(LogCommand::Record)) {
                std::string text = logName(*type) + " record";
                // The number comes from the last record request for this type, not from the reply
                // itself. If none has been decoded, the number is left out.
                if (auto k = lastRecord_.find(*type); k != lastRecord_.end())
                    text += " " + num(k->second);
                if (auto t = logTotals_.find(*type); t != logTotals_.end())
                    text += " of " + num(t->second);
                return line(FrameKind::Log, text);
            }
            if (*sub == code(LogCommand::Initialise))
                return line(FrameKind::Write, logName(*type) + " erased: " + resultText(r.u8()));
            break;
        }
        default:
            break;
    }
    return line(FrameKind::Other, "reply " + hex2(function));
}

// --- UDP tool -------------------------------------------------------------------

FrameLine UdpFrameDecoder::decode(Direction direction, std::span<const std::uint8_t> datagram) {
    using udp::CommandCode;
    // The command code is read on its own first, as it selects the case; the reader then starts
    // again from the front and skips the envelope to reach the fields.
    const auto code = udp::ReadCommandCode(datagram);
    if (!code) return line(FrameKind::Dropped, "datagram shorter than its envelope");
    util::ByteReader r(datagram);
    r.skip(udp::kEnvelopeLength);
    // Direction matters only for the wording of an unknown code, since known codes already tell
    // requests from replies.
    const bool out = direction == Direction::Sent;
    switch (static_cast<CommandCode>(*code)) {
        case CommandCode::StatusRequest: {
            // The sequence is optional for the text: without it the line is still a status
            // request.
            const auto seq = r.u16be();
            return line(FrameKind::Poll,
                        "status request" + (seq ? ", sequence " + num(*seq) : std::string()));
        }
        case CommandCode::StatusReply:
            return line(FrameKind::Poll, "status reply, " + num(datagram.size()) + " bytes");
        case CommandCode::IpSettings:
            return line(FrameKind::Write, "IP settings");
        case CommandCode::AclSettings:
            return line(FrameKind::Write, "ACL settings");
        case CommandCode::AlarmSettings:
            return line(FrameKind::Write, "alarm settings");
        case CommandCode::OperationSettings:
            return line(FrameKind::Write, "operation settings");
        case CommandCode::IpAck:
            return line(FrameKind::Write, "IP settings acknowledged");
        case CommandCode::AclAck:
            return line(FrameKind::Write, "ACL settings acknowledged");
        case CommandCode::AlarmAck:
            return line(FrameKind::Write, "alarm settings acknowledged");
        case CommandCode::OperationAck:
            return line(FrameKind::Write, "operation settings acknowledged");
        case CommandCode::LogRequest: {
            r.skip(2);  // sequence
            const auto kind = r.u8();
            const auto value = r.u16be();
            // A present value implies a present kind, which was read before it. A count request
            // must therefore also carry the value field, though its content is not shown.
            if (!value) break;
            if (*kind == 1) return line(FrameKind::Log, "count alarm log records");
            lastRecord_ = *value;
            std::string text = "read alarm log record " + num(*value);
            // Minus one marks a total not yet learnt, so a count of zero is still printed.
            if (logTotal_ >= 0) text += " of " + num(logTotal_);
            return line(FrameKind::Log, text);
        }
        case CommandCode::LogReply: {
            const auto kind = r.u8();
            if (!kind) break;
            if (*kind == 1) {
                const auto count = r.u16be();
                if (!count) break;
                // Kept for the record lines of both directions; one total is enough because this
                // decoder handles a single log.
                logTotal_ = *count;
                return line(FrameKind::Log, "alarm log holds " + num(*count) + " records");
            }
            std::string text = "alarm log record";
            if (lastRecord_ >= 0) text += " " + num(lastRecord_);
            if (logTotal_ >= 0) text += " of " + num(logTotal_);
            return line(FrameKind::Log, text);
        }
        case CommandCode::Update: {
            const auto a = r.u16be();
            const auto b = r.u16be();
            if (!b) break;
            // The first word selects the phase: 0 starts, 1 carries a packet, and other values end
            // the update and are shown as the mode. So 0 and 40 read "firmware start, 40 full
            // packets", while 3 and 100 read "firmware end, mode 3, tail 100 bytes".
            if (*a == 0)
                return line(FrameKind::Firmware, "firmware start, " + num(*b) + " full packets");
            // The remaining bytes are counted after both words were consumed, so the figure
            // excludes the envelope and these fields.
            if (*a == 1)
                return line(FrameKind::Firmware,
                            "firmware packet " + num(*b) + ", " + num(r.remaining()) + " bytes");
            return line(FrameKind::Firmware,
                        "firmware end, mode " + num(*a) + ", tail " + num(*b) + " bytes");
        }
        case CommandCode::UpdateReply: {
            const auto result = r.u16be();
            const auto value = r.u16be();
            if (!value) break;
            return line(FrameKind::Firmware,
                        "firmware reply: result " + num(*result) + ", value " + num(*value));
        }
    }
    // A known command arrives here only after a field read ran short, an unknown one without
    // reading past the envelope. The reader's state tells the two apart.
    if (r.ok()) {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", static_cast<unsigned>(*code));
        return line(FrameKind::Other, std::string(out ? "unknown command " : "unknown reply ") + b);
    }
    return line(FrameKind::Dropped, "datagram shorter than its frame");
}

}  // namespace mvr::instruments
