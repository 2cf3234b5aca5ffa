#include "core/link/rx_assembler.h"

#include <algorithm>

#include "core/link/crc.h"
#include "core/util/byte_reader.h"

namespace mvr::link {

namespace {
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::size_t kSerialExceptionLength = 5;  // unit, code, exception code, CRC
// A real frame behind a false 0x01 starts within a burst of noise; a start
// further into a failed frame is that frame's data.
constexpr std::size_t kResyncWindow = 8;
}  // namespace

void RxAssembler::setMode(LinkMode mode) {
    if (mode != mode_) reset();
    mode_ = mode;
}

long RxAssembler::serialFrameLength(std::size_t at) const {
    const std::span<const std::uint8_t> view(pending_.data() + at, pending_.size() - at);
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

bool RxAssembler::crcHolds(std::size_t at, std::size_t length) const {
    const std::span<const std::uint8_t> frame(pending_.data() + at, length);
    const std::uint16_t crc = ComputeCrc16(frame, length - kCrcSize);
    return crc == static_cast<std::uint16_t>(frame[length - 2] | frame[length - 1] << 8);
}

void RxAssembler::takeSerial(std::size_t length, std::vector<RxFrame>& out) {
    const std::span<const std::uint8_t> frame(pending_.data() + start_, length);
    RxFrame f;
    f.function = frame[1];
    f.kind = (f.function & kExceptionBit) ? RxKind::Exception : RxKind::Accepted;
    f.payload.assign(frame.begin() + 2, frame.end() - kCrcSize);
    f.raw.assign(frame.begin(), frame.end());
    ++(f.kind == RxKind::Accepted ? counters_.accepted : counters_.exceptions);
    out.push_back(std::move(f));
    start_ += length;
}

void RxAssembler::discard(RxKind kind, std::size_t length, std::vector<RxFrame>& out) {
    // The scan goes on from the next byte, so a real frame hidden behind a
    // false 0x01 is still found.  Once a frame has failed, every byte up to the
    // next good frame (or the next request) is that damage: the false starts
    // inside it are its own bytes, not errors of their own.
    const bool absorbed = region_ && (kind == RxKind::Noise || region_->kind != RxKind::Noise);
    if (!absorbed) {
        closeRegion(out);
        if (continuing_) {
            // The rest of damage already shown and counted.
            region_ = Region{*continuing_, start_, start_, start_};
        } else {
            region_ = Region{kind, start_, start_, start_};
            if (kind == RxKind::BadCrc) ++counters_.badCrc;
            if (kind == RxKind::Abandoned) ++counters_.abandoned;
        }
    }
    if (kind == RxKind::BadCrc && start_ >= region_->failedEnd) {
        region_->failedBegin = start_;
        region_->failedEnd = start_ + length;
    }
    if (kind == RxKind::Noise) ++counters_.noiseBytes;
    ++start_;
}

std::vector<RxFrame> RxAssembler::drain() {
    std::vector<RxFrame> out;
    // Everything unscanned joins the damage, or is the unfinished frame.
    start_ = region_ ? pending_.size() : start_;
    closeRegion(out);
    if (start_ < pending_.size())
        out.push_back(
            {RxKind::Incomplete,
             0,
             {},
             Bytes(pending_.begin() + static_cast<std::ptrdiff_t>(start_), pending_.end())});
    reset();
    return out;
}

std::vector<RxFrame> RxAssembler::requestSent() {
    std::vector<RxFrame> out;
    if (start_ < pending_.size()) {
        if (boundaries_.empty() || boundaries_.back() != pending_.size())
            boundaries_.push_back(pending_.size());
    } else {
        closeRegion(out);
        continuing_.reset();
    }
    return out;
}

void RxAssembler::closeRegion(std::vector<RxFrame>& out) {
    if (!region_) return;
    RxFrame f;
    f.kind = region_->kind;
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(region_->begin);
    if (f.kind != RxKind::Noise && region_->begin + 1 < start_) f.function = first[1];
    f.raw.assign(first, pending_.begin() + static_cast<std::ptrdiff_t>(start_));
    out.push_back(std::move(f));
    region_.reset();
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
        // Bytes that came after a later request belong to another answer.
        while (!boundaries_.empty() && boundaries_.front() <= start_) {
            if (region_ && region_->begin < boundaries_.front()) closeRegion(out);
            continuing_.reset();
            boundaries_.pop_front();
        }
        const long length = serial ? serialFrameLength(start_) : tcpFrameLength();
        if (length < 0) {
            const bool falseStart = serial && pending_[start_] == kUnitId;
            discard(falseStart ? RxKind::Abandoned : RxKind::Noise, 1, out);
            continue;
        }
        const auto need = static_cast<std::size_t>(length);
        if (region_ && start_ < region_->failedEnd &&
            start_ >= region_->failedBegin + kResyncWindow && start_ + need > region_->failedEnd) {
            // Deep inside a failed frame and reaching past it: that frame's data.
            ++start_;
            continue;
        }
        // A false start inside damage may hold back the frames behind it until
        // enough bytes arrive to refute it; skipping ahead instead would make
        // the frames depend on how the stream was cut into reads.
        if (length == 0 || pending_.size() - start_ < need) break;
        if (serial && !crcHolds(start_, need)) {
            discard(RxKind::BadCrc, need, out);
            continue;
        }
        closeRegion(out);
        continuing_.reset();
        if (serial) {
            takeSerial(need, out);
        } else {
            takeTcp(need, out);
        }
    }
    // Noise is shown at once, and so is damage once the scan has passed the
    // failed frame; what follows it up to the next good frame is still the
    // same damage and is not counted again.
    if (region_ && region_->kind != RxKind::Noise && start_ == pending_.size() &&
        start_ >= region_->failedEnd) {
        continuing_ = region_->kind;
        closeRegion(out);
    }
    if (region_ && region_->kind == RxKind::Noise) closeRegion(out);
    const std::size_t keep = region_ ? region_->begin : start_;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(keep));
    start_ -= keep;
    if (region_) {
        region_->begin -= keep;
        region_->failedBegin -= std::min(region_->failedBegin, keep);
        region_->failedEnd -= std::min(region_->failedEnd, keep);
    }
    for (auto& b : boundaries_) b -= keep;
    if (!pending_.empty()) out.push_back({RxKind::Incomplete, 0, {}, {}});
    return out;
}

}  // namespace mvr::link
