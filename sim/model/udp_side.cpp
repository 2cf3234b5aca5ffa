// The controller's UDP service port: status, the four settings frames, the
// alarm log and the firmware update.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "core/util/byte_reader.h"
#include "sim/model/controller_model.h"
#include "sim/model/sim_registers.h"

namespace mvr::sim {
namespace {

using util::ByteReader;

// A datagram is four header bytes, a four-byte code and a body. Header and code must belong
// together, or it gets no answer.
constexpr std::array<std::uint8_t, 4> kServiceHeader{0xCC, 0xCC, 0xAA, 0xAA};
constexpr std::array<std::uint8_t, 4> kUpdateHeader{0x12, 0x12, 0x34, 0x34};

constexpr std::uint32_t kStatusRequest = 0x00421253;
constexpr std::uint32_t kStatusReply = 0x00421225;
constexpr std::uint32_t kIpSettings = 0x00987654;
constexpr std::uint32_t kIpAck = 0x00987611;
constexpr std::uint32_t kAclSettings = 0x00983210;
constexpr std::uint32_t kAclAck = 0x00983211;
constexpr std::uint32_t kAlarmSettings = 0x00981234;
constexpr std::uint32_t kAlarmAck = 0x00981211;
constexpr std::uint32_t kOperationSettings = 0x00985678;
constexpr std::uint32_t kOperationAck = 0x00985611;
constexpr std::uint32_t kLogRequest = 0x00123456;
constexpr std::uint32_t kLogReply = 0x00123478;
constexpr std::uint32_t kUpdate = 0x00401010;
constexpr std::uint32_t kUpdateReply = 0x00401810;

// Bytes of firmware image in a full packet; the last packet may be shorter.
constexpr std::size_t kPacketSize = 200;

// Update reply results besides 0 (accepted).
constexpr std::uint16_t kUpdateNoSession = 2;
// Also the result for a packet of the wrong size and for an end frame that comes before all
// packets have arrived.
constexpr std::uint16_t kUpdateOutOfOrder = 3;
// For packet number 0 and for an unknown step.
constexpr std::uint16_t kUpdateBadFrame = 4;

// High byte first, as in the rest of the service frames.
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// `room`: the whole reply's size, taken at once rather than grown byte by byte.
Bytes envelope(const std::array<std::uint8_t, 4>& header, std::uint32_t code,
               std::size_t room = 16) {
    Bytes out;
    out.reserve(room);
    out.insert(out.end(), header.begin(), header.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(code >> shift));
    return out;
}

// Returns -1 for anything that is not a hex digit; the access-list frame is refused on that value
// before it writes anything.
int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Register written by each word of the operation-settings frame, in mask-bit order.
constexpr std::uint16_t kOperationRegisters[16] = {0x30, 0x31, 0x32, 0x44, 0x37, 0x48, 0x49, 0x4A,
                                                   0x5C, 0x5F, 0x38, 0x39, 0x3A, 0x3F, 0x40, 0x4F};

}  // namespace

// The layout is purely positional, so adding or dropping one value shifts all that follow. It
// comes to 319 bytes: 8 of envelope, one zero, 124 for W0-W61, 14 for the addresses and X, 86 for
// C0-C85 and 86 for G0-G42.
Bytes ControllerModel::statusReply() const {
    Bytes out = envelope(kServiceHeader, kStatusReply, 320);
    out.push_back(0x00);
    auto r = [this](std::uint16_t a) { return reg(a); };
    // W0-W61.
    for (std::uint16_t a = 0x01; a <= 0x06; ++a) put16(out, r(a));
    for (std::uint16_t a : {0x07, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F}) put16(out, r(a));
    for (int g = 0; g < 5; ++g) put16(out, r(regs::kAlarmWords + g));
    for (int g = 0; g < 5; ++g) put16(out, r(regs::kUsedMasks + g));
    put16(out, static_cast<std::uint16_t>(systemInfo_[0] << 8 | systemInfo_[1]));
    put16(out, static_cast<std::uint16_t>(systemInfo_[2] << 8 | systemInfo_[3]));
    put16(out, r(regs::kEthernetStatus));
    put16(out, r(regs::kTcpCounters));
    // Leaves out bits 8-12, which say which contacts are in use.
    put16(out, r(regs::kDryContacts) & 0x1F);
    put16(out, r(regs::kUsedMasks + 4) & 0x03);
    put16(out, r(regs::kRect1Status) & 0xFF);
    put16(out, r(regs::kRect2Status) & 0xFF);
    // These come from the state that runPlant fills in, not from registers.
    for (const RectifierState& u : rectifiers_) {
        put16(out, u.dcVoltage);
        put16(out, u.dcCurrent);
    }
    for (std::uint16_t a : {0x30, 0x26, 0x31, 0x32, 0x37, 0x38, 0x44, 0x50, 0x51, 0x52, 0x53, 0x55,
                            0x56, 0x58, 0x59, 0x6C, 0x6D, 0x6E, 0x6F})
        put16(out, r(a));
    put16(out, r(regs::kTcpFlag));
    put16(out, r(regs::kTcpResetCount));
    put16(out, r(regs::kWatchdogCount));
    // Each MAC byte takes a whole word, while the addresses after it are packed as single bytes.
    for (std::uint8_t b : network_.mac) put16(out, b);
    // B0-B11, X.
    out.insert(out.end(), network_.ip.begin(), network_.ip.end());
    out.insert(out.end(), network_.mask.begin(), network_.mask.end());
    out.insert(out.end(), network_.gateway.begin(), network_.gateway.end());
    put16(out, r(regs::kAclEnabled));
    // C0-C85.
    for (std::uint16_t a = regs::kAclRanges; a <= regs::kAclRangesLast; ++a) put16(out, r(a));
    for (std::uint16_t a = regs::kDefaultRanges; a < regs::kDefaultRanges + 16; ++a)
        put16(out, r(a));
    for (std::uint16_t a = regs::kDefaultRange5; a < regs::kDefaultRange5 + 4; ++a)
        put16(out, r(a));
    // The device id is five bytes: the low byte of its first register, then two full words.
    out.push_back(static_cast<std::uint8_t>(r(regs::kDeviceId) & 0xFF));
    put16(out, r(regs::kDeviceId + 1));
    put16(out, r(regs::kDeviceId + 2));
    out.push_back(static_cast<std::uint8_t>(r(regs::kEthernetSpeed) & 0xFF));
    // G0-G42, the settings block.  G10-G13 and G17-G30 carry the neighbouring
    // settings so that the block is never left with stale bytes.
    for (int g = 0; g < 5; ++g) put16(out, r(regs::kUsedMasks + g));
    for (std::uint16_t a :
         {0x30, 0x31, 0x32, 0x44, 0x37, 0x33, 0x34, 0x35, 0x36, 0x48, 0x49, 0x4A, 0x4B,
          0x4C, 0x4D, 0x4E, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
          0x5F, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x4F})
        put16(out, r(a));
    return out;
}

// Answers one datagram; an empty result means that no reply is sent. The request time is noted
// before any check, so even an unknown datagram puts off the three-minute end of the alarm test in
// stepSecond.
Bytes ControllerModel::handleDatagram(std::span<const std::uint8_t> datagram) {
    ++requestCount_;
    lastRequestSecond_ = plantSeconds_;
    ByteReader rd(datagram);
    const auto head = rd.bytes(4);
    const auto code = rd.u32be();
    // Fewer than eight bytes end here, which also makes the subspan at offset 8 below valid.
    if (!head || !code) return {};
    const bool service = std::equal(head->begin(), head->end(), kServiceHeader.begin());
    const bool update = std::equal(head->begin(), head->end(), kUpdateHeader.begin());
    if (*code == kUpdate && update) return handleUpdate(datagram);
    if (!service) return {};
    const auto body = datagram.subspan(8);

    switch (*code) {
        case kStatusRequest:
            return statusReply();
        case kIpSettings: {
            // A short body or refused writes leave the settings as they were and get no
            // acknowledgement; the other settings frames do the same.
            if (body.size() < 12 || options_.refuseWrites) return {};
            std::copy(body.begin(), body.begin() + 4, network_.ip.begin());
            std::copy(body.begin() + 4, body.begin() + 8, network_.mask.begin());
            std::copy(body.begin() + 8, body.begin() + 12, network_.gateway.begin());
            recordEvent(Channel::Udp, 22, 1, 1, 0);
            return envelope(kServiceHeader, kIpAck);
        }
        case kAclSettings: {
            // The fixed part is 43 bytes: two mask digits, one use digit and five ranges of eight
            // bytes. The device id follows as ten hex digits.
            if (body.size() < 43 || options_.refuseWrites) return {};
            const int mask1 = hexDigit(body[0]);
            const int mask2 = hexDigit(body[1]);
            const int use = body[2] >= '0' && body[2] <= '9' ? body[2] - '0' : -1;
            const auto idText = body.subspan(43);
            std::array<int, 10> digits{};
            bool idOk = idText.size() == 10;
            // Stops at the first bad digit. The result matters only if the mask asks for the id to
            // be changed.
            for (std::size_t i = 0; idOk && i < 10; ++i)
                idOk = (digits[i] = hexDigit(idText[i])) >= 0;
            // A malformed frame is not acknowledged, so the tool never reports it as set.
            if (mask1 < 0 || mask2 < 0 || use < 0 || ((mask2 & 4) && !idOk)) return {};
            // From here on the frame is known to be well formed, so a bad one cannot be half
            // applied. Bit 0 of mask1 is the use flag, its bits 1-3 are ranges 0-2, bits 0-1 of
            // mask2 are ranges 3-4 and bit 2 is the id. A mask1 digit of 5 sets the use flag and
            // range 1.
            if (mask1 & 1)
                applyRegisterWrite(regs::kAclEnabled, static_cast<std::uint16_t>(use),
                                   Channel::Udp);
            for (int range = 0; range < 5; ++range) {
                const bool changed =
                    range < 3 ? (mask1 >> (range + 1)) & 1 : (mask2 >> (range - 3)) & 1;
                if (!changed) continue;
                // Range 2 starts at 3 + 16 = 19 and holds four words, high byte first.
                const auto bytes = body.subspan(3 + 8 * range, 8);
                for (int w = 0; w < 4; ++w)
                    applyRegisterWrite(
                        static_cast<std::uint16_t>(regs::kAclRanges + 4 * range + w),
                        static_cast<std::uint16_t>(bytes[2 * w] << 8 | bytes[2 * w + 1]),
                        Channel::Udp);
            }
            if (mask2 & 4) {
                // Joins two digits into a byte, so the id 0102030405 is written as 0x01, 0x0203
                // and 0x0405.
                auto pair = [&](int i) { return digits[i] << 4 | digits[i + 1]; };
                applyRegisterWrite(regs::kDeviceId, static_cast<std::uint16_t>(pair(0)),
                                   Channel::Udp);
                applyRegisterWrite(regs::kDeviceId + 1,
                                   static_cast<std::uint16_t>(pair(2) << 8 | pair(4)),
                                   Channel::Udp);
                applyRegisterWrite(regs::kDeviceId + 2,
                                   static_cast<std::uint16_t>(pair(6) << 8 | pair(8)),
                                   Channel::Udp);
            }
            return envelope(kServiceHeader, kAclAck);
        }
        case kAlarmSettings: {
            // Five words with no change mask: each group's used mask is written on every such
            // frame.
            if (body.size() < 10 || options_.refuseWrites) return {};
            for (int g = 0; g < 5; ++g)
                applyRegisterWrite(static_cast<std::uint16_t>(regs::kUsedMasks + g),
                                   static_cast<std::uint16_t>(body[2 * g] << 8 | body[2 * g + 1]),
                                   Channel::Udp);
            return envelope(kServiceHeader, kAlarmAck);
        }
        case kOperationSettings: {
            if (body.size() < 34 || options_.refuseWrites) return {};
            ByteReader ops(body);
            // The size check covers the mask and sixteen words, so these reads cannot come back
            // empty.
            const std::uint16_t mask = *ops.u16be();
            for (int i = 0; i < 16; ++i) {
                // Read even if its mask bit is clear, or the later values would shift. A mask of
                // 0x0009 writes the first and fourth words, to registers 0x30 and 0x44.
                const std::uint16_t value = *ops.u16be();
                // An item the controller cannot take (a wrong test code) is left as it was.
                if ((mask >> i) & 1)
                    applyRegisterWrite(kOperationRegisters[i], value, Channel::Udp);
            }
            return envelope(kServiceHeader, kOperationAck);
        }
        case kLogRequest: {
            ByteReader lr(body);
            lr.skip(2);
            const auto kind = lr.u8();
            // Required for both kinds, though the count request makes no use of it.
            const auto value = lr.u16be();
            if (!kind || !value) return {};
            Bytes out = envelope(kServiceHeader, kLogReply);
            out.push_back(*kind);
            // Kind 1 asks for the number of alarm records, capped to fit 16 bits; kind 2 asks for
            // one record, and a number with no record gets no answer.
            if (*kind == 1) {
                put16(out,
                      static_cast<std::uint16_t>(std::min(logs_.count(LogKind::Alarm), 0xFFFF)));
                return out;
            }
            if (*kind == 2) {
                const auto record = logs_.record(LogKind::Alarm, *value);
                if (!record) return {};
                out.insert(out.end(), record->begin(), record->end());
                return out;
            }
            return {};
        }
        default:
            return {};
    }
}

// Runs the update as a session: a start frame, numbered packets, then an end frame. update_
// collects the running transfer and firmware_ keeps the last image that was ended, so a new start
// does not touch that image.
Bytes ControllerModel::handleUpdate(std::span<const std::uint8_t> datagram) {
    // Nobody may be taking the notices (a model used in-process): keep the latest.
    if (notices_.size() > 200) notices_.erase(notices_.begin(), notices_.begin() + 100);
    auto reply = [](std::uint16_t result, std::uint16_t value) {
        Bytes out = envelope(kUpdateHeader, kUpdateReply);
        put16(out, result);
        put16(out, value);
        return out;
    };
    ByteReader rd(datagram);
    rd.skip(8);
    // The first word selects the step. The second is the number of full packets at the start, the
    // packet number during the transfer and the length of the last partial packet at the end.
    const auto a = rd.u16be();
    const auto b = rd.u16be();
    if (!a || !b) return {};
    const auto chunk = datagram.subspan(12);
    char line[160];

    if (*a == 0x0000) {
        if (options_.updateBusyOnce) {
            options_.updateBusyOnce = false;
            notices_.push_back("firmware: start refused, already in update mode");
            return reply(1, 0);
        }
        if (update_.active) notices_.push_back("firmware: restarted before the end frame");
        // A start frame is accepted in the middle of a transfer and throws away what had been
        // collected.
        update_ = UpdateSession{};
        update_.active = true;
        refuseRepeatedEnd_ = false;
        update_.fullPackets = *b;
        notices_.push_back("firmware: start, " + std::to_string(*b) + " full packets");
        return reply(0, 0);
    }
    if (*a == 0x0001) {
        if (!update_.active) return reply(kUpdateNoSession, *b);
        // Packets count from 1, so 0 cannot be one.
        if (*b == 0) return reply(kUpdateBadFrame, 0);
        if (*b < update_.nextPacket) {
            // A retry of a packet already taken: acknowledge again, keep one copy.
            std::snprintf(line, sizeof line, "firmware: packet %u again, not stored", unsigned(*b));
            notices_.push_back(line);
            return reply(0, *b);
        }
        // Packets up to the announced count must be exactly 200 bytes; one after them may hold 1
        // to 200.
        const bool fullExpected = *b <= update_.fullPackets;
        if (*b > update_.nextPacket || (fullExpected && chunk.size() != kPacketSize) ||
            chunk.size() > kPacketSize || chunk.empty()) {
            std::snprintf(
                line, sizeof line,
                "firmware: packet %u out of order or malformed (%zu bytes, expected packet %u)",
                unsigned(*b), chunk.size(), unsigned(update_.nextPacket));
            notices_.push_back(line);
            // The value is the last packet taken, not the one refused: if packet 5 is due and 7
            // comes, it is 4.
            return reply(kUpdateOutOfOrder, static_cast<std::uint16_t>(update_.nextPacket - 1));
        }
        // Only the packet that is due gets this far, so appending keeps the image in order without
        // offsets.
        update_.data.insert(update_.data.end(), chunk.begin(), chunk.end());
        ++update_.nextPacket;
        return reply(0, *b);
    }
    if (*a == 2 || *a == 4 || *a == 8) {
        // The session is gone once an end frame has been accepted, so a repeat is recognised by
        // the mode kept in firmware_. A repeated discard is not, because mode 8 leaves complete
        // false.
        if (!update_.active) {
            // The reply to an end frame was lost and the frame came again.
            if (firmware_.complete && firmware_.mode == *a && !refuseRepeatedEnd_)
                return reply(0, *a);
            return reply(kUpdateNoSession, *a);
        }
        const std::size_t tail = *b;
        // Three full packets and a tail of 50 mean four packets and 650 bytes; a last packet
        // padded to 200 leaves 800 bytes, cut to 650 below.
        const std::size_t packets = update_.fullPackets + (tail ? 1 : 0);
        const std::size_t length = std::size_t(update_.fullPackets) * kPacketSize + tail;
        if (tail >= kPacketSize || std::size_t(update_.nextPacket - 1) != packets ||
            update_.data.size() < length) {
            std::snprintf(line, sizeof line, "firmware: incomplete, %u of %zu packets",
                          unsigned(update_.nextPacket - 1), packets);
            notices_.push_back(line);
            // A failed end closes the session, so the transfer has to begin again with a start
            // frame.
            update_.active = false;
            return reply(kUpdateOutOfOrder, *a);
        }
        update_.data.resize(length);  // the tail's padding is not part of the image
        firmware_.complete = *a != 8;
        firmware_.mode = *a;
        firmware_.length = length;
        // The low 16 bits of the sum of all image bytes, without the padding.
        firmware_.byteSum = static_cast<std::uint16_t>(
            std::accumulate(update_.data.begin(), update_.data.end(), 0u) & 0xFFFF);
        // Has to come before update_ is reset, which empties the data.
        firmware_.bytes = update_.data;
        update_ = UpdateSession{};
        if (*a == 8) {
            notices_.push_back("firmware: data discarded");
        } else {
            std::snprintf(line, sizeof line, "firmware: received %zu bytes, sum 0x%04X, mode %u",
                          length, unsigned(firmware_.byteSum), unsigned(*a));
            notices_.push_back(line);
            recordEvent(Channel::Udp, 21, 1, 1, 0);
        }
        // Plays a lost answer: the image is already stored, but the sender hears nothing. With
        // refuseRepeatedEnd_ set, a repeated end frame gets kUpdateNoSession until a start frame
        // clears it.
        if (options_.updateEndAnswerLostOnce) {
            options_.updateEndAnswerLostOnce = false;
            refuseRepeatedEnd_ = true;
            notices_.push_back("firmware: the answer to the end frame is lost");
            return {};
        }
        return reply(0, *a);
    }
    // Reached by a step that is neither start, packet nor one of the three end modes; the step
    // comes back as the value.
    return reply(kUpdateBadFrame, *a);
}

}  // namespace mvr::sim
