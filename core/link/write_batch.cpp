/*
 * Tracks the write awaiting its answer, either one pair of a register batch or a block write, and
 * decides what comes next. start() hands out the first pair and each matching acknowledge()
 * releases another; a batch that changed the capacity then leaves followUp() due. refuse() and
 * advance() end a failed write through abandon(). Both kinds of write share one waiting time,
 * which restarts at each send.
 */
#include "core/link/write_batch.h"

#include "core/link/requests.h"
#include "core/util/byte_reader.h"

namespace mvr::link {

std::optional<RegisterWrite> WriteBatch::start(const std::vector<RegisterWrite>& writes,
                                               bool capacityChanged) {
    queue_.clear();
    outstanding_.reset();
    followUpPending_ = false;
    capacityChanged_ = false;
    // Checked after the clearing above, so a rejected batch still drops the previous one.
    if (writes.empty() || writes.size() >= WriteQueue::kSlots) return std::nullopt;
    for (const auto& w : writes) queue_.append(w);
    capacityChanged_ = capacityChanged;
    outstanding_ = queue_.takeTop();
    waitedMs_ = 0;
    return outstanding_;
}

WriteBatch::Ack WriteBatch::acknowledge(RegisterWrite echo, RegisterWrite* next) {
    // A mismatched echo changes nothing, and the waiting time keeps running towards the timeout.
    if (!outstanding_ || !(*outstanding_ == echo)) return Ack::Ignored;
    if (auto pair = queue_.takeTop()) {
        outstanding_ = pair;
        waitedMs_ = 0;
        if (next) *next = *pair;
        return Ack::SendNext;
    }
    outstanding_.reset();
    if (capacityChanged_) {
        // Cleared so that the acknowledgement of the follow-up, which also comes through here,
        // does not ask for another.
        capacityChanged_ = false;
        followUpPending_ = true;
        return Ack::FollowUpLater;
    }
    return Ack::Complete;
}

std::optional<RegisterWrite> WriteBatch::followUp() {
    if (!followUpPending_) return std::nullopt;
    followUpPending_ = false;
    queue_.setSlotZero(kCapacityFollowUp);
    outstanding_ = kCapacityFollowUp;
    waitedMs_ = 0;
    return outstanding_;
}

void WriteBatch::startBlock(const Bytes& frame) {
    lastWriteFrame_ = frame;
    Block b;
    b.function = util::byteAt(frame, 1).value_or(0);
    // The sub-command sits where the reply echoes it: 0x47 right after the
    // length, the others after one more data byte (0x64 echo byte, 0x41 log type).
    const std::size_t subAt = b.function == code(Function::NetworkIdentity) ? 4 : 5;
    // Bytes 0 to 3 are unit, function and the two length bytes, so data starts at 4. A frame too
    // short gives 0.
    b.subCommand = util::byteAt(frame, subAt).value_or(0);
    block_ = b;
    waitedMs_ = 0;
}

bool WriteBatch::blockOutstanding(std::uint8_t function, int subCommand) const {
    return block_ && block_->function == function && block_->subCommand == subCommand;
}

bool WriteBatch::refuse(std::uint8_t function) {
    if (function == code(Function::WriteRegister) && outstanding_) {
        abandon();
        return true;
    }
    // Only the function is compared, as the caller passes no sub-command for an exception.
    if (block_ && block_->function == function) {
        abandon();
        return true;
    }
    return false;
}

bool WriteBatch::advance(int ms, int timeoutMs) {
    if (!writeOutstanding()) return false;
    // Negative steps count as zero. With a timeout of 1000, steps of 400 fail the write on the
    // third call, at 1200.
    waitedMs_ += ms > 0 ? ms : 0;
    if (waitedMs_ < timeoutMs) return false;
    abandon();
    return true;
}

// lastWriteFrame_ is left as it was, so the last block frame can still be read after a failure.
void WriteBatch::abandon() {
    queue_.clear();
    outstanding_.reset();
    block_.reset();
    capacityChanged_ = false;
    followUpPending_ = false;
    waitedMs_ = 0;
}

}  // namespace mvr::link
