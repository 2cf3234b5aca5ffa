/*
 * Holds the last register values in two windows and turns them into display texts. An address is
 * mapped into a window's array by subtracting the window's base. The text builders only read the
 * RegisterImage they are given and return a new object, so a caller must build again after
 * registers change. The dry-contact accessors work on raw rows, where the name length decides what
 * lies where.
 */
#include "core/device/device_snapshot.h"

#include <algorithm>

#include "core/device/formatters.h"
#include "core/device/register_map.h"

namespace mvr::device {

bool RegisterImage::contains(int address) {
    return (address >= kStatusBase && address < kStatusBase + kWindowSize) ||
           (address >= kNetworkBase && address < kNetworkBase + kWindowSize);
}

int RegisterImage::get(int address) const {
    if (address >= kStatusBase && address < kStatusBase + kWindowSize)
        return status_[address - kStatusBase];
    if (address >= kNetworkBase && address < kNetworkBase + kWindowSize)
        return network_[address - kNetworkBase];
    return 0;
}

bool RegisterImage::set(int address, int value) {
    // Only the low 16 bits are kept, so -2 is stored as 0xFFFE and get() returns it as 65534.
    const auto v = static_cast<std::uint16_t>(value & 0xFFFF);
    if (address >= kStatusBase && address < kStatusBase + kWindowSize) {
        status_[address - kStatusBase] = v;
        return true;
    }
    if (address >= kNetworkBase && address < kNetworkBase + kWindowSize) {
        network_[address - kNetworkBase] = v;
        return true;
    }
    return false;
}

// The clamp keeps later indexing inside the row: 27 name bytes fill elements 3-29, and the count
// after them is element 30, the last of the 31.
int DryContactRecord::nameLength() const { return std::min<int>(row[kNameField], kMaxNameLength); }

std::string DryContactRecord::Name() const { return ExtractFieldText(row, kNameField); }

std::vector<std::uint8_t> DryContactRecord::nameBytes() const {
    const auto first = row.begin() + kNameField + 1;
    return {first, first + nameLength()};
}

// The count follows the name directly, so its place moves with the length: a 4-byte name fills
// elements 3-6 and the count is element 7.
int DryContactRecord::mappedCount() const { return row[kNameField + 1 + nameLength()]; }

int DeviceSnapshot::signedReg(int address) const {
    const int v = reg(address);
    // Bit 15 marks a negative value: 0xFFF6 is 65526, and less 65536 that is -10.
    return v & 0x8000 ? v - 0x10000 : v;
}

const DryContactRecord* DeviceSnapshot::dryContact(int k) const {
    // Contact numbers start at 1 and the array at 0, so 0 must be refused before k - 1 is used as
    // an index; callers have to check for nullptr.
    if (k < 1 || k > kDryContactSlots) return nullptr;
    return &dryContactRecords[k - 1];
}

const DryContactMap* DeviceSnapshot::dryContactMap(int k) const {
    if (k < 1 || k > kDryContactSlots) return nullptr;
    return &dryContactMaps[k - 1];
}

StatusTexts BuildStatusTexts(const RegisterImage& r) {
    StatusTexts t;
    t.ControllerDateText = FormatDecimal(r.get(reg::kYear)) + "-" +
                           FormatDecimalPadded(r.get(reg::kMonth), 2) + "-" +
                           FormatDecimalPadded(r.get(reg::kDay), 2);
    t.ControllerTimeText = FormatDecimalPadded(r.get(reg::kHour), 2) + ":" +
                           FormatDecimalPadded(r.get(reg::kMinute), 2) + ":" +
                           FormatDecimalPadded(r.get(reg::kSecond), 2);
    auto& v = t.LogValueTexts;
    v[0] = FormatDecimal(r.get(reg::kAcVoltage)) + " V";
    v[1] = FormatTenthsUnit(r.get(reg::kDcVoltage), 'V');
    v[2] = FormatTenthsUnit(r.get(reg::kBatteryVoltage), 'V');
    v[3] = FormatDecimal(r.get(reg::kLoadCurrent)) + " A";
    v[4] = FormatSigned(r.get(reg::kBatteryCurrent)) + " A";
    v[5] = FormatSigned(r.get(reg::kBatteryTemp1)) + " C";
    v[6] = FormatSigned(r.get(reg::kBatteryTemp2)) + " C";
    v[7] = FormatSigned(r.get(reg::kControllerTemp)) + " C";
    for (int i = 0; i < 5; ++i) v[8 + i] = "0x" + FormatHexDigits(r.get(reg::kAlarmWordAc + i), 4);
    return t;
}

namespace {
AclRangeTexts rangesFrom(const RegisterImage& r, int (*startOf)(int)) {
    AclRangeTexts out;
    for (int n = 1; n <= reg::kAclRangeCount; ++n) {
        const int s = startOf(n);
        // Each range takes four consecutive registers, two for the start address and two for the
        // end; n counts from 1 while out counts from 0.
        out[n - 1].start = FormatRegisterAddress(r.get(s), r.get(s + 1));
        out[n - 1].end = FormatRegisterAddress(r.get(s + 2), r.get(s + 3));
    }
    return out;
}
int addedStart(int n) { return reg::aclAddedRangeStart(n); }
int defaultStart(int n) { return reg::aclDefaultRangeStart(n); }
}  // namespace

AclRangeTexts BuildAclRangeTexts(const RegisterImage& image) {
    return rangesFrom(image, addedStart);
}

AclRangeTexts BuildDefaultAclRangeTexts(const RegisterImage& image) {
    return rangesFrom(image, defaultStart);
}

}  // namespace mvr::device
