#pragma once
// State of the poll scheduler.  The engine owns it; the dispatcher moves it on
// as replies arrive.  (`DialogPollActive` lives with the log transfer,
// mvr::device::LogTransfer.)
#include <array>
#include <cstdint>
#include <string_view>

#include "core/link/requests.h"

namespace mvr::link {

// `PollState` values.
namespace poll {
inline constexpr std::uint8_t kStatus = 0;           // status blocks in turn
inline constexpr std::uint8_t kSystemInfo = 3;       // start-up: system information
inline constexpr std::uint8_t kDryContacts = 4;      // dry-contact records 1-5
inline constexpr std::uint8_t kNetworkIdentity = 5;  // network identity
inline constexpr std::uint8_t kRectifiers = 12;      // rectifier window open
inline constexpr std::uint8_t kLogCount = 14;        // log: ask the record count
inline constexpr std::uint8_t kLogRecord = 15;       // log: read a record
inline constexpr std::uint8_t kLogNext = 16;         // log: read the next record
inline constexpr std::uint8_t kDialog = 20;          // a dialog is open, polling paused
inline constexpr std::uint8_t kLogInitDialog = 23;   // the log initialisation dialog is open
// States at or below this one run the countdown.
inline constexpr std::uint8_t kLastCountingState = 19;
}  // namespace poll

// `PollIndex` 0 and 1 in normal polling: the blocks read in turn.
inline constexpr std::array<BlockLayout, 2> StatusBlocks{layout(Block::Status),
                                                        layout(Block::Network)};

// Timer1 intervals in ms.
namespace interval {
inline constexpr int kSerialConnect = 40;
inline constexpr int kTcpConnect = 20;
inline constexpr int kSerialPolling = 200;
inline constexpr int kTcpPolling = 300;
inline constexpr int kAlarmTestPolling = 400;
inline constexpr int kLogRecords = 40;
inline constexpr int kLogNextRecords = 30;
inline constexpr int kWatchdog = 100;
inline constexpr int kTimer6 = 1000;
}  // namespace interval

struct PollScheduler {
    std::uint8_t pollState = poll::kSystemInfo;
    bool sendPermit = true;
    int pollCountdown = 0;
    int pollIndex = 1;
    int dryContactIndex = 0;
    bool dialogReadMode = false;
    int progressCount = 0;
    int progressTotal = 7;
    int logCountDivider = 0;
};

}  // namespace mvr::link
