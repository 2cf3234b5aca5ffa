// Feeds arbitrary bytes to the log record decoder, the transfer step and the
// device reply decoders.  First byte: what to feed; the rest: the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/device/log_record_decoder.h"
#include "core/device/reply_decoders.h"

using namespace mvr::device;

namespace {
// Aborts by itself instead of using assert(), so the checks also hold in builds that define
// NDEBUG.
void check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    // With a single input byte the body is empty, so the decoders are also tried on no data at
    // all.
    const std::span<const std::uint8_t> body(data + 1, size - 1);

    // The low three bits choose the case; cases 0 and 1 take their parameters from the bits above
    // them.
    switch (selector % 8) {
        case 0: {
            // Gives a kind from 1 to 3: selector 16 is 16 / 8 = 2, 2 % 3 = 2, plus 1 makes 3.
            const auto kind = static_cast<LogKind>(selector / 8 % 3 + 1);
            const auto cells = LogRecordDecoder::decodeRecord(kind, 1, body);
            const std::size_t need = kind == LogKind::Alarm  ? kAlarmRecordSize
                                     : kind == LogKind::Data ? kDataRecordSize
                                                             : kEventRecordSize;
            // Decoding must succeed exactly when the body holds a whole record: one byte short has
            // to fail, and extra bytes at the end must not matter.
            check(cells.has_value() == (body.size() >= need));
            if (cells) {
                const int columns = kind == LogKind::Alarm  ? kAlarmColumns
                                    : kind == LogKind::Data ? kDataColumns
                                                            : kEventColumns;
                check(static_cast<int>(cells->size()) == columns);
            }
            break;
        }
        case 1: {
            // Transfer state from the selector: type, a small total (0 included), position.
            LogTransfer t;
            // Unlike case 0, the type here can also be 0. Selector 0xB1 (177) gives type 22 % 4 =
            // 2, total 5 % 4 = 1, position 2 and an active transfer.
            t.LogType = static_cast<LogKind>(selector / 8 % 4);
            t.LogTotal = selector / 32 % 4;
            t.LogCurrent = 1 + selector / 128;
            t.LogActive = (selector & 0x10) != 0;
            t.DialogPollActive = t.LogActive;
            // Kept because step() changes `t` in place, and the position has to be compared
            // afterwards.
            const int before = t.LogCurrent;
            const auto step = LogRecordDecoder::step(t, body);
            check(step.gaugePercent >= 0);
            // A step that decoded nothing must leave the position alone, or a record would be
            // skipped. A completed one must have cleared both the active flag and the total.
            if (!step.decoded) check(t.LogCurrent == before);
            if (step.completed) check(!t.LogActive && t.LogTotal == 0);
            break;
        }
        case 2: {
            DeviceSnapshot s;
            // Both decoders write to one snapshot, so the second runs on whatever the first left
            // there.
            decodeStatusBlock(s, body);
            decodeNetworkBlock(s, body);
            break;
        }
        case 3: {
            DeviceSnapshot s;
            decodeSystemInfo(s, body);
            decodeDryContactDefinition(s, body);
            if (decodeDryContactRecord(s, body)) {
                // Slots are numbered from 1 up to and including kDryContactSlots, and each must
                // give a record, since the pointer is used untested. The names are read only after
                // their length is checked against the limit.
                for (int k = 1; k <= DeviceSnapshot::kDryContactSlots; ++k) {
                    check(s.dryContact(k)->nameLength() <= DryContactRecord::kMaxNameLength);
                    (void)s.dryContact(k)->Name();
                    (void)s.dryContact(k)->mappedCount();
                }
            }
            break;
        }
        case 4: {
            DeviceSnapshot s;
            decodeNetworkIdentity(s, body);
            decodeIdentityRecord(s, body);
            decodeRectifierRecords(s, body);
            break;
        }
        case 5: {
            (void)decodeLogCount(body);
            (void)logReplyHead(body);
            // The same body is tried as the answer to each of three function codes.
            for (std::uint8_t fn : {kFnSystemRecord, kFnNetworkIdentity, kFnHistory})
                (void)decodeWriteResult(fn, body);
            break;
        }
        // Remainders 6 and 7 both land here.
        default: {
            DeviceSnapshot s;
            applyLastWriteFrame(s, body);
            break;
        }
    }
    return 0;
}
