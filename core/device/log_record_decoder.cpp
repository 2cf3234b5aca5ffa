/*
 * Turns raw alarm, data and event log records into text cells for a grid row, and moves a log
 * transfer on by one record per accepted reply. step() picks the layout from the transfer's log
 * type, passes the bytes after the reply head to decodeRecord(), and advances the transfer only
 * when that yields cells. Each record decoder compares the length with its layout size first and
 * then reads the fields in wire order, which is what lets the shared helpers use every read
 * unchecked. Progress lives in the LogTransfer the caller passes in.
 */
#include "core/device/log_record_decoder.h"

#include "core/device/event_vocabulary.h"
#include "core/device/formatters.h"
#include "core/util/byte_reader.h"

namespace mvr::device {
namespace {

using util::ByteReader;

constexpr std::size_t kReplyHeadSize = 4;  // length (2), log kind, sub-command
constexpr char kTotalPrefix[] = "전체 : ";
constexpr char kSavedCount[] = "개 데이터";
constexpr char kSaved[] = "저장됨!!";

// Columns 0-2 from the 8-byte head; the reader is left after it.
std::vector<std::string> headCells(int rowNumber, ByteReader& r) {
    r.skip(2);  // record index echo
    int f[6];
    // Wire order is year, month, day, hour, minute, second; with the two skipped bytes these six
    // make up the 8-byte head.
    for (int& v : f) v = *r.u8();
    return {FormatZeroPadded(rowNumber, 3),
            "20" + FormatDecimalPadded(f[0], 2) + "-" + FormatDecimalPadded(f[1], 2) + "-" +
                FormatDecimalPadded(f[2], 2),
            FormatDecimalPadded(f[3], 2) + ":" + FormatDecimalPadded(f[4], 2) + ":" +
                FormatDecimalPadded(f[5], 2)};
}

// Columns 0-9 of a data or alarm record, whose size has been checked.
std::vector<std::string> measurementCells(int rowNumber, ByteReader& r) {
    auto cells = headCells(rowNumber, r);
    // Seven words follow the head, 8 + 7 * 2 = 22 bytes, so a data record ends here and an alarm
    // record has four bytes left.
    const int ac = *r.u16be();
    const int dc = *r.u16be();
    const int load = *r.u16be();
    // Held without a sign: a word of 0xFFFF is 65535 here, and reading it as negative is left to
    // FormatSigned.
    const int batteryCurrent = *r.u16be();
    const int temp1 = *r.u16be();
    const int temp2 = *r.u16be();
    const int controllerTemp = *r.u16be();
    cells.push_back(FormatZeroPadded(ac, 3) + " V");
    cells.push_back(FormatTenthsPadded(dc) + " V");
    cells.push_back(FormatZeroPadded(load, 3) + " A");
    cells.push_back(FormatSigned(batteryCurrent) + " A");
    cells.push_back(FormatSigned(temp1) + " C");
    cells.push_back(FormatSigned(temp2) + " C");
    cells.push_back(FormatSigned(controllerTemp) + " C");
    return cells;
}

}  // namespace

std::optional<std::vector<std::string>> LogRecordDecoder::decodeDataRecord(
    int rowNumber, std::span<const std::uint8_t> record) {
    // Only a minimum: a longer record is accepted and its extra bytes are ignored.
    if (record.size() < kDataRecordSize) return std::nullopt;
    ByteReader r(record);
    return measurementCells(rowNumber, r);
}

std::optional<std::vector<std::string>> LogRecordDecoder::decodeAlarmRecord(
    int rowNumber, std::span<const std::uint8_t> record) {
    if (record.size() < kAlarmRecordSize) return std::nullopt;
    ByteReader r(record);
    auto cells = measurementCells(rowNumber, r);
    // These reads depend on measurementCells() having left the reader at byte 22.
    const int group = *r.u8();
    const int bit = *r.u8();
    const int state = *r.u8();
    const int cause = *r.u8();
    cells.push_back(AlarmLogText(group, bit, state, cause));
    return cells;
}

std::optional<std::vector<std::string>> LogRecordDecoder::decodeEventRecord(
    int rowNumber, std::span<const std::uint8_t> record) {
    if (record.size() < kEventRecordSize) return std::nullopt;
    ByteReader r(record);
    auto cells = headCells(rowNumber, r);
    const int source = *r.u8();
    const int type = *r.u8();
    const int item = *r.u8();
    const int subItem = *r.u8();
    const std::uint16_t value = *r.u16be();
    // Item, sub-item and value have no meaning alone, so each text call also gets the type and the
    // fields above it.
    cells.push_back(EventSourceName(source));
    cells.push_back(EventTypeName(type));
    cells.push_back(EventItemText(type, item));
    cells.push_back(EventSubItemText(type, item, subItem));
    cells.push_back(EventValueText(type, item, subItem, value));
    return cells;
}

std::optional<std::vector<std::string>> LogRecordDecoder::decodeRecord(
    LogKind kind, int rowNumber, std::span<const std::uint8_t> record) {
    switch (kind) {
        case LogKind::Alarm:
            return decodeAlarmRecord(rowNumber, record);
        case LogKind::Data:
            return decodeDataRecord(rowNumber, record);
        case LogKind::Event:
            return decodeEventRecord(rowNumber, record);
    }
    // Reached when the kind was cast from a log byte other than 1, 2 or 3.
    return std::nullopt;
}

std::size_t LogRecordDecoder::recordSize(LogKind kind) {
    switch (kind) {
        case LogKind::Alarm:
            return kAlarmRecordSize;
        case LogKind::Data:
            return kDataRecordSize;
        case LogKind::Event:
            return kEventRecordSize;
    }
    return kAlarmRecordSize;
}

std::string LogRecordDecoder::completionMessage(int count) {
    return std::to_string(count) + kSavedCount + "\r" + kSaved;
}

TransferStep LogRecordDecoder::step(LogTransfer& t, std::span<const std::uint8_t> payload) {
    TransferStep out;
    const bool eventLog = t.LogType == LogKind::Event;
    // Window, gauge and label are filled before any return, so even a reply that is not due
    // carries them.
    out.window = eventLog ? HistoryWindow::Event : HistoryWindow::AlarmData;
    // A record can arrive after the transfer ended (LogTotal back to 0).
    out.gaugePercent =
        t.LogTotal > 0 ? static_cast<int>(static_cast<long long>(t.LogCurrent) * 100 / t.LogTotal)
                       : 0;
    out.totalLabel = kTotalPrefix + std::to_string(t.LogTotal);

    // Also stops an empty log, where LogTotal 0 is below LogCurrent 1. Neither decoded nor
    // rejected is set, which tells this case from a short record.
    if (!t.LogActive || t.LogTotal < t.LogCurrent) return out;

    // A body of four bytes or fewer becomes an empty record, which decodeRecord() then refuses as
    // too short.
    const auto record = payload.size() > kReplyHeadSize ? payload.subspan(kReplyHeadSize)
                                                        : std::span<const std::uint8_t>();
    const LogKind kind = eventLog                      ? LogKind::Event
                         : t.LogType == LogKind::Alarm ? LogKind::Alarm
                                                       : LogKind::Data;
    auto cells = decodeRecord(kind, t.LogCurrent, record);
    if (!cells) {
        out.rejected = true;
        return out;
    }
    out.decoded = true;
    out.rowNumber = t.LogCurrent;
    out.cells = std::move(*cells);

    // With LogTotal 3, the replies for records 1 and 2 move LogCurrent to 2 and 3, and the third
    // ends the transfer with LogCurrent still at 3.
    if (t.LogTotal == t.LogCurrent) {
        out.completed = true;
        out.completionMessage = completionMessage(t.LogCurrent);
        if (eventLog) {
            out.buttons = {{HistoryWindow::Event, "bbtClose", true},
                           {HistoryWindow::Event, "bbtFileSave", true}};
        } else {
            out.buttons = {{HistoryWindow::AlarmData, "bbtReqStop", false},
                           {HistoryWindow::AlarmData, "bbtNewInfo", true},
                           {HistoryWindow::AlarmData, "bbtClose", true},
                           {HistoryWindow::AlarmData, "bbtFileSave", true},
                           {HistoryWindow::AlarmData, "bbtFileOpen", true}};
        }
        t.LogTotal = 0;
        t.LogActive = false;
        t.DialogPollActive = false;
    } else {
        // rowNumber was copied before this, so the cells keep their own row while LogCurrent names
        // the next record.
        t.LogCurrent += 1;
        out.buttons = {{HistoryWindow::AlarmData, "bbtClose", false},
                       {HistoryWindow::Event, "bbtClose", false}};
    }
    return out;
}

}  // namespace mvr::device
