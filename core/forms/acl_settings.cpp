/*
 * Fills the ACL form from a device snapshot and turns its ticked items into register writes.
 * Octets stay text in the form and become numbers only when the batch is built. The first bad
 * field ends the build with an error in place of the batch, so a wrong octet in range 5 also holds
 * back a speed that was already appended.
 */
#include "core/forms/acl_settings.h"

#include "core/forms/field_parse.h"

namespace mvr::forms {
namespace {

// Clears the old octets first, so a short text such as "10.0" leaves nothing stale in the last
// two. Parts after the fourth are dropped.
void split(Quad& q, const std::string& text) {
    q = {};
    if (text.empty()) return;
    const auto parts = splitText(text, '.');
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) q[i] = parts[i];
}

}  // namespace

std::string aclStartField(int range, int octet) {
    return "edtAclStart" + std::to_string(range) + "_" + std::to_string(octet);
}
std::string aclEndField(int range, int octet) {
    return "edtAclEnd" + std::to_string(range) + "_" + std::to_string(octet);
}

AclForm aclFromSnapshot(const device::DeviceSnapshot& snapshot, const std::string& deviceIdText) {
    AclForm f;
    const int speed = snapshot.reg(0x1001);
    // A code above 3 has no list item; -1 selects none, and buildAclBatch then skips the speed
    // even when it is ticked.
    f.speedIndex = speed <= 3 ? speed : -1;
    f.aclIndex = snapshot.reg(0x1005) != 0 ? 1 : 0;
    f.deviceId = deviceIdText;
    for (int r = 0; r < 5; ++r) {
        split(f.ranges[r].start, snapshot.aclRangeTexts[r].start);
        split(f.ranges[r].end, snapshot.aclRangeTexts[r].end);
    }
    return f;
}

FormResult<Batch> buildAclBatch(const AclForm& form) {
    Batch b;
    if (form.tickSpeed && form.speedIndex >= 0) {
        b.push_back({0x1001, static_cast<std::uint16_t>(form.speedIndex)});
    }
    if (form.tickDeviceId) {
        const std::string& id = form.deviceId;
        // Starting from the length test lets one flag cover both rules; blanks are not trimmed
        // here.
        bool digits = id.size() == 10;
        for (char c : id) digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            return ConversionError{"edtDeviceID", id, "is not a device ID of ten digits"};
        }
        // Digit i counts from 1. Each digit takes four bits, so "1234567890" is sent as 0x0012,
        // 0x3456 and 0x7890.
        auto d = [&](int i) { return static_cast<std::uint16_t>(id[i - 1] - '0'); };
        b.push_back({0x1002, static_cast<std::uint16_t>(d(1) * 16 + d(2))});
        b.push_back(
            {0x1003, static_cast<std::uint16_t>(d(3) * 4096 + d(4) * 256 + d(5) * 16 + d(6))});
        b.push_back(
            {0x1004, static_cast<std::uint16_t>(d(7) * 4096 + d(8) * 256 + d(9) * 16 + d(10))});
    }
    if (form.tickAcl && form.aclIndex >= 0) {
        b.push_back({0x1005, static_cast<std::uint16_t>(form.aclIndex)});
    }
    for (int r = 0; r < 5; ++r) {
        const AclRangeFields& range = form.ranges[r];
        if (!range.ticked) continue;
        std::array<std::uint8_t, 8> o{};
        for (int i = 0; i < 4; ++i) {
            auto s = readOctet(aclStartField(r + 1, i + 1), range.start[i]);
            if (!s) return s.error();
            auto e = readOctet(aclEndField(r + 1, i + 1), range.end[i]);
            if (!e) return e.error();
            // Start octets fill o[0] to o[3] and end octets o[4] to o[7], the order in which the
            // registers take them.
            o[i] = s.value();
            o[4 + i] = e.value();
        }
        // Four registers per range: the first starts at 0x1006, the fifth at 0x1016.
        const auto base = static_cast<std::uint16_t>(0x1006 + 4 * r);
        for (int w = 0; w < 4; ++w) {
            b.push_back({static_cast<std::uint16_t>(base + w),
                         static_cast<std::uint16_t>(o[2 * w] * 256 + o[2 * w + 1])});
        }
    }
    return b;
}

}  // namespace mvr::forms
