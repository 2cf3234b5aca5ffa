/*
 * Turns the fields of the settings dialogs into UDP payload bodies, and fills the IP and ACL
 * fields from the texts of a decoded status page. The Make functions seed typed and current texts
 * alike; the Build functions first look for a tick, then convert, and return no payload, an error
 * or the finished bytes. IP and ACL payloads carry the current values of unticked rows, so their
 * octets keep fixed positions. The operation payload instead leaves zero words for items without a
 * value and marks the filled ones in its mask.
 */
#include "core/udp/settings_payloads.h"

#include <cmath>

#include "core/device/formatters.h"
#include "core/forms/field_parse.h"

namespace mvr::udp {
namespace {

using forms::ConversionError;

// Control names count from 1: names<4>("edtIP") gives edtIP1 to edtIP4.
template <std::size_t N>
std::array<std::string, N> names(const std::string& prefix) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = prefix + std::to_string(i + 1);
    return out;
}

// A ticked row takes its typed octets, an unticked one the current octets.
template <std::size_t N>
std::optional<ConversionError> appendOctets(Bytes& out, const OctetRow<N>& row) {
    // Current octets go through the same conversion as typed ones, so an unticked row can also
    // stop the payload with an error that names its field. Bytes appended before the error stay in
    // out; the callers drop that buffer.
    const auto& texts = row.ticked ? row.typed : row.current;
    for (std::size_t i = 0; i < N; ++i) {
        auto v = forms::readOctet(row.names[i], texts[i]);
        if (!v) return v.error();
        out.push_back(v.value());
    }
    return std::nullopt;
}

char hexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0x0F]; }

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::array<std::string, 4> SplitOctets(const std::string& dotted) {
    std::array<std::string, 4> out;
    if (dotted.empty()) return out;
    const auto parts = forms::splitText(dotted, '.');
    // Missing parts stay empty and surplus ones are dropped: "10.0" gives {"10", "0", "", ""}.
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) out[i] = parts[i];
    return out;
}

IpSettingsInput MakeIpSettingsInput(const std::string& addressText, const std::string& maskText,
                                    const std::string& gatewayText) {
    IpSettingsInput in;
    // Typed starts out equal to current, so ticking a row without editing it sends the octets the
    // device already has.
    in.address.current = in.address.typed = SplitOctets(addressText);
    in.mask.current = in.mask.typed = SplitOctets(maskText);
    in.gateway.current = in.gateway.typed = SplitOctets(gatewayText);
    in.address.names = names<4>("edtIP");
    in.mask.names = names<4>("edtSM");
    in.gateway.names = names<4>("edtGW");
    return in;
}

PayloadResult BuildIpPayload(const IpSettingsInput& in) {
    // A successful result holding an empty optional, which callers can tell from a conversion
    // error.
    if (!in.address.ticked && !in.mask.ticked && !in.gateway.ticked) return std::optional<Bytes>{};
    Bytes out;
    // This list sets the wire order; the struct declares gateway before mask, so do not follow the
    // member order here.
    for (const auto* row : {&in.address, &in.mask, &in.gateway}) {
        if (auto error = appendOctets(out, *row)) return *error;
    }
    return std::optional<Bytes>{std::move(out)};
}

// Index 0-3 are the start octets and 4-7 the end octets: row 2, index 5 gives edtACL2E2.
std::string AclOctetName(int row, int index) {
    return "edtACL" + std::to_string(row) + (index < 4 ? "S" : "E") + std::to_string(index % 4 + 1);
}

AclSettingsInput MakeAclSettingsInput(std::uint16_t aclUse,
                                      const std::array<std::string, 5>& starts,
                                      const std::array<std::string, 5>& ends,
                                      const std::string& deviceIdText) {
    AclSettingsInput in;
    in.currentUse = aclUse;
    in.useIndex = aclUse != 0 ? 1 : 0;
    for (std::size_t r = 0; r < 5; ++r) {
        const auto s = SplitOctets(starts[r]);
        const auto e = SplitOctets(ends[r]);
        auto& row = in.ranges[r];
        for (std::size_t i = 0; i < 4; ++i) {
            row.current[i] = s[i];
            row.current[i + 4] = e[i];
        }
        row.typed = row.current;
        for (std::size_t i = 0; i < 8; ++i)
            row.names[i] = AclOctetName(static_cast<int>(r) + 1, static_cast<int>(i));
    }
    in.deviceIdTyped = in.currentDeviceId = deviceIdText;
    return in;
}

PayloadResult BuildAclPayload(const AclSettingsInput& in) {
    // A ticked use box without a selection does not count as a change; the same condition guards
    // its mask bit below.
    bool anyTicked = (in.useTicked && in.useIndex >= 0) || in.deviceIdTicked;
    for (const auto& row : in.ranges) anyTicked = anyTicked || row.ticked;
    if (!anyTicked) return std::optional<Bytes>{};
    // mask1 holds use in bit 0 and ranges 1-3 in bits 1-3; mask2 holds ranges 4-5 in bits 0-1 and
    // the device id in bit 2. Use and range 2 ticked give '5', range 5 and the device id give '6'.
    // Both stay below 16, so one hex digit holds them.
    unsigned mask1 = 0, mask2 = 0;
    // The controller reads one digit: anything but 0 is "in use".
    char use = in.currentUse != 0 ? '1' : '0';
    if (in.useTicked && in.useIndex >= 0) {
        use = in.useIndex != 0 ? '1' : '0';
        mask1 |= 0x01;
    }
    // Collected apart, because the mask digits that go out in front are complete only after the
    // rows and the device id have been looked at.
    Bytes ranges;
    for (std::size_t r = 0; r < 5; ++r) {
        if (auto error = appendOctets(ranges, in.ranges[r])) return *error;
        if (in.ranges[r].ticked) {
            if (r < 3)
                mask1 |= 1u << (r + 1);
            else
                mask2 |= 1u << (r - 3);
        }
    }
    std::string id = in.currentDeviceId;
    if (in.deviceIdTicked) {
        id = in.deviceIdTyped;
        bool valid = id.size() == 10;
        for (char c : id) valid = valid && isHexDigit(c);
        if (!valid)
            return ConversionError{"edtDeviceID", in.deviceIdTyped,
                                   "is not a device id of ten hexadecimal digits"};
        mask2 |= 0x04;
    }
    // An unticked current id is not checked for hex digits, just cut to ten characters. With a
    // full id the payload is 3 + 40 + 10 = 53 bytes.
    if (id.size() > 10) id.resize(10);
    Bytes out{static_cast<std::uint8_t>(hexDigit(mask1)),
              static_cast<std::uint8_t>(hexDigit(mask2)), static_cast<std::uint8_t>(use)};
    out.insert(out.end(), ranges.begin(), ranges.end());
    out.insert(out.end(), id.begin(), id.end());
    return std::optional<Bytes>{std::move(out)};
}

Bytes BuildAlarmPayload(const std::array<std::uint8_t, 5>& masks) {
    Bytes out;
    for (std::uint8_t m : masks) {
        // Each mask goes out as a big-endian word with a zero high byte: 0x0F becomes 00 0F.
        out.push_back(0x00);
        out.push_back(m);
    }
    return out;
}

const std::array<forms::OpItem, 16> kUdpOperationItems = {
    forms::OpItem::ChargeMode,           forms::OpItem::FloatVoltage,
    forms::OpItem::EqualiseVoltage,      forms::OpItem::BatteryCapacity,
    forms::OpItem::ChargeCurrentLimit,   forms::OpItem::ManualDischargeTest,
    forms::OpItem::DischargeTestVoltage, forms::OpItem::DischargeTestTime,
    forms::OpItem::BqlAlarmRelease,      forms::OpItem::BqlDiagnosisTime,
    forms::OpItem::CompensationUse,      forms::OpItem::CompensationSlope,
    forms::OpItem::CompensationCells,    forms::OpItem::CompensationLowTemp,
    forms::OpItem::CompensationHighTemp, forms::OpItem::BqlBatteryCut,
};

int SettingsWordOf(forms::OpItem item) {
    // The discharge-test command and the BQL release are not filled (-1).
    return forms::opItemInfo(item).udpWord;
}

PayloadResult BuildOperationPayload(const forms::OperationForm& form, std::uint16_t testStartCode) {
    std::uint16_t mask = 0;
    std::array<std::uint16_t, 16> words{};
    for (std::size_t n = 0; n < kUdpOperationItems.size(); ++n) {
        const forms::OpItem item = kUdpOperationItems[n];
        forms::OpField field = form[item];
        if (!field.ticked) continue;
        // "Nothing selected" has a meaning on the register path only.
        if (item == forms::OpItem::ManualDischargeTest && field.index < 0) continue;
        // The item is converted alone in a form of its own, so that the first write of the batch
        // is its value. This reuses the encoding and checks of the register path; only the value
        // is taken from the write.
        forms::OperationForm one;
        one[item] = field;
        const forms::OpItem order[] = {item};
        auto batch = forms::buildOperationBatch(one, order, testStartCode);
        if (!batch) return batch.error();
        // An item that yields no write keeps word 0 and a clear mask bit, so the mask tells it
        // from a real value of 0.
        if (batch.value().writes.empty()) continue;
        words[n] = batch.value().writes.front().value;
        mask = static_cast<std::uint16_t>(mask | (1u << n));
    }
    // Tests the mask rather than the ticks: if the ticked items were skipped, nothing is sent.
    // Otherwise the payload is 2 + 32 = 34 bytes; the first and third item together give mask
    // 0x0005.
    if (mask == 0) return std::optional<Bytes>{};
    Bytes out;
    AppendBigEndian16(out, mask);
    for (std::uint16_t w : words) AppendBigEndian16(out, w);
    return std::optional<Bytes>{std::move(out)};
}

CompensationDisplay CompensationDisplayFrom(const SettingsBlock& g) {
    // G35-G38 and G41 carry registers 0x3B-0x3E and 0x41.
    const auto d = forms::compensationDisplay({g[35], g[36], g[37], g[38], g[41]});
    return {d.texts[0], d.texts[1], d.texts[2], d.texts[3], d.texts[4]};
}

}  // namespace mvr::udp
