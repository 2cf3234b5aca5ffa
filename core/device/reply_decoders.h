#pragma once
// Decoding of reply bodies into the DeviceSnapshot.  Each decoder takes the
// payload as the assembler hands it (the bytes after the function code; a
// serial CRC may still trail it and is never looked at), reads every field
// through a ByteReader and returns whether the body was accepted.  A body that
// is short or does not match its layout is rejected and leaves the snapshot
// untouched.  Which decoder runs in which PollState is the dispatcher's call.
#include <cstdint>
#include <optional>
#include <span>

#include "core/device/device_snapshot.h"
#include "core/device/log_kind.h"
#include "core/link/requests.h"

namespace mvr::device {

using Payload = std::span<const std::uint8_t>;

// Function codes and sub-commands of the replies decoded here: the request
// vocabulary of core/link, as the numbers found in reply bodies.
inline constexpr std::uint8_t kFnReadInputRegisters = link::code(link::Function::ReadInputRegisters);
inline constexpr std::uint8_t kFnWriteRegister = link::code(link::Function::WriteRegister);
inline constexpr std::uint8_t kFnHistory = link::code(link::Function::History);
inline constexpr std::uint8_t kFnRectifier = link::code(link::Function::Rectifiers);
inline constexpr std::uint8_t kFnNetworkIdentity = link::code(link::Function::NetworkIdentity);
inline constexpr std::uint8_t kFnSystemRecord = link::code(link::Function::SystemRecord);

inline constexpr int kSysReadInfo = link::code(link::SystemRecord::ReadInfo);
inline constexpr int kSysInfoWritten = link::code(link::SystemRecord::WriteInfo);
inline constexpr int kSysReadDryContact = link::code(link::SystemRecord::ReadDryContact);
inline constexpr int kSysDryContactWritten = link::code(link::SystemRecord::WriteDryContact);
inline constexpr int kIdentityRead = link::code(link::IdentityCommand::Read);
inline constexpr int kIdentityWritten = link::code(link::IdentityCommand::Write);
inline constexpr int kLogCount = link::code(link::LogCommand::Count);
inline constexpr int kLogRecord = link::code(link::LogCommand::Record);
inline constexpr int kLogInitialised = link::code(link::LogCommand::Initialise);

// ---- function 0x04 ----
// The count byte of a read reply (first payload byte).
std::optional<std::uint8_t> readReplyByteCount(Payload payload);
// Count 0xFE and 254 data bytes: registers 0x0001-0x007F, then StatusTexts rebuilt.
bool decodeStatusBlock(DeviceSnapshot& snapshot, Payload payload);
// Count 0x66 and 102 data bytes: registers 0x1001-0x1033, then aclRangeTexts rebuilt.
bool decodeNetworkBlock(DeviceSnapshot& snapshot, Payload payload);

// ---- private replies: two length bytes (not checked), then the data ----
// 0x64: length, echo byte, sub-command.
std::optional<int> systemRecordSubCommand(Payload payload);
// 0x47: length, sub-command.
std::optional<int> identitySubCommand(Payload payload);
// 0x41: length, log kind, sub-command.
struct LogReplyHead {
    LogKind logKind{};  // the log byte as received
    int subCommand = 0;
};
std::optional<LogReplyHead> logReplyHead(Payload payload);

// 0x64 sub-command 1: fifteen bytes into SystemInfo elements 0-14.
bool decodeSystemInfo(DeviceSnapshot& snapshot, Payload payload);
// 0x64 sub-command 6: one dry-contact definition record.
bool decodeDryContactDefinition(DeviceSnapshot& snapshot, Payload payload);
// 0x47 sub-command 1: the identity record into NetworkIdentity.
bool decodeNetworkIdentity(DeviceSnapshot& snapshot, Payload payload);
// 0x44: two rectifier records.
bool decodeRectifierRecords(DeviceSnapshot& snapshot, Payload payload);
// 0x41 sub-command 1: the record count of a log.
struct LogCount {
    LogKind logKind{};
    int count = 0;
};
std::optional<LogCount> decodeLogCount(Payload payload);

// A dry-contact definition record (as read, and as the tail of a type-7 write
// frame) stored into the snapshot.  Contact numbers outside 1-16 and records
// shorter than their layout are rejected; a name longer than 27 characters is
// stored cut to 27 (the rest of the record is still read in its place).
bool decodeDryContactRecord(DeviceSnapshot& snapshot, Payload record);
// The 43-byte identity record (MAC, IP, mask, gateway, five SNMP managers).
bool decodeIdentityRecord(DeviceSnapshot& snapshot, Payload record);

// ---- block-write results ----
// The result byte of a write reply: 0x64 sub-command 2 or 7, 0x47 sub-command 2,
// 0x41 sub-command 3.  nullopt when the body is short or is not a write reply.
struct WriteResult {
    int result = 0;  // 1 success, 2 failure
    // Anything but 1 is not a success: an unknown code never reads as one.
    bool succeeded() const { return result == 1; }
};
std::optional<WriteResult> decodeWriteResult(std::uint8_t function, Payload payload);

// After a successful block write: apply LastWriteFrame (unit, function, length,
// data; no CRC) to the snapshot.  0x64 type 2 writes SystemInfo 4-14 (elements
// 0-3 keep their read values), 0x64 type 7 the dry-contact record, 0x47 the
// identity.  Returns false, changing nothing, for any other or a short frame.
bool applyLastWriteFrame(DeviceSnapshot& snapshot, std::span<const std::uint8_t> lastWriteFrame);

}  // namespace mvr::device
