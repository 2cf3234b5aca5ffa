/*
 * Checks the controller's reply bodies and stores their contents in a DeviceSnapshot. Register
 * blocks share one reader and then have their derived texts rebuilt, while private replies skip
 * two length bytes and, except for the rectifier reply, are told apart by a sub-command. The
 * dry-contact and identity decoders are split into a reply part and a record part, so that
 * applyLastWriteFrame() can run the same record code over a frame that was written. Length and
 * value checks come before the first store, which keeps the snapshot unchanged when a body is
 * refused.
 */
#include "core/device/reply_decoders.h"

#include <array>

#include "core/device/formatters.h"
#include "core/device/register_map.h"
#include "core/util/byte_reader.h"

namespace mvr::device {
namespace {

using util::ByteReader;

constexpr std::size_t kPrivateLengthBytes = 2;
// MAC 6, three addresses of 4, then five managers of a 4-byte address and an access byte: 6 + 12 +
// 25 = 43.
constexpr std::size_t kIdentityRecordSize = 6 + 4 + 4 + 4 + 5 * 5;
// One id byte, four words and three version bytes: 1 + 8 + 3 = 12.
constexpr std::size_t kRectifierRecordSize = 12;

// Fills `count` registers from `start` out of the data after the count byte.
bool decodeReadBlock(DeviceSnapshot& s, Payload payload, int byteCount, int start, int count) {
    ByteReader r(payload);
    const auto n = r.u8();
    // The count byte must match the block exactly, 254 for the 127 status registers and 102 for
    // the 51 network registers, so a reply for one block is not stored as the other.
    if (!n || *n != byteCount) return false;
    // The whole block is taken before the first register is set; a short reply therefore changes
    // nothing, and the reads in the loop cannot run out.
    const auto data = r.bytes(static_cast<std::size_t>(count) * 2);
    if (!data) return false;
    ByteReader d(*data);
    for (int i = 0; i < count; ++i) s.registerImage.set(start + i, *d.u16be());
    return true;
}

// Needs at least four bytes; the callers pass slices of exactly four.
std::array<std::uint8_t, 4> quad(std::span<const std::uint8_t> b) {
    return {b[0], b[1], b[2], b[3]};
}

}  // namespace

std::optional<std::uint8_t> readReplyByteCount(Payload payload) { return util::byteAt(payload, 0); }

bool decodeStatusBlock(DeviceSnapshot& s, Payload payload) {
    if (!decodeReadBlock(s, payload, reg::kStatusBlockByteCount, reg::kStatusBlockStart,
                         reg::kStatusBlockCount))
        return false;
    // Must follow the register update, because the texts are built from the image.
    s.statusTexts = BuildStatusTexts(s.registerImage);
    return true;
}

bool decodeNetworkBlock(DeviceSnapshot& s, Payload payload) {
    if (!decodeReadBlock(s, payload, reg::kNetworkBlockByteCount, reg::kNetworkBlockStart,
                         reg::kNetworkBlockCount))
        return false;
    s.aclRangeTexts = BuildAclRangeTexts(s.registerImage);
    return true;
}

std::optional<int> systemRecordSubCommand(Payload payload) {
    // Byte 3: two length bytes and the echo byte come first. Identity replies have no echo byte,
    // so theirs is at byte 2.
    const auto b = util::byteAt(payload, kPrivateLengthBytes + 1);
    return b ? std::optional<int>(*b) : std::nullopt;
}

std::optional<int> identitySubCommand(Payload payload) {
    const auto b = util::byteAt(payload, kPrivateLengthBytes);
    return b ? std::optional<int>(*b) : std::nullopt;
}

std::optional<LogReplyHead> logReplyHead(Payload payload) {
    ByteReader r(payload);
    r.skip(kPrivateLengthBytes);
    const auto kind = r.u8();
    const auto sub = r.u8();
    if (!kind || !sub) return std::nullopt;
    // The cast keeps a byte outside the three known logs as it is, so callers have to allow for a
    // value that matches no enumerator.
    return LogReplyHead{static_cast<LogKind>(*kind), *sub};
}

bool decodeSystemInfo(DeviceSnapshot& s, Payload payload) {
    ByteReader r(payload);
    r.skip(kPrivateLengthBytes + 1);
    const auto sub = r.u8();
    if (!sub || *sub != kSysReadInfo) return false;
    const auto data = r.bytes(kSystemInfoReadCount);
    if (!data) return false;
    std::copy(data->begin(), data->end(), s.systemInfo.begin());
    return true;
}

bool decodeDryContactRecord(DeviceSnapshot& s, Payload record) {
    ByteReader r(record);
    const auto number = r.u8();
    const auto use = r.u8();
    const auto type = r.u8();
    const auto nameLength = r.u8();
    if (!nameLength) return false;
    const auto name = r.bytes(*nameLength);
    const auto count = r.u8();
    // This test also stands for the name, which needs ByteReader to keep failing once a read has
    // run past the end.
    if (!count) return false;
    const auto groups = r.bytes(*count);
    const auto bits = r.bytes(*count);
    if (!bits) return false;
    // Contact numbers start at 1 and the slots at 0, so 0 has to be refused before the subtraction
    // below.
    if (*number < 1 || *number > DeviceSnapshot::kDryContactSlots) return false;

    // The row has room for 27 characters; a longer name is kept cut, and the
    // map after it is still read from its real place in the record.
    const std::size_t kept = std::min<std::size_t>(*nameLength, DryContactRecord::kMaxNameLength);
    DryContactRecord rec;
    rec.row[0] = *use;
    rec.row[1] = *type;
    rec.row[2] = static_cast<std::uint8_t>(kept);
    std::copy(name->begin(), name->begin() + kept, rec.row.begin() + 3);
    // The count directly follows the kept name. For a 30-character name, 27 are kept and the count
    // goes to row[30], while the groups were read from record byte 35.
    rec.row[3 + kept] = *count;

    DryContactMap map;
    map.alarms.reserve(*count);
    // All group bytes come first and then all bit bytes; entry i pairs the two lists, so with a
    // count of 2 the order is group, group, bit, bit.
    for (std::size_t i = 0; i < *count; ++i) map.alarms.push_back({(*groups)[i], (*bits)[i]});

    // Record and map are replaced together, so they describe the same definition.
    s.dryContactRecords[*number - 1] = rec;
    s.dryContactMaps[*number - 1] = std::move(map);
    return true;
}

bool decodeDryContactDefinition(DeviceSnapshot& s, Payload payload) {
    ByteReader r(payload);
    r.skip(kPrivateLengthBytes + 1);
    const auto sub = r.u8();
    if (!sub || *sub != kSysReadDryContact) return false;
    return decodeDryContactRecord(s, payload.subspan(r.position()));
}

bool decodeIdentityRecord(DeviceSnapshot& s, Payload record) {
    ByteReader r(record);
    // Taking all 43 bytes at once is what allows the unchecked reads below.
    const auto all = r.bytes(kIdentityRecordSize);
    if (!all) return false;
    ByteReader f(*all);
    NetworkIdentity id;
    const auto mac = *f.bytes(6);
    id.MacText = FormatMacText(std::span<const std::uint8_t, 6>(mac.data(), 6));
    id.IpText = FormatDottedQuad(quad(*f.bytes(4)));
    id.SubnetMaskText = FormatDottedQuad(quad(*f.bytes(4)));
    id.GatewayText = FormatDottedQuad(quad(*f.bytes(4)));
    for (auto& m : id.SnmpManager) {
        m.IpText = FormatDottedQuad(quad(*f.bytes(4)));
        m.AccessText = FormatAccessFlags(*f.u8());
    }
    // The identity is built aside and moved in whole, so no old field survives beside new ones.
    s.networkIdentity = std::move(id);
    return true;
}

bool decodeNetworkIdentity(DeviceSnapshot& s, Payload payload) {
    ByteReader r(payload);
    r.skip(kPrivateLengthBytes);
    const auto sub = r.u8();
    if (!sub || *sub != kIdentityRead) return false;
    return decodeIdentityRecord(s, payload.subspan(r.position()));
}

bool decodeRectifierRecords(DeviceSnapshot& s, Payload payload) {
    ByteReader r(payload);
    // Skips the length and one more byte, which is not examined.
    r.skip(kPrivateLengthBytes + 1);
    const auto data = r.bytes(kRectifierRecordSize * DeviceSnapshot::kRectifierCount);
    if (!data) return false;
    ByteReader d(*data);
    // The records are filled in place, which is fine only because the full 24 bytes were secured
    // above.
    for (auto& rec : s.rectifierRecords) {
        rec.Id = *d.u8();
        rec.DcVoltage = *d.u16be();
        rec.DcCurrent = *d.u16be();
        rec.Temperature = *d.u16be();
        rec.Flags = *d.u16be();
        rec.FwMajor = *d.u8();
        rec.FwMinor = *d.u8();
        rec.FwPatch = *d.u8();
    }
    return true;
}

std::optional<LogCount> decodeLogCount(Payload payload) {
    ByteReader r(payload);
    r.skip(kPrivateLengthBytes);
    const auto kind = r.u8();
    const auto sub = r.u8();
    const auto count = r.u16be();
    // A count of zero is a valid answer for an empty log and is returned; nullopt means a short
    // body or another sub-command.
    if (!count || *sub != kLogCount) return std::nullopt;
    return LogCount{static_cast<LogKind>(*kind), *count};
}

std::optional<WriteResult> decodeWriteResult(std::uint8_t function, Payload payload) {
    ByteReader r(payload);
    r.skip(kPrivateLengthBytes);
    std::optional<std::uint8_t> result;
    // The result byte sits at a different place per reply: payload byte 4 for system info and
    // history, 5 for a dry contact, 3 for the identity.
    switch (function) {
        case kFnSystemRecord: {
            r.skip(1);  // echo byte
            const auto sub = r.u8();
            if (!sub) return std::nullopt;
            if (*sub == kSysInfoWritten) {
                result = r.u8();
            } else if (*sub == kSysDryContactWritten) {
                r.skip(1);  // not interpreted
                result = r.u8();
            }
            break;
        }
        case kFnNetworkIdentity: {
            const auto sub = r.u8();
            if (sub && *sub == kIdentityWritten) result = r.u8();
            break;
        }
        case kFnHistory: {
            r.skip(1);  // log kind
            const auto sub = r.u8();
            if (sub && *sub == kLogInitialised) result = r.u8();
            break;
        }
        default:
            break;
    }
    // Empty for an unmatched function or sub-command, and also when a matching reply ends before
    // its result byte.
    if (!result) return std::nullopt;
    return WriteResult{*result};
}

bool applyLastWriteFrame(DeviceSnapshot& s, std::span<const std::uint8_t> frame) {
    ByteReader r(frame);
    const auto unit = r.u8();
    const auto function = r.u8();
    // If the skip succeeds, the frame has at least four bytes, so function was read as well and
    // can be used below.
    if (!r.skip(kPrivateLengthBytes) || !unit) return false;
    if (*function == kFnSystemRecord) {
        r.skip(1);  // 0x01 before the record type
        const auto type = r.u8();
        if (!type) return false;
        const Payload rest = frame.subspan(r.position());
        if (*type == kSysInfoWritten) {
            // Hardware version onward; the firmware version and date are the controller's.
            constexpr std::size_t kFirst = sysinfo::kHardwareVersion;
            // 15 - 4 = 11 bytes, which land in elements 4 to 14.
            constexpr std::size_t kCount = kSystemInfoReadCount - kFirst;
            ByteReader d(rest);
            const auto data = d.bytes(kCount);
            if (!data) return false;
            std::copy(data->begin(), data->end(), s.systemInfo.begin() + kFirst);
            return true;
        }
        if (*type == kSysDryContactWritten) return decodeDryContactRecord(s, rest);
        return false;
    }
    if (*function == kFnNetworkIdentity) {
        const auto sub = r.u8();
        if (!sub) return false;
        // Unit and function lead the frame, so the record starts at byte 5 here, against byte 3 in
        // a reply payload.
        return decodeIdentityRecord(s, frame.subspan(r.position()));
    }
    return false;
}

}  // namespace mvr::device
