/*
 * Builds request frames and puts the envelope of the active link round them. The builders give the
 * bare frame; LinkFraming::wrap() then picks the serial CRC or the TCP header. Words go out high
 * byte first, the serial CRC being the exception. Only LinkFraming keeps state: each TCP wrap uses
 * up a counter value, so a request sent again goes out under a new one.
 */
#include "core/link/frames.h"

#include <array>

#include "core/link/crc.h"

namespace mvr::link {

std::optional<std::uint32_t> HexTextToInt(std::string_view text) {
    std::uint32_t value = 0;
    // Eight digits fill 32 bits, so the shift below cannot lose any. Leading zeros count towards
    // the eight.
    if (text.size() > 8) return std::nullopt;
    for (char ch : text) {
        std::uint32_t digit = 0;
        if (ch >= '0' && ch <= '9') {
            digit = static_cast<std::uint32_t>(ch - '0');
        } else if (ch >= 'A' && ch <= 'F') {
            digit = static_cast<std::uint32_t>(ch - 'A' + 10);
        } else if (ch >= 'a' && ch <= 'f') {
            digit = static_cast<std::uint32_t>(ch - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // "7F" gives 7, then 7 * 16 + 15 = 127.
        value = value << 4 | digit;
    }
    return value;
}

std::uint16_t UnpackWord16(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high * 256 + low);
}

namespace {
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}
}  // namespace

Bytes ReadRegisters(std::uint16_t start, std::uint16_t count) {
    Bytes f{kUnitId, 0x04};
    put16(f, start);
    put16(f, count);
    return f;
}

Bytes ReadRegisters(std::string_view startHex, std::string_view countHex) {
    const auto start = HexTextToInt(startHex);
    const auto count = HexTextToInt(countHex);
    // The text may hold up to 32 bits; without the range check the casts would turn "10001" into
    // register 1.
    if (!start || !count || *start > 0xFFFF || *count > 0xFFFF) return {};
    return ReadRegisters(static_cast<std::uint16_t>(*start), static_cast<std::uint16_t>(*count));
}

Bytes WriteRegister(std::uint16_t reg, std::uint16_t value) {
    Bytes f{kUnitId, 0x06};
    put16(f, reg);
    put16(f, value);
    return f;
}

Bytes PrivateFrame(std::uint8_t function, std::span<const std::uint8_t> data) {
    // The length field has 16 bits, so the data is cut to what it can state and the two agree.
    const std::size_t size = data.size() > 0xFFFF ? 0xFFFF : data.size();
    Bytes f;
    f.reserve(4 + size);
    f.push_back(kUnitId);
    f.push_back(function);
    put16(f, static_cast<std::uint16_t>(size));
    f.insert(f.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    return f;
}

Bytes SendPrivateRequest(std::string_view functionHex, std::uint8_t a, std::uint8_t b,
                         std::uint8_t c) {
    const auto function = HexTextToInt(functionHex);
    if (!function || *function > 0xFF) return {};
    Bytes data{a};
    if (b != kNoByte) data.push_back(b);
    // Tested apart from b: with b left out and c given, c moves up to the second place.
    if (c != kNoByte) data.push_back(c);
    return PrivateFrame(static_cast<std::uint8_t>(*function), data);
}

Bytes SendLogRequest(std::uint8_t unit, std::uint8_t function, std::uint8_t logType,
                     std::uint8_t subCode, std::uint16_t record) {
    // One per log record a download asks for: built in place.
    std::array<std::uint8_t, 4> data{logType, subCode, static_cast<std::uint8_t>(record >> 8),
                                     static_cast<std::uint8_t>(record & 0xFF)};
    // For sub-code 1 the span ends before the record number, and the length field says 2 instead
    // of 4.
    Bytes f = PrivateFrame(function, std::span(data.data(), subCode != 1 ? 4 : 2));
    // PrivateFrame() has put kUnitId here. It is replaced before any envelope goes on, since the
    // serial CRC covers this byte.
    f[0] = unit;
    return f;
}

Bytes SerialEnvelope(std::span<const std::uint8_t> frame) {
    Bytes out(frame.begin(), frame.end());
    const std::uint16_t crc = ComputeCrc16(frame);
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return out;
}

Bytes TcpEnvelope(std::uint16_t transactionCounter, std::span<const std::uint8_t> frame) {
    Bytes out;
    out.reserve(kTcpHeaderSize + frame.size());
    put16(out, transactionCounter);
    // The protocol identifier of the Modbus TCP header, which is 0.
    out.push_back(0x00);
    out.push_back(0x00);
    // Counts the frame from the unit id on, not the header: a register read of six bytes gives 00
    // 06.
    put16(out, static_cast<std::uint16_t>(frame.size() > 0xFFFF ? 0xFFFF : frame.size()));
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

Bytes LinkFraming::wrapTcp(std::span<const std::uint8_t> frame) {
    transactionCounter_ = static_cast<std::uint16_t>(transactionCounter_ + 1);  // 0xFFFF wraps to 0
    // The function code is the second byte; a shorter frame leaves the last one recorded.
    if (frame.size() > 1) lastRequestFunction_ = frame[1];
    return TcpEnvelope(transactionCounter_, frame);
}

Bytes LinkFraming::wrap(LinkMode mode, std::span<const std::uint8_t> frame) {
    switch (mode) {
        case LinkMode::Serial:
            return SerialEnvelope(frame);
        case LinkMode::Tcp:
            return wrapTcp(frame);
        case LinkMode::None:
            break;
    }
    return {};
}

}  // namespace mvr::link
