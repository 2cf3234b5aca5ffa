#pragma once
// The register-write batch and the block write: what is outstanding, what an
// acknowledgement releases, and when a write has waited too long.  Only one
// write is ever outstanding; an answer counts only if it matches it.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/link/frames.h"
#include "core/link/write_queue.h"

namespace mvr::link {

inline constexpr RegisterWrite kCapacityFollowUp{0x37, 10};

class WriteBatch {
public:
    // Empties the queue (an unfinished batch is dropped), appends the pairs in
    // order and takes the last one off to be sent now.  nullopt, with the queue
    // left empty, for an empty batch or one beyond the queue's 399 slots.
    std::optional<RegisterWrite> start(const std::vector<RegisterWrite>& writes,
                                       bool capacityChanged);

    enum class Ack {
        Ignored,        // nothing outstanding, or the echo does not match
        SendNext,       // `next` is to be sent
        FollowUpLater,  // last pair acknowledged after a capacity change: start Timer6
        Complete,       // " Setting Sucess!!"
    };
    Ack acknowledge(RegisterWrite echo, RegisterWrite* next);

    // Timer6: the follow-up write of 10 to 0x37 (slot 0); nullopt unless due.
    std::optional<RegisterWrite> followUp();
    bool followUpPending() const { return followUpPending_; }

    // A block write (private frame without envelope) just sent; kept as LastWriteFrame.
    void startBlock(const Bytes& frame);
    // The block write awaiting a result reply of this function and sub-command.
    bool blockOutstanding(std::uint8_t function, int subCommand) const;
    bool anyBlockOutstanding() const { return block_.has_value(); }
    std::uint8_t blockFunction() const { return block_ ? block_->function : 0; }
    void endBlock() { block_.reset(); }

    // An exception reply of `function` (bit 7 already cleared): true when it
    // answers what is outstanding, which then ends as failed.
    bool refuse(std::uint8_t function);
    // Time passing; true once the outstanding write has waited `timeoutMs` or
    // longer, which then ends as failed (the queue is emptied).
    bool advance(int ms, int timeoutMs);
    // Ends everything outstanding and empties the queue.
    void abandon();

    bool writeOutstanding() const { return outstanding_.has_value() || block_.has_value(); }
    std::optional<RegisterWrite> outstanding() const { return outstanding_; }
    bool capacityChanged() const { return capacityChanged_; }
    const Bytes& lastWriteFrame() const { return lastWriteFrame_; }
    const WriteQueue& queue() const { return queue_; }

private:
    struct Block {
        std::uint8_t function = 0;
        int subCommand = 0;
    };

    WriteQueue queue_;
    std::optional<RegisterWrite> outstanding_;
    std::optional<Block> block_;
    bool capacityChanged_ = false;
    bool followUpPending_ = false;
    Bytes lastWriteFrame_;
    int waitedMs_ = 0;
};

}  // namespace mvr::link
