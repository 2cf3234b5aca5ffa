/*
 * Builds the outgoing request frames and pairs each with the pattern that recognises its answer.
 * The typed wrappers turn enum values into the plain bytes the builders in frames.h take. The
 * functions in `request` call a wrapper for the frame and fill a ReplyPattern through chained
 * echo() calls, from the same arguments, so question and expected answer cannot drift apart. Echo
 * offsets count from the byte after the function code.
 */
#include "core/link/requests.h"

namespace mvr::link {

namespace {
// Offsets in a private reply body: two length bytes, then the data.
constexpr std::uint8_t kPrivateData = 2;

// Registers and record numbers are matched high byte first: 0x1234 gives 0x12, then 0x34.
std::uint8_t high(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t low(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
}  // namespace

Bytes ReadBlock(Block block) {
    const BlockLayout l = layout(block);
    return ReadRegisters(l.start, l.count);
}

Bytes SendPrivateRequest(Function function, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    Bytes data{a};
    // kNoByte means absent, so that value cannot be sent as b or c. Leaving out only b would move
    // c into its place.
    if (b != kNoByte) data.push_back(b);
    if (c != kNoByte) data.push_back(c);
    return PrivateFrame(code(function), data);
}

Bytes SendLogRequest(LogType log, LogCommand command, std::uint16_t record) {
    return SendLogRequest(kUnitId, code(Function::History), code(log), code(command), record);
}

ReplyPattern& ReplyPattern::echo(std::uint8_t offset, std::uint8_t value) {
    // The array holds four echoes and a fifth is dropped silently, which would loosen the match.
    // Record replies and register writes already use all four.
    if (count_ < echoes_.size()) echoes_[count_++] = {offset, value};
    return *this;
}

bool ReplyPattern::matches(std::uint8_t function, std::span<const std::uint8_t> payload) const {
    if (function != function_) return false;
    for (const Echo& e : echoes()) {
        // The offset is tested first, so a payload too short for an expected field is a mismatch
        // and not a read past its end.
        if (e.offset >= payload.size() || payload[e.offset] != e.value) return false;
    }
    return true;
}

namespace request {

Request readBlock(Block block) {
    // Two bytes per register: the status block's 0x7F registers must come back with a byte count
    // of 0xFE.
    return {ReadBlock(block),
            ReplyPattern(Function::ReadInputRegisters).echo(0, layout(block).replyByteCount)};
}

// 0x64 replies: length, an echo byte, the record type, then the record.
Request systemInfo() {
    return {
        SendPrivateRequest(Function::SystemRecord, 1, code(SystemRecord::ReadInfo)),
        ReplyPattern(Function::SystemRecord).echo(kPrivateData + 1, code(SystemRecord::ReadInfo))};
}

Request dryContact(std::uint8_t contact) {
    // The record starts with the contact number: a repeated answer for the
    // contact before is not this one's.
    return {
        SendPrivateRequest(Function::SystemRecord, 1, code(SystemRecord::ReadDryContact), contact),
        ReplyPattern(Function::SystemRecord)
            .echo(kPrivateData + 1, code(SystemRecord::ReadDryContact))
            .echo(kPrivateData + 2, contact)};
}

Request networkIdentity() {
    return {
        SendPrivateRequest(Function::NetworkIdentity, code(IdentityCommand::Read)),
        ReplyPattern(Function::NetworkIdentity).echo(kPrivateData, code(IdentityCommand::Read))};
}

Request rectifiers() {
    // No echo fields, so a reply with this function code matches whatever its body holds.
    return {SendPrivateRequest(Function::Rectifiers, 1), ReplyPattern(Function::Rectifiers)};
}

// 0x41 replies: length, log type, sub-command, [record number].
ReplyPattern logCountReply(LogType log) {
    return ReplyPattern(Function::History)
        .echo(kPrivateData, code(log))
        .echo(kPrivateData + 1, code(LogCommand::Count));
}

// For record 300 (0x012C), body byte 4 must be 0x01 and byte 5 0x2C, so a late answer for another
// record is not taken for this one.
ReplyPattern logRecordReply(LogType log, std::uint16_t record) {
    return ReplyPattern(Function::History)
        .echo(kPrivateData, code(log))
        .echo(kPrivateData + 1, code(LogCommand::Record))
        .echo(kPrivateData + 2, high(record))
        .echo(kPrivateData + 3, low(record));
}

Request logCount(LogType log) {
    return {SendLogRequest(log, LogCommand::Count), logCountReply(log)};
}

Request logRecord(LogType log, std::uint16_t record) {
    return {SendLogRequest(log, LogCommand::Record, record), logRecordReply(log, record)};
}

Request writeRegister(std::uint16_t reg, std::uint16_t value) {
    // The reply must repeat both register and value: writing 10 to 0x37 matches only a body
    // starting 00 37 00 0A.
    return {WriteRegister(reg, value), ReplyPattern(Function::WriteRegister)
                                           .echo(0, high(reg))
                                           .echo(1, low(reg))
                                           .echo(2, high(value))
                                           .echo(3, low(value))};
}

}  // namespace request

}  // namespace mvr::link
