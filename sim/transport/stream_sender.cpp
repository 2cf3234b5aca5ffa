/*
 * Carries one connection's replies to the writer, directly when no arrival fault is configured,
 * otherwise through an optional merge hold and a queue of due times. Scheduling and flushing read
 * the same clock, and due times never decrease, so one single-shot timer aimed at the queue's
 * front is enough. A reply cut short ends with the closer being called, after which submit ignores
 * further replies.
 */
#include "sim/transport/stream_sender.h"

#include <algorithm>

namespace mvr::sim {

namespace {
// Nothing that changes how a reply arrives: it leaves as it is, at once.
bool Plain(const FaultOptions& o) {
    return o.corrupt <= 0.0 && !o.merge && !o.split && o.delayMs <= 0 && o.jitterMs <= 0 &&
           o.closeMidReply <= 0.0;
}
}  // namespace

StreamSender::StreamSender(Faults& faults, Writer write, Closer close, QObject* parent)
    : QObject(parent),
      faults_(faults),
      write_(std::move(write)),
      close_(std::move(close)),
      plain_(Plain(faults.options())) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &StreamSender::flushDue);
    connect(&holdTimer_, &QTimer::timeout, this, &StreamSender::flushHeld);
}

void StreamSender::submit(std::vector<std::uint8_t> wire, std::size_t headerSize,
                          bool mayCloseMidway) {
    if (closed_) return;
    if (plain_ && queue_.empty()) {
        write_(wire);
        return;
    }
    // Corrupt before merging: headerSize describes the front of a single reply, and once two are
    // joined the second header would sit unprotected in the middle.
    faults_.maybeCorrupt(wire, headerSize);
    if (!faults_.options().merge) {
        schedule(std::move(wire), mayCloseMidway);
        return;
    }
    if (held_.empty()) {
        // Wait a little for the next reply to travel with this one; alone if none comes.
        held_ = std::move(wire);
        heldMayClose_ = mayCloseMidway;
        holdTimer_.start(kMergeHoldMs);
        return;
    }
    // The pair is complete. With replies A, B and C, A and B leave together, and C starts a new
    // hold.
    holdTimer_.stop();
    std::vector<std::uint8_t> both = std::move(held_);
    // An empty held_ is what marks "nothing waiting", and a moved-from vector is not guaranteed to
    // be empty.
    held_.clear();
    both.insert(both.end(), wire.begin(), wire.end());
    schedule(std::move(both), mayCloseMidway && heldMayClose_);
}

void StreamSender::flushHeld() {
    if (held_.empty()) return;
    std::vector<std::uint8_t> alone = std::move(held_);
    held_.clear();
    schedule(std::move(alone), heldMayClose_);
}

void StreamSender::schedule(std::vector<std::uint8_t> bytes, bool mayCloseMidway) {
    const qint64 now = clock_.elapsed();
    // Replies on one stream never overtake each other, whatever their delay.
    qint64 due = std::max(now + faults_.delay(), lastDue_);
    // At least two bytes are needed so that the half sent is never empty; a 7-byte reply is cut to
    // 3.
    if (mayCloseMidway && bytes.size() >= 2 && faults_.chance(faults_.options().closeMidReply)) {
        std::vector<std::uint8_t> half(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
        queue_.push_back({due, std::move(half), true});
    } else if (faults_.options().split) {
        for (auto& piece : faults_.pieces(bytes)) {
            queue_.push_back({due, std::move(piece), false});
            due += kSplitGapMs;
        }
        // Takes back the gap added after the last piece: three pieces due from 100 go at 100, 115
        // and 130, and lastDue_ becomes 130, not 145.
        due -= kSplitGapMs;
    } else {
        queue_.push_back({due, std::move(bytes), false});
    }
    lastDue_ = due;
    flushDue();
}

void StreamSender::flushDue() {
    const qint64 now = clock_.elapsed();
    while (!queue_.empty() && queue_.front().dueMs <= now) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        write_(p.bytes);
        if (p.closeAfter) {
            closed_ = true;
            queue_.clear();
            close_();
            return;
        }
    }
    // Restarting an already running timer is harmless, as the front is always the earliest entry.
    if (!queue_.empty()) timer_.start(int(std::max<qint64>(0, queue_.front().dueMs - now)));
}

}  // namespace mvr::sim
