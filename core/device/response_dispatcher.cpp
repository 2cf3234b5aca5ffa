/*
 * Turns replies into updates of the snapshot, moves of the poll state and calls to the target. The
 * polling chain is driven by the replies themselves: system information, dry contacts 1 to 5,
 * network identity, then the two register blocks in turn. Replies to writes are matched against
 * the write batch before they count, and history replies drive a log transfer from its count to
 * its last record. The handlers share state only through the context, and a payload that does not
 * decode ends its handler early.
 */
#include "core/device/response_dispatcher.h"

#include "core/device/reply_decoders.h"
#include "core/util/byte_reader.h"

namespace mvr::device {

const std::string ResponseDispatcher::kSettingSuccess = " Setting Sucess!!";
const std::string ResponseDispatcher::kSettingFail = " Setting Fail!!";
const std::string ResponseDispatcher::kNoHistoryData = "No History data";

namespace {

using session::MessageKind;
namespace poll = link::poll;
using Payload = std::span<const std::uint8_t>;

constexpr int kLastDryContact = 5;
constexpr std::size_t kRecordStart = 4;  // after length (2) and two head bytes

// A register batch ended badly: polling resumes as after a complete batch.
void batchFailed(DispatchContext& ctx, DispatchTarget& target) {
    // Only over TCP or during an alarm test is the state set back; otherwise the scheduler keeps
    // the one it has.
    if (ctx.tcp || ctx.alarmTestRunning) ctx.scheduler.pollState = poll::kStatus;
    target.writeResult(false);
    target.showMessage(MessageKind::Error, ResponseDispatcher::kSettingFail);
}

// Ends a block write. The reply counts only while this function and sub-command are outstanding,
// so a repeated acknowledgement is dropped once the block has ended. A reply that does not decode
// returns before endBlock() and leaves the block outstanding. With countsProgress set, a refusal
// steps the progress just as a success does.
void blockWriteResult(DispatchContext& ctx, DispatchTarget& target, std::uint8_t function,
                      int subCommand, Payload payload, bool countsProgress) {
    if (!ctx.writes.blockOutstanding(function, subCommand)) return;
    const auto result = decodeWriteResult(function, payload);
    if (!result) return;
    ctx.writes.endBlock();
    if (countsProgress) ++ctx.scheduler.progressCount;
    if (result->succeeded()) {
        // The snapshot takes the new values from the frame that was sent, and only after success.
        // The frame is read after endBlock(), so ending a block must not clear it.
        applyLastWriteFrame(ctx.snapshot, ctx.writes.lastWriteFrame());
        target.writeResult(true);
        target.showMessage(MessageKind::Information, ResponseDispatcher::kSettingSuccess);
    } else {
        target.writeResult(false);
        target.showMessage(MessageKind::Error, ResponseDispatcher::kSettingFail);
    }
}

void onReadRegisters(DispatchContext& ctx, DispatchTarget& target, Payload payload) {
    const auto count = readReplyByteCount(payload);
    if (!count) return;
    auto& s = ctx.scheduler;
    // A block is recognised by what was asked (pollIndex) together with its byte count; a reply
    // that fits neither pair is dropped. A failed decode leaves pollIndex alone, so the same block
    // stays the expected one, while success flips it between 0 and 1.
    if (s.pollIndex == 0 && *count == link::StatusBlocks[0].replyByteCount) {
        if (!decodeStatusBlock(ctx.snapshot, payload)) return;
        s.pollIndex = 1;
        target.statusBlockDecoded();
    } else if (s.pollIndex == 1 && *count == link::StatusBlocks[1].replyByteCount) {
        if (!decodeNetworkBlock(ctx.snapshot, payload)) return;
        s.pollIndex = 0;
        target.networkBlockDecoded();
    }
}

// The echo repeats the register and its value, both 16-bit big-endian. The batch goes out one
// register at a time: the next write is sent only when acknowledge() has accepted the echo of the
// one before.
void onWriteEcho(DispatchContext& ctx, DispatchTarget& target, Payload payload) {
    util::ByteReader r(payload);
    const auto reg = r.u16be();
    const auto value = r.u16be();
    if (!reg || !value) return;
    link::RegisterWrite next;
    switch (ctx.writes.acknowledge({*reg, *value}, &next)) {
        case link::WriteBatch::Ack::Ignored:
            return;
        case link::WriteBatch::Ack::SendNext:
            ++ctx.scheduler.progressCount;
            target.sendWrite(next);
            return;
        case link::WriteBatch::Ack::FollowUpLater:
            if (ctx.tcp) ctx.scheduler.pollState = poll::kStatus;
            // The batch is not finished yet, so neither a result nor a message goes out here.
            target.startFollowUpTimer();
            return;
        case link::WriteBatch::Ack::Complete:
            if (ctx.alarmTestRunning || ctx.tcp) ctx.scheduler.pollState = poll::kStatus;
            target.writeResult(true);
            target.showMessage(MessageKind::Information, ResponseDispatcher::kSettingSuccess);
            return;
    }
}

void onSystemRecord(DispatchContext& ctx, DispatchTarget& target, Payload payload) {
    const auto sub = systemRecordSubCommand(payload);
    if (!sub) return;
    auto& s = ctx.scheduler;
    switch (*sub) {
        case kSysReadInfo:
            if (!decodeSystemInfo(ctx.snapshot, payload)) return;
            ++s.progressCount;
            // Only the step that asked for it moves on: a late copy must not
            // push another state forward.
            if (s.pollState == poll::kSystemInfo) {
                if (s.dialogReadMode) {
                    s.pollState = poll::kDialog;
                    s.dialogReadMode = false;
                } else {
                    // Index 6 matches neither register block, so register replies are ignored
                    // until the end of the chain sets pollIndex to 0.
                    s.pollIndex = 6;
                    s.dryContactIndex = 1;
                    s.pollState = poll::kDryContacts;
                }
            }
            target.systemInfoDecoded();
            return;
        case kSysInfoWritten:
            blockWriteResult(ctx, target, kFnSystemRecord, kSysInfoWritten, payload, true);
            return;
        case kSysReadDryContact: {
            // A payload too short to hold the number gives 0, which matches no contact, as they
            // are counted from 1.
            const int contact = util::byteAt(payload, kRecordStart).value_or(0);
            if (!decodeDryContactDefinition(ctx.snapshot, payload)) return;
            ++s.progressCount;
            // Remembered rather than reported at once, so that the target hears of the last
            // contact before it hears that the re-read is done.
            bool rereadFinished = false;
            // A repeated answer for the same contact must not skip the next one.
            if (s.pollState == poll::kDryContacts && contact == s.dryContactIndex) {
                // With dryContactIndex at 2, an answer for contact 2 moves it to 3, and a second
                // copy no longer matches. After contact 5 a dialog re-read returns straight to
                // status polling; otherwise the network identity comes next.
                if (s.dryContactIndex < kLastDryContact) {
                    ++s.dryContactIndex;
                } else if (s.dialogReadMode) {
                    s.pollState = poll::kStatus;
                    s.pollIndex = 0;
                    s.dialogReadMode = false;
                    rereadFinished = true;
                } else {
                    s.pollState = poll::kNetworkIdentity;
                }
            }
            target.dryContactDecoded(contact);
            if (rereadFinished) target.rereadDone();
            return;
        }
        case kSysDryContactWritten:
            blockWriteResult(ctx, target, kFnSystemRecord, kSysDryContactWritten, payload, false);
            return;
        default:
            return;
    }
}

void onNetworkIdentity(DispatchContext& ctx, DispatchTarget& target, Payload payload) {
    const auto sub = identitySubCommand(payload);
    if (!sub) return;
    auto& s = ctx.scheduler;
    if (*sub == kIdentityRead) {
        if (!decodeNetworkIdentity(ctx.snapshot, payload)) return;
        ++s.progressCount;
        // Last step of the chain: status polling starts at block 0. An identity reply in another
        // state still refreshes the snapshot but leaves the polling where it is.
        if (s.pollState == poll::kNetworkIdentity) {
            s.pollState = poll::kStatus;
            s.pollIndex = 0;
        }
        target.networkIdentityDecoded();
    } else if (*sub == kIdentityWritten) {
        blockWriteResult(ctx, target, kFnNetworkIdentity, kIdentityWritten, payload, true);
    }
}

void onRectifiers(DispatchContext& ctx, DispatchTarget& target, Payload payload) {
    if (decodeRectifierRecords(ctx.snapshot, payload)) target.rectifiersDecoded();
}

void onHistory(DispatchContext& ctx, DispatchTarget& target, Payload payload) {
    const auto head = logReplyHead(payload);
    if (!head) return;
    auto& s = ctx.scheduler;
    auto& log = ctx.log;
    switch (head->subCommand) {
        case kLogCount: {
            const auto count = decodeLogCount(payload);
            // A late or repeated count must not restart a transfer that moved on.
            if (!count || !log.LogActive || s.pollState != poll::kLogCount ||
                count->logKind != log.LogType) {
                return;
            }
            log.LogTotal = count->count;
            target.logCount(log.LogTotal);
            // An empty log has to end the transfer here, as no record reply will follow to do it.
            if (log.LogTotal > 0) {
                s.pollState = poll::kLogRecord;
                target.setPollInterval(link::interval::kLogRecords);
            } else {
                s.pollState = poll::kStatus;
                log.DialogPollActive = false;
                log.LogActive = false;
                target.logEmpty();
                target.showMessage(MessageKind::Plain, ResponseDispatcher::kNoHistoryData);
            }
            return;
        }
        case kLogRecord: {
            // The expected index falls as LogCurrent grows: with LogTotal 20 and LogCurrent 3,
            // only index 17 of the same log kind is accepted. Without an active transfer the check
            // is skipped.
            if (log.LogActive) {
                // The record must be the one asked for: a second answer to a
                // repeated request would otherwise fill the next row.
                util::ByteReader r(payload);
                r.skip(kRecordStart);
                const auto index = r.u16be();
                if (!index || head->logKind != log.LogType ||
                    static_cast<int>(*index) != log.LogTotal - log.LogCurrent) {
                    return;
                }
            }
            // Both are copied before step(), which changes the transfer, so the code below can
            // still tell how things stood when the record came in.
            const bool wasActive = log.LogActive;
            const int total = log.LogTotal;
            const TransferStep step = LogRecordDecoder::step(log, payload);
            if (step.completed) {
                s.pollState = poll::kStatus;
                log.DialogPollActive = false;
            } else if (wasActive && step.decoded && log.LogTotal >= log.LogCurrent) {
                // Reached only if the record decoded and LogCurrent has not passed LogTotal; a
                // record that failed to decode leaves the poll state unchanged.
                s.pollState = poll::kLogNext;
                target.setPollInterval(link::interval::kLogNextRecords);
            }
            // Stopped before the target is told, so that no poll falls due while the completion
            // message is open.
            if (step.completed) target.stopPollTimer();
            target.logStep(step, total);
            if (step.completed) {
                target.showMessage(MessageKind::Information, step.completionMessage);
            }
            return;
        }
        case kLogInitialised:
            blockWriteResult(ctx, target, kFnHistory, kLogInitialised, payload, false);
            return;
        default:
            return;
    }
}

}  // namespace

// The function code alone picks the handler, which tells the sub-commands apart itself. Unlisted
// codes are ignored without a message.
void ResponseDispatcher::dispatch(DispatchContext& ctx, DispatchTarget& target,
                                  std::uint8_t function, std::span<const std::uint8_t> payload) {
    switch (function) {
        case kFnReadInputRegisters:
            onReadRegisters(ctx, target, payload);
            break;
        case kFnWriteRegister:
            onWriteEcho(ctx, target, payload);
            break;
        case kFnSystemRecord:
            onSystemRecord(ctx, target, payload);
            break;
        case kFnNetworkIdentity:
            onNetworkIdentity(ctx, target, payload);
            break;
        case kFnRectifier:
            onRectifiers(ctx, target, payload);
            break;
        case kFnHistory:
            onHistory(ctx, target, payload);
            break;
        default:
            break;
    }
}

void ResponseDispatcher::dispatchException(DispatchContext& ctx, DispatchTarget& target,
                                           std::uint8_t function) {
    // Clearing bit 7 gives the function that was refused: 0x86 becomes 0x06.
    const std::uint8_t base = function & 0x7F;
    // Asked before refuse(), because afterwards the batch may have no outstanding write left to
    // tell a register write from a block write.
    const bool registerWrite = base == kFnWriteRegister && ctx.writes.outstanding().has_value();
    // An exception that answers no outstanding write ends here without a message.
    if (!ctx.writes.refuse(base)) return;
    if (registerWrite) {
        batchFailed(ctx, target);
    } else {
        target.writeResult(false);
        target.showMessage(MessageKind::Error, kSettingFail);
    }
}

void ResponseDispatcher::writeTimedOut(DispatchContext& ctx, DispatchTarget& target,
                                       bool registerBatch) {
    // A register batch may also have to set polling going again; a block write reports just the
    // failure.
    if (registerBatch) {
        batchFailed(ctx, target);
    } else {
        target.writeResult(false);
        target.showMessage(MessageKind::Error, kSettingFail);
    }
}

}  // namespace mvr::device
