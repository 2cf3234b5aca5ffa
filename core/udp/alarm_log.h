#pragma once
// The alarm log over UDP: requests, the count and record replies, and a record
// as the eleven cells of a history grid row.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/udp/frames.h"

namespace mvr::udp {

inline constexpr std::uint8_t kLogKindCount = 1;
inline constexpr std::uint8_t kLogKindRecord = 2;
inline constexpr std::size_t kLogCountReplyLength = 11;
inline constexpr std::size_t kLogRecordReplyLength = 35;

// ServiceHeader, 00 12 34 56, sequence (2), kind (1), value (2): 13 bytes.
Bytes BuildLogRequest(std::array<std::uint8_t, 2> seq, std::uint8_t kind, std::uint16_t value);

// Kind byte of a log reply; nullopt when the datagram is no log reply.
std::optional<std::uint8_t> LogReplyKind(std::span<const std::uint8_t> datagram);
// Record count of a full-length count reply.
std::optional<std::uint16_t> DecodeLogCount(std::span<const std::uint8_t> datagram);

struct LogRecord {
    std::uint16_t index = 0;         // bytes 9-10: the index the controller answers for
    std::vector<std::string> cells;  // columns 1-10 (DATE ... Alarm)
};
// A full-length record reply, decoded.
std::optional<LogRecord> DecodeLogRecord(std::span<const std::uint8_t> datagram);

// The Alarm column: the name, for RECT the fault in brackets, " Recov" when cleared.
std::string LogAlarmText(int group, int number, bool occurred, int faultCode);

// "Ord", "DATE", ... "Alarm".
const std::array<const char*, 11>& LogHeadings();

}  // namespace mvr::udp
