#pragma once
// Turning controller log records into rows of viewer cells, and the transfer
// step run for every record reply of a log transfer.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/device/log_kind.h"

namespace mvr::device {

// Transfer state of one log read (owned by the engine, advanced by the step).
struct LogTransfer {
    LogKind LogType{};   // none until a transfer starts
    int LogTotal = 0;    // records in the log; 0 when no transfer runs
    int LogCurrent = 1;  // 1-based record being read, also the grid row
    bool LogActive = false;
    bool DialogPollActive = false;
};

// Record sizes: common head 8 bytes, data 22, alarm 26, event 14.
inline constexpr std::size_t kLogHeadSize = 8;
inline constexpr std::size_t kDataRecordSize = 22;
inline constexpr std::size_t kAlarmRecordSize = 26;
inline constexpr std::size_t kEventRecordSize = 14;
// Columns written: alarm 0-10, data 0-9, event 0-7.
inline constexpr int kAlarmColumns = 11;
inline constexpr int kDataColumns = 10;
inline constexpr int kEventColumns = 8;

enum class HistoryWindow { AlarmData, Event };  // TfrmHistory, TfrmEventHistory

struct ButtonChange {
    HistoryWindow window;
    std::string_view objectName;  // bbtClose, bbtFileSave, bbtReqStop, bbtNewInfo, bbtFileOpen
    bool enabled;
};

// What one record reply asks of the viewer and the engine.
struct TransferStep {
    HistoryWindow window = HistoryWindow::AlarmData;
    int gaugePercent = 0;            // LogCurrent * 100 / LogTotal, 0 when LogTotal is 0
    std::string totalLabel;          // LabAlarm: "전체 : " + LogTotal
    int rowNumber = 0;               // grid row of `cells` (LogCurrent when decoded)
    std::vector<std::string> cells;  // empty when nothing was decoded
    bool decoded = false;
    // The record was due but its body was shorter than its layout: nothing
    // advanced, so the same record is asked again.
    bool rejected = false;
    bool completed = false;  // stop the poll timer, show completionMessage, PollState 0
    std::string completionMessage;
    std::vector<ButtonChange> buttons;
};

class LogRecordDecoder final {
public:
    // Cells of one record (the bytes after length, log kind and sub-command).
    // nullopt when the record is shorter than the layout of its kind.
    static std::optional<std::vector<std::string>> decodeRecord(
        LogKind kind, int rowNumber, std::span<const std::uint8_t> record);
    static std::optional<std::vector<std::string>> decodeAlarmRecord(
        int rowNumber, std::span<const std::uint8_t> record);
    static std::optional<std::vector<std::string>> decodeDataRecord(
        int rowNumber, std::span<const std::uint8_t> record);
    static std::optional<std::vector<std::string>> decodeEventRecord(
        int rowNumber, std::span<const std::uint8_t> record);
    // The layout size of a record of `kind`: decodeRecord() takes any record
    // at least this long.
    static std::size_t recordSize(LogKind kind);

    // The transfer step for one 0x41 sub-command-2 reply; `payload` is the body
    // after the function code (length, log kind, sub-command, record).  Advances
    // `transfer`: LogCurrent + 1, or on the last record LogTotal 0 and LogActive
    // and DialogPollActive cleared.
    static TransferStep step(LogTransfer& transfer, std::span<const std::uint8_t> payload);

    // LogCurrent + "개 데이터" + CR + "저장됨!!"
    static std::string completionMessage(int count);
};

}  // namespace mvr::device
