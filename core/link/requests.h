#pragma once
// The requests this program sends, by name, and how the answer to each one is
// recognised.  A `Request` is the bare frame (as the builders in frames.h make
// it) together with the reply fields that must echo what was asked, so every
// reply-driven caller matches replies the same way.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/link/frames.h"

namespace mvr::link {

// Function codes, requests and replies alike.
enum class Function : std::uint8_t {
    ReadInputRegisters = 0x04,
    WriteRegister = 0x06,
    History = 0x41,
    Rectifiers = 0x44,
    NetworkIdentity = 0x47,
    SystemRecord = 0x64,
};
constexpr std::uint8_t code(Function f) { return static_cast<std::uint8_t>(f); }

// Record types of function 0x64 (request data byte 2, reply body byte 3).
enum class SystemRecord : std::uint8_t {
    ReadInfo = 1,
    WriteInfo = 2,
    ReadDryContact = 6,
    WriteDryContact = 7,
};
// Sub-commands of function 0x47 (request data byte 1, reply body byte 2).
enum class IdentityCommand : std::uint8_t { Read = 1, Write = 2 };
// Sub-commands of function 0x41 (request data byte 2, reply body byte 3).
enum class LogCommand : std::uint8_t { Count = 1, Record = 2, Initialise = 3 };
// The log asked for (request data byte 1, reply body byte 2).
enum class LogType : std::uint8_t { Alarm = 1, Data = 2, Event = 3 };

// The two register blocks that polling reads in turn.
enum class Block : std::uint8_t { Status = 0, Network = 1 };
struct BlockLayout {
    std::uint16_t start;
    std::uint16_t count;
    std::uint8_t replyByteCount;  // the count byte of its reply
};
constexpr BlockLayout layout(Block b) {
    return b == Block::Status ? BlockLayout{0x0001, 0x007F, 0xFE}
                              : BlockLayout{0x1001, 0x0033, 0x66};
}

constexpr std::uint8_t code(SystemRecord r) { return static_cast<std::uint8_t>(r); }
constexpr std::uint8_t code(IdentityCommand c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t code(LogCommand c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t code(LogType t) { return static_cast<std::uint8_t>(t); }

// Typed forms of the builders in frames.h (same bytes).
Bytes ReadBlock(Block block);
Bytes SendPrivateRequest(Function function, std::uint8_t a, std::uint8_t b = kNoByte,
                         std::uint8_t c = kNoByte);
Bytes SendLogRequest(LogType log, LogCommand command, std::uint16_t record = 0);

// The answer to a request: its function code, and body bytes (after the
// function code; private bodies start with their two length bytes) that must
// hold given values: the byte count, the echoed register, the sub-command,
// the contact or record number asked for.
class ReplyPattern {
public:
    struct Echo {
        std::uint8_t offset = 0;
        std::uint8_t value = 0;
    };
    ReplyPattern() = default;
    explicit ReplyPattern(Function function) : function_(code(function)) {}
    ReplyPattern& echo(std::uint8_t offset, std::uint8_t value);

    std::uint8_t function() const { return function_; }
    std::span<const Echo> echoes() const { return {echoes_.data(), count_}; }
    // A reply (not an exception) whose fields all match.
    bool matches(std::uint8_t function, std::span<const std::uint8_t> payload) const;
    // An exception reply (bit 7 set) to this request's function.
    bool matchesException(std::uint8_t function) const {
        return (function & 0x80) != 0 && (function & 0x7F) == function_;
    }

private:
    std::uint8_t function_ = 0;
    std::array<Echo, 4> echoes_{};
    std::size_t count_ = 0;
};

struct Request {
    Bytes frame;  // unit id through the last data byte, no envelope
    ReplyPattern reply;
};

// Every request a reply-driven caller sends, with its answer's pattern.
namespace request {
Request readBlock(Block block);
Request systemInfo();
Request dryContact(std::uint8_t contact);
Request networkIdentity();
Request rectifiers();
Request logCount(LogType log);
Request logRecord(LogType log, std::uint16_t record);
// Their answers' patterns alone, for a job that checks what it was answered.
ReplyPattern logCountReply(LogType log);
ReplyPattern logRecordReply(LogType log, std::uint16_t record);
Request writeRegister(std::uint16_t reg, std::uint16_t value);
}  // namespace request

}  // namespace mvr::link
