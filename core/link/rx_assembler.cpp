#include "core/link/rx_assembler.h"

#include "core/link/crc.h"
#include "core/util/byte_reader.h"

namespace mvr::link {

namespace {
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::size_t kSerialExceptionLength = 5;  // unit, code, exception code, CRC
}  // namespace

void RxAssembler::setMode(LinkMode mode) {
    if (mode != mode_) reset();
    mode_ = mode;
}

long RxAssembler::serialFrameLength() const {
    const std::span<const std::uint8_t> view(pending_.data() + start_, pending_.size() - start_);
    const auto unit = util::byteAt(view, 0);
    if (!unit) return 0;
    if (*unit != kUnitId) return -1;
    const auto function = util::byteAt(view, 1);
    if (!function) return 0;
    if (*function & kExceptionBit) return static_cast<long>(kSerialExceptionLength);
    if (*function == 0x04) {
        const auto count = util::byteAt(view, 2);
        if (!count) return 0;
        return static_cast<long>(*count) + 5;
    }
    if (*function == 0x06) return 8;
    const auto high = util::byteAt(view, 2);
    const auto low = util::byteAt(view, 3);
    if (!high || !low) return 0;
    const std::size_t length = UnpackWord16(*high, *low);
    if (length == 0 || length > kMaxPrivateData) return -1;
    return static_cast<long>(length + 6);
}

long RxAssembler::tcpFrameLength() const {
    const std::span<const std::uint8_t> view(pending_.data() + start_, pending_.size() - start_);
    if (view.size() < kTcpHeaderSize + 1) {
        // Reject early what cannot be a header, so noise does not pile up.
        if (view.size() > 2 && view[2] != 0) return -1;
        if (view.size() > 3 && view[3] != 0) return -1;
        return 0;
    }
    const std::size_t length = UnpackWord16(view[4], view[5]);
    if (view[2] != 0 || view[3] != 0 || length < 3 || length > kMaxTcpLength ||
        view[6] != kUnitId) {
        return -1;
    }
    return static_cast<long>(kTcpHeaderSize + length);
}

void RxAssembler::takeSerial(std::size_t length, std::vector<RxFrame>& out) {
    const std::span<const std::uint8_t> frame(pending_.data() + start_, length);
    const std::uint16_t crc = ComputeCrc16(frame, length - kCrcSize);
    const std::uint16_t carried =
        static_cast<std::uint16_t>(frame[length - 2] | frame[length - 1] << 8);
    if (crc != carried) {
        // The 0x01 may have been noise: look for a frame from the next byte on.
        ++counters_.badCrc;
        out.push_back({RxKind::BadCrc, frame[1], {}, Bytes(frame.begin(), frame.end())});
        ++start_;
        return;
    }
    RxFrame f;
    f.function = frame[1];
    f.kind = (f.function & kExceptionBit) ? RxKind::Exception : RxKind::Accepted;
    f.payload.assign(frame.begin() + 2, frame.end() - kCrcSize);
    f.raw.assign(frame.begin(), frame.end());
    ++(f.kind == RxKind::Accepted ? counters_.accepted : counters_.exceptions);
    out.push_back(std::move(f));
    start_ += length;
}

void RxAssembler::takeTcp(std::size_t length, std::vector<RxFrame>& out) {
    const std::span<const std::uint8_t> frame(pending_.data() + start_, length);
    RxFrame f;
    f.function = frame[kTcpHeaderSize + 1];
    f.raw.assign(frame.begin(), frame.end());
    if (!expectsTransaction(UnpackWord16(frame[0], frame[1]))) {
        f.kind = RxKind::Stale;
        ++counters_.stale;
    } else {
        f.kind = (f.function & kExceptionBit) ? RxKind::Exception : RxKind::Accepted;
        f.payload.assign(frame.begin() + kTcpHeaderSize + 2, frame.end());
        ++(f.kind == RxKind::Accepted ? counters_.accepted : counters_.exceptions);
    }
    out.push_back(std::move(f));
    start_ += length;
}

std::vector<RxFrame> RxAssembler::push(std::span<const std::uint8_t> bytes) {
    ++counters_.reads;
    std::vector<RxFrame> out;
    if (mode_ == LinkMode::None) return out;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    const bool serial = mode_ == LinkMode::Serial;
    while (start_ < pending_.size()) {
        const long length = serial ? serialFrameLength() : tcpFrameLength();
        if (length < 0) {
            if (serial && pending_[start_] == kUnitId) {
                ++counters_.abandoned;
                out.push_back({RxKind::Abandoned, pending_[start_ + 1], {}, {}});
            } else {
                ++counters_.noiseBytes;
            }
            ++start_;
            continue;
        }
        if (length == 0 || pending_.size() - start_ < static_cast<std::size_t>(length)) break;
        if (serial) {
            takeSerial(static_cast<std::size_t>(length), out);
        } else {
            takeTcp(static_cast<std::size_t>(length), out);
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
    if (!pending_.empty()) out.push_back({RxKind::Incomplete, 0, {}, {}});
    return out;
}

}  // namespace mvr::link
