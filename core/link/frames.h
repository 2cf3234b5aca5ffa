#pragma once
// Request builders and link envelopes.  The builders return the bare frame
// (unit id through the last data byte) and keep no state; the envelope of the
// active link is added by `LinkFraming`, which the engine owns.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mvr::link {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kUnitId = 0x01;
// Passed as b or c to `SendPrivateRequest`: the byte is left out.
inline constexpr std::uint8_t kNoByte = 0xFF;
inline constexpr std::size_t kTcpHeaderSize = 6;
inline constexpr std::size_t kCrcSize = 2;

enum class LinkMode : std::uint8_t { Serial = 0, Tcp = 1, None = 2 };

// Hexadecimal text without prefix; "" counts as 0.  std::nullopt for a text
// that is not hexadecimal or does not fit in 32 bits.
std::optional<std::uint32_t> HexTextToInt(std::string_view text);
std::uint16_t UnpackWord16(std::uint8_t high, std::uint8_t low);

// 01 04 start count.  The text form takes hexadecimal text ("0001", "007F");
// text that does not convert gives an empty frame (nothing to send).
Bytes ReadRegisters(std::string_view startHex, std::string_view countHex);
Bytes ReadRegisters(std::uint16_t start, std::uint16_t count);
// 01 06 register value.  A negative value is passed as its 16-bit two's complement.
Bytes WriteRegister(std::uint16_t reg, std::uint16_t value);
// 01 fn 00 L a [b] [c]: b and c are left out when they are kNoByte.
Bytes SendPrivateRequest(std::string_view functionHex, std::uint8_t a, std::uint8_t b = kNoByte,
                         std::uint8_t c = kNoByte);
// 01 fn L(2) data: the private layout, as the block-writing dialogs send it.
Bytes PrivateFrame(std::uint8_t function, std::span<const std::uint8_t> data);
// unit fn 00 L logType subCode [record high, record low]; the record number is
// left out for sub-code 1.
Bytes SendLogRequest(std::uint8_t unit, std::uint8_t function, std::uint8_t logType,
                     std::uint8_t subCode, std::uint16_t record);

// frame, CRC low, CRC high.
Bytes SerialEnvelope(std::span<const std::uint8_t> frame);
// counter(2) 00 00 length(2) frame.
Bytes TcpEnvelope(std::uint16_t transactionCounter, std::span<const std::uint8_t> frame);

// The TCP side's per-run state: `TransactionCounter` and `LastRequestFunction`
// live for the whole run and survive disconnects.
class LinkFraming {
public:
    // Serial: adds the CRC.  TCP: advances the counter (0xFFFF wraps to 0),
    // records the function code and adds the header.  None: empty.
    Bytes wrap(LinkMode mode, std::span<const std::uint8_t> frame);
    Bytes wrapTcp(std::span<const std::uint8_t> frame);

    std::uint16_t transactionCounter() const { return transactionCounter_; }
    std::uint8_t lastRequestFunction() const { return lastRequestFunction_; }
    void setTransactionCounter(std::uint16_t value) { transactionCounter_ = value; }

private:
    std::uint16_t transactionCounter_ = 0;
    std::uint8_t lastRequestFunction_ = 0;
};

}  // namespace mvr::link
