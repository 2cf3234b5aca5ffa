#include "core/udp/settings_payloads.h"

#include <cmath>

#include "core/forms/field_parse.h"
#include "core/udp/text_forms.h"

namespace mvr::udp {
namespace {

using forms::ConversionError;

template <std::size_t N>
std::array<std::string, N> names(const std::string& prefix) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = prefix + std::to_string(i + 1);
    return out;
}

// A ticked row takes its typed octets, an unticked one the current octets.
template <std::size_t N>
std::optional<ConversionError> appendOctets(Bytes& out, const OctetRow<N>& row) {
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

const char* const kNoSelection = "has no item selected";

}  // namespace

std::array<std::string, 4> SplitOctets(const std::string& dotted) {
    std::array<std::string, 4> out;
    if (dotted.empty()) return out;
    const auto parts = forms::splitText(dotted, '.');
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) out[i] = parts[i];
    return out;
}

IpSettingsInput MakeIpSettingsInput(const std::string& addressText, const std::string& maskText,
                                    const std::string& gatewayText) {
    IpSettingsInput in;
    in.address.current = in.address.typed = SplitOctets(addressText);
    in.mask.current = in.mask.typed = SplitOctets(maskText);
    in.gateway.current = in.gateway.typed = SplitOctets(gatewayText);
    in.address.names = names<4>("edtIP");
    in.mask.names = names<4>("edtSM");
    in.gateway.names = names<4>("edtGW");
    return in;
}

PayloadResult BuildIpPayload(const IpSettingsInput& in) {
    if (!in.address.ticked && !in.mask.ticked && !in.gateway.ticked)
        return std::optional<Bytes>{};
    Bytes out;
    for (const auto* row : {&in.address, &in.mask, &in.gateway}) {
        if (auto error = appendOctets(out, *row)) return *error;
    }
    return std::optional<Bytes>{std::move(out)};
}

std::string AclOctetName(int row, int index) {
    return "edtACL" + std::to_string(row) + (index < 4 ? "S" : "E") +
           std::to_string(index % 4 + 1);
}

AclSettingsInput MakeAclSettingsInput(std::uint16_t aclUse, const std::array<std::string, 5>& starts,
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
    bool anyTicked = (in.useTicked && in.useIndex >= 0) || in.deviceIdTicked;
    for (const auto& row : in.ranges) anyTicked = anyTicked || row.ticked;
    if (!anyTicked) return std::optional<Bytes>{};
    unsigned mask1 = 0, mask2 = 0;
    // The controller reads one digit: anything but 0 is "in use".
    char use = in.currentUse != 0 ? '1' : '0';
    if (in.useTicked && in.useIndex >= 0) {
        use = in.useIndex != 0 ? '1' : '0';
        mask1 |= 0x01;
    }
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
    if (id.size() > 10) id.resize(10);
    Bytes out{static_cast<std::uint8_t>(hexDigit(mask1)), static_cast<std::uint8_t>(hexDigit(mask2)),
              static_cast<std::uint8_t>(use)};
    out.insert(out.end(), ranges.begin(), ranges.end());
    out.insert(out.end(), id.begin(), id.end());
    return std::optional<Bytes>{std::move(out)};
}

Bytes BuildAlarmPayload(const std::array<std::uint8_t, 5>& masks) {
    Bytes out;
    for (std::uint8_t m : masks) {
        out.push_back(0x00);
        out.push_back(m);
    }
    return out;
}

const std::array<const char*, kOperationItemCount>& OperationFieldNames() {
    static const std::array<const char*, kOperationItemCount> kNames{
        "cbChargeMode", "edtFloatVolt", "edtEqualVolt", "cbBattCapa",   "cbChargeLimit",
        "cbBattTest",   "edtTestVolt",  "edtTestMin",   "cbBqlRelease", "edtBqlTime",
        "cbCompUse",    "edtCompSlope", "edtCompCell",  "edtCompTempL", "edtCompTempH",
        "cbBqlAction"};
    return kNames;
}

PayloadResult BuildOperationPayload(const OperationSettingsInput& in) {
    const auto& fieldNames = OperationFieldNames();
    std::array<std::uint16_t, kOperationItemCount> words{};
    std::uint16_t mask = 0;

    auto name = [&](int item) { return std::string(fieldNames[static_cast<std::size_t>(item)]); };
    auto set = [&](int item, long long v) {
        words[static_cast<std::size_t>(item)] = static_cast<std::uint16_t>(v & 0xFFFF);
        mask = static_cast<std::uint16_t>(mask | (1u << item));
    };
    auto unsignedWord = [&](int item, const std::string& text,
                            double factor) -> std::optional<ConversionError> {
        auto v = forms::readReal(name(item), text);
        if (!v) return v.error();
        const double scaled = std::trunc(v.value() * factor);
        if (scaled < 0 || scaled > 65535)
            return ConversionError{name(item), text, "is out of range"};
        set(item, static_cast<long long>(scaled));
        return std::nullopt;
    };
    auto integerWord = [&](int item, const std::string& text) -> std::optional<ConversionError> {
        auto v = forms::readRegisterValue(name(item), text);
        if (!v) return v.error();
        set(item, v.value());
        return std::nullopt;
    };
    auto listWord = [&](int item, int index, long long value) {
        if (index >= 0) set(item, value);
    };
    auto ticked = [&](int item) { return in.ticked[static_cast<std::size_t>(item)]; };

    static const int kModeValues[] = {1, 3, 4};
    for (int item = 0; item < kOperationItemCount; ++item) {
        if (!ticked(item)) continue;
        std::optional<ConversionError> error;
        switch (item) {
            case kChargeMode:
                if (in.chargeMode >= 0 && in.chargeMode < 3)
                    set(item, kModeValues[in.chargeMode]);
                break;
            case kFloatVoltage: error = unsignedWord(item, in.floatVoltage, 10.0); break;
            case kEqualiseVoltage: error = unsignedWord(item, in.equaliseVoltage, 10.0); break;
            case kCapacity: listWord(item, in.capacity, in.capacity); break;
            case kChargeLimit: listWord(item, in.chargeLimit, in.chargeLimit * 5); break;
            case kDischargeTest:
                if (in.dischargeTest == 0) set(item, in.testStartCode);
                if (in.dischargeTest == 1) set(item, 2);
                break;
            case kDischargeVoltage: error = unsignedWord(item, in.dischargeVoltage, 10.0); break;
            case kDischargeMinutes: error = unsignedWord(item, in.dischargeMinutes, 1.0); break;
            case kBqlRelease: listWord(item, in.bqlRelease, 1); break;
            case kBqlHours: error = unsignedWord(item, in.bqlHours, 1.0); break;
            case kCompensationUse: listWord(item, in.compensationUse, in.compensationUse); break;
            case kCompensationSlope: error = unsignedWord(item, in.compensationSlope, 10.0); break;
            case kCompensationCells: error = integerWord(item, in.compensationCells); break;
            case kCompensationLow: {
                auto v = forms::readReal(name(item), in.compensationLow);
                if (!v) return v.error();
                const double t = std::trunc(v.value());
                if (t < -32768 || t > 32767)
                    return ConversionError{name(item), in.compensationLow, "is out of range"};
                set(item, static_cast<long long>(t));
                break;
            }
            case kCompensationHigh: error = unsignedWord(item, in.compensationHigh, 1.0); break;
            case kBqlAction: listWord(item, in.bqlAction, in.bqlAction); break;
            default: break;
        }
        if (error) return *error;
    }
    if (mask == 0) return std::optional<Bytes>{};
    Bytes out;
    AppendBigEndian16(out, mask);
    for (std::uint16_t w : words) AppendBigEndian16(out, w);
    return std::optional<Bytes>{std::move(out)};
}

OperationOpening OperationOpeningFrom(const std::array<std::uint16_t, 43>& g) {
    OperationOpening o;
    o.chargeMode = g[5] == 3 ? 1 : g[5] == 4 ? 2 : g[5] == 6 ? -1 : 0;
    o.floatVoltage = Tenths(g[6]);
    o.equaliseVoltage = Tenths(g[7]);
    o.capacity = g[8] <= 4 ? g[8] : -1;
    o.chargeLimit = (g[9] % 5 == 0 && g[9] <= 35) ? g[9] / 5 : 8;
    o.dischargeVoltage = Tenths(g[15]);
    o.dischargeMinutes = g[16];
    o.bqlHours = g[31];
    o.compensationUse = g[32] != 0 ? 1 : 0;
    o.compensationSlope = Tenths(g[33]);
    o.compensationCells = g[34];
    o.compensationLow = PlainSigned(g[39]);
    o.compensationHigh = PlainSigned(g[40]);
    o.bqlAction = g[42] <= 1 ? g[42] : -1;
    o.compensatedHigh = HundredthsUnit(g[35], "V");
    o.compensatedMiddle = HundredthsUnit(g[36], "V");
    o.compensatedLow = HundredthsUnit(g[37], "V");
    o.lowestTemperature = PlainSigned(g[38]) + " C";
    o.highestTemperature = PlainSigned(g[41]) + " C";
    return o;
}

std::string ChargeCurrentLabel(int capacityIndex, int limitIndex) {
    static const int kCapacities[] = {40, 65, 100, 150, 200};
    const int capacity = capacityIndex >= 0 && capacityIndex <= 4 ? kCapacities[capacityIndex] : 0;
    const int limit = limitIndex >= 0 ? limitIndex * 5 : 0;
    return std::to_string(capacity * limit / 100) + "A";
}

}  // namespace mvr::udp
