/*
 * Builds requests for the controller's alarm log and turns the replies into text for a history
 * grid. LogReplyKind sorts the datagrams, and both decoders go through it and check the length
 * before reading a field, so a datagram of another kind or a short one gives nullopt.
 * DecodeLogRecord formats the readings itself and leaves the alarm column to LogAlarmText. No
 * state is carried from one call to the next.
 */
#include "core/udp/alarm_log.h"

#include "core/device/alarm_catalogue.h"
#include "core/device/formatters.h"
#include "core/util/byte_reader.h"

namespace mvr::udp {
namespace {

// The leading space belongs to the text, because LogAlarmText puts it between " (" and " )": code
// 0 shows as " ( COM )". Code 3 and other unlisted codes give an empty text, which leaves " ( )".
std::string faultText(int code) {
    switch (code) {
        case 0:
            return " COM";
        case 1:
            return " OUT";
        case 2:
            return " AF";
        case 4:
            return " OV";
        case 5:
            return " OT";
        case 6:
            return " FF";
        case 7:
            return " UV";
        default:
            return "";
    }
}

bool isLogReply(std::span<const std::uint8_t> d) {
    return ReadCommandCode(d) == static_cast<std::uint32_t>(CommandCode::LogReply);
}

}  // namespace

Bytes BuildLogRequest(std::array<std::uint8_t, 2> seq, std::uint8_t kind, std::uint16_t value) {
    Bytes body{seq[0], seq[1], kind};
    AppendBigEndian16(body, value);
    return BuildFrame(kServiceHeader, CommandCode::LogRequest, body);
}

std::optional<std::uint8_t> LogReplyKind(std::span<const std::uint8_t> datagram) {
    if (!isLogReply(datagram)) return std::nullopt;
    return util::byteAt(datagram, kEnvelopeLength);
}

std::optional<std::uint16_t> DecodeLogCount(std::span<const std::uint8_t> datagram) {
    // An empty optional compares unequal to a number, so a datagram that is no log reply is turned
    // away by the same test as one of the wrong kind.
    if (LogReplyKind(datagram) != kLogKindCount || datagram.size() < kLogCountReplyLength)
        return std::nullopt;
    util::ByteReader r(datagram);
    r.skip(kEnvelopeLength + 1);
    return r.u16be();
}

std::optional<LogRecord> DecodeLogRecord(std::span<const std::uint8_t> datagram) {
    if (LogReplyKind(datagram) != kLogKindRecord || datagram.size() < kLogRecordReplyLength)
        return std::nullopt;
    // Reads follow the wire order: index (2 bytes), date and time (6), seven 16-bit readings (14),
    // then group, number, occurred and fault (4). With the 9 bytes skipped in front that makes the
    // 35 required, so a read added or moved here shifts the ones after it.
    util::ByteReader r(datagram);
    r.skip(kEnvelopeLength + 1);
    LogRecord rec;
    rec.index = r.u16be().value_or(0);
    const auto t = r.bytes(6);
    std::array<std::uint16_t, 7> w{};
    for (auto& v : w) v = r.u16be().value_or(0);
    const int group = r.u8().value_or(0);
    const int number = r.u8().value_or(0);
    const bool occurred = r.u8().value_or(0) != 0;
    const int fault = r.u8().value_or(0);
    // A zero from value_or(0) would look like a real reading, so the whole record is dropped if
    // the reader is not ok.
    if (!r.ok() || !t) return std::nullopt;
    const auto& tm = *t;
    // Ten cells for heading indexes 1 to 10; "Ord" at index 0 is not filled here. The year byte
    // counts from 2000: 24, 3, 5 becomes 2024-03-05.
    rec.cells = {
        "20" + device::FormatDecimalPadded(tm[0], 2) + "-" + device::FormatDecimalPadded(tm[1], 2) +
            "-" + device::FormatDecimalPadded(tm[2], 2),
        device::FormatDecimalPadded(tm[3], 2) + ":" + device::FormatDecimalPadded(tm[4], 2) + ":" +
            device::FormatDecimalPadded(tm[5], 2),
        device::FormatZeroPadded(w[0], 3) + " V",
        device::FormatTenthsPadded(w[1]) + " V",
        device::FormatZeroPadded(w[2], 3) + " A",
        device::FormatSigned(w[3]) + " A",
        device::FormatSigned(w[4]) + " C",
        device::FormatSigned(w[5]) + " C",
        device::FormatSigned(w[6]) + " C",
        LogAlarmText(group, number, occurred, fault),
    };
    return rec;
}

std::string LogAlarmText(int group, int number, bool occurred, int faultCode) {
    std::string text;
    // A group outside 1-5 adds no name, yet a cleared alarm still gets " Recov" below.
    if (group >= 1 && group <= 4)
        text = std::string(device::AlarmCatalogue::name(group, number));
    else if (group == 5)
        text = std::string(device::AlarmCatalogue::name(group, number)) + " (" +
               faultText(faultCode) + " )";
    if (!occurred) text += " Recov";
    return text;
}

const std::array<const char*, 11>& LogHeadings() {
    static const std::array<const char*, 11> kHeadings{"Ord",    "DATE",  "TIME",  "AC(V)",
                                                       "DC(V)",  "LC(A)", "BC(A)", "BT1(C)",
                                                       "BT2(C)", "RT(C)", "Alarm"};
    return kHeadings;
}

}  // namespace mvr::udp
