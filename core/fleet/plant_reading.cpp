/*
 * Builds a plant reading from either of two sources: the device snapshot or a single UDP status
 * datagram. Both paths scale raw words to physical units, read battery current and temperatures as
 * signed, and collect the identity texts through addInfo. The snapshot path takes the optional
 * parts only when the caller marks them as present. The UDP path unpacks the whole datagram into
 * arrays before it fills anything, and returns no reading if that fails.
 */
#include "core/fleet/plant_reading.h"

#include <cstdlib>
#include <iterator>

#include "core/device/formatters.h"
#include "core/device/register_map.h"
#include "core/util/byte_reader.h"

namespace mvr::fleet {
namespace {

namespace reg = device::reg;

constexpr int kOpenSensor = 125;

// Reads the low 16 bits as two's complement: 0xFFF6 gives -10.
double signed16(int raw) { return static_cast<double>(static_cast<std::int16_t>(raw & 0xFFFF)); }

std::optional<double> temperatureOrOpen(int raw) {
    // An open sensor shows as 125 of either sign: raw 125 and 0xFF83 (-125) both give no value.
    const double v = signed16(raw);
    if (std::abs(static_cast<int>(v)) == kOpenSensor) return std::nullopt;
    return v;
}

std::string twoDigits(int v) { return device::FormatDecimalPadded(v, 2); }

// Takes tenths as a whole number: 23 gives 2.3. The input must not be negative, since the
// remainder would then carry a sign of its own.
std::string tenthsText(int v) { return std::to_string(v / 10) + "." + std::to_string(v % 10); }

std::string macWithColons(std::string text) {
    for (char& c : text)
        if (c == '.') c = ':';
    return text;
}

// A fault bit and the label it is reported under. The two sources number their bits differently:
// bit 4 is OV in the record but UV in the datagram, so the tables below cannot stand in for each
// other.
struct FlagName {
    int bit;
    const char* name;
};
// The 0x44 record's flags (bit 8: communication failure).
constexpr FlagName kRecordFlags[] = {{1, "SB"}, {2, "AF"}, {4, "OV"},  {5, "OT"},
                                     {6, "FF"}, {7, "UV"}, {8, "COMM"}};
// The UDP reply's unit flags.
constexpr FlagName kUdpFlags[] = {{2, "AF"}, {4, "UV"}, {5, "OT"},
                                  {6, "FF"}, {7, "OV"}, {0, "ETC"}};

constexpr const char* kRelayNames[] = {"ac_fail", "dc_fail", "battery_fail", "module_fail",
                                       "integrated"};

void addInfo(PlantReading& r, const char* name, std::string value) {
    if (!value.empty()) r.info.emplace_back(name, std::move(value));
}

}  // namespace

PlantReading ReadingFromSnapshot(const device::DeviceSnapshot& s, SnapshotParts parts) {
    PlantReading r;
    r.acInputVoltage = s.reg(reg::kAcVoltage);
    r.dcOutputVoltage = s.reg(reg::kDcVoltage) / 10.0;
    r.batteryVoltage = s.reg(reg::kBatteryVoltage) / 10.0;
    r.loadCurrent = s.reg(reg::kLoadCurrent);
    r.batteryCurrent = signed16(s.reg(reg::kBatteryCurrent));
    const int sensorsFitted = s.reg(reg::kUsedMaskEnvironment);
    // Bits 2 and 3 of the mask stand for sensors 1 and 2; a sensor whose bit is clear is left
    // without a value.
    for (int i = 0; i < 2; ++i) {
        if (sensorsFitted & (1 << (2 + i)))
            r.batteryTemperature[i] = temperatureOrOpen(s.reg(reg::kBatteryTemp1 + i));
    }
    r.controllerTemperature = signed16(s.reg(reg::kControllerTemp));
    const int ref = s.reg(reg::kOutputRefVoltage);
    // Values up to 1000 are taken as tenths and larger ones as hundredths: 540 and 5400 both give
    // 54.0.
    r.outputReferenceVoltage = ref <= 1000 ? ref / 10.0 : ref / 100.0;

    r.chargeMode = s.reg(reg::kChargeMode);
    r.chargeCurrentLimiting = s.reg(reg::kChargeCurrentLimiting) != 0;
    r.dischargeTestRunning = s.reg(reg::kManualDischargeTest) != 0;

    for (int g = 0; g < 5; ++g) {
        // The words of the five groups lie in consecutive registers, and so do the masks, so the
        // group number serves as the offset.
        r.alarmWords[g] = static_cast<std::uint16_t>(s.reg(reg::kAlarmWordAc + g));
        r.alarmUsed[g] = static_cast<std::uint16_t>(s.reg(reg::kUsedMaskAc + g));
    }

    const int contacts = s.reg(reg::kDryContacts);
    r.dryContacts.reserve(device::DeviceSnapshot::kDryContactCount);
    for (int k = 1; k <= device::DeviceSnapshot::kDryContactCount; ++k) {
        DryContactReading c;
        c.number = k;
        if (parts.dryContactRecords) c.name = s.dryContact(k)->Name();
        // One register holds both states: for contact 3, bit 10 tells whether it is in use and bit
        // 2 whether it is active.
        c.inUse = (contacts >> (8 + k - 1)) & 1;
        c.active = (contacts >> (k - 1)) & 1;
        r.dryContacts.push_back(std::move(c));
    }

    if (parts.rectifiers) {
        const int used = s.reg(reg::kUsedMaskRectifier);
        r.rectifiers.reserve(device::DeviceSnapshot::kRectifierCount);
        for (int u = 0; u < device::DeviceSnapshot::kRectifierCount; ++u) {
            const device::RectifierRecord& rec = s.rectifierRecords[u];
            RectifierReading x;
            x.unit = u + 1;
            x.inUse = (used >> u) & 1;
            x.id = std::to_string(rec.Id);
            x.firmware = twoDigits(rec.FwMajor) + "/" + twoDigits(rec.FwMinor) + "/" +
                         twoDigits(rec.FwPatch);
            // Id and firmware are filled for each unit, but measurements and faults only for one
            // in use.
            if (x.inUse) {
                // Bits 8 and 9: the unit gave no valid measurements.
                if ((rec.Flags & 0x0300) == 0) {
                    x.voltage = rec.DcVoltage / 10.0;
                    x.current = rec.DcCurrent / 10.0;
                    x.temperature = signed16(rec.Temperature);
                }
                x.faults.reserve(std::size(kRecordFlags));
                for (const auto& f : kRecordFlags)
                    x.faults.emplace_back(f.name, ((rec.Flags >> f.bit) & 1) != 0);
            }
            r.rectifiers.push_back(std::move(x));
        }
    }

    // Two 16-bit registers make one count: high 1 and low 10 give 65546. Multiplying as double
    // avoids the int overflow that a large high word would cause.
    r.bqlSinceAcRestoreSeconds = static_cast<double>(s.reg(reg::kAcRestoreCountHigh)) * 65536.0 +
                                 s.reg(reg::kAcRestoreCountLow);
    r.bqlNormalOperationSeconds =
        static_cast<double>(s.reg(reg::kNormalCountHigh)) * 65536.0 + s.reg(reg::kNormalCountLow);
    // The register counts hours: 24 becomes 86400 seconds.
    r.bqlDiagnosisTimeSeconds = s.reg(reg::kBqlDiagnosisTime) * 3600.0;
    r.dischargeTestCounter = s.reg(reg::kDischargeCount);
    r.tcpResetCount = s.reg(reg::kTcpResetCount);
    r.watchdogCount = s.reg(reg::kWatchdogCount);

    r.info.reserve(16);  // more than the labels there are
    if (parts.systemInfo) {
        namespace si = device::sysinfo;
        const auto& info = s.systemInfo;
        addInfo(r, "firmware", tenthsText(info[si::kFirmwareVersion]));
        addInfo(r, "firmware_date",
                twoDigits(info[si::kFirmwareYear]) + "-" + twoDigits(info[si::kFirmwareMonth]) +
                    "-" + twoDigits(info[si::kFirmwareDay]));
        addInfo(r, "hardware", std::to_string(info[si::kHardwareVersion]));
        // Three bytes, highest first: 1, 2 and 3 give 66051, which is written as 066051 after the
        // two-digit prefix.
        const int number = info[si::kSerialNumber] << 16 | info[si::kSerialNumber + 1] << 8 |
                           info[si::kSerialNumber + 2];
        addInfo(r, "serial",
                twoDigits(info[si::kSerialPrefix]) + device::FormatDecimalPadded(number, 6));
        addInfo(r, "installed",
                twoDigits(info[si::kInstallYear]) + "-" + twoDigits(info[si::kInstallMonth]) + "-" +
                    twoDigits(info[si::kInstallDay]));
    }
    if (parts.identity) addInfo(r, "mac", macWithColons(s.networkIdentity.MacText));
    // The low byte of the first register and all of the next two give 2 + 4 + 4 = 10 hex digits,
    // as many as the UDP path makes from five bytes.
    std::string deviceId = device::FormatHexDigits(s.reg(reg::kDeviceId) & 0xFF, 2) +
                           device::FormatHexDigits(s.reg(reg::kDeviceId + 1), 4) +
                           device::FormatHexDigits(s.reg(reg::kDeviceId + 2), 4);
    addInfo(r, "device_id", deviceId);
    return r;
}

std::optional<PlantReading> ReadingFromUdpStatus(std::span<const std::uint8_t> datagram) {
    // The fields read below add up to this length: 4 bytes skipped, 4 of code, 1 skipped, 62 words
    // (124), 14 skipped, 86 bytes and 43 words (86). A longer datagram is accepted and its tail
    // ignored.
    constexpr std::size_t kLength = 319;
    constexpr std::uint32_t kStatusReplyCode = 0x00421225;
    if (datagram.size() < kLength) return std::nullopt;
    util::ByteReader in(datagram);
    in.skip(4);
    const auto code = in.u32be();
    // Checked before the fields are unpacked, so a datagram of another kind that is long enough is
    // not taken for a status reply.
    if (!code || *code != kStatusReplyCode) return std::nullopt;
    in.skip(1);
    std::array<int, 62> w{};
    for (int& word : w) {
        const auto v = in.u16be();
        if (!v) return std::nullopt;
        word = *v;
    }
    in.skip(12 + 2);  // B0-B11, X
    const auto c = in.bytes(86);
    if (!c) return std::nullopt;
    std::array<int, 43> g{};
    for (int& word : g) {
        const auto v = in.u16be();
        if (!v) return std::nullopt;
        word = *v;
    }

    PlantReading r;
    r.acInputVoltage = w[6];
    r.dcOutputVoltage = w[7] / 10.0;
    r.loadCurrent = w[8];
    r.batteryCurrent = signed16(w[9]);
    const int sensorsUsed = w[20];  // enable word of the environment group
    for (int i = 0; i < 2; ++i) {
        if (sensorsUsed & (1 << (2 + i))) r.batteryTemperature[i] = temperatureOrOpen(w[10 + i]);
    }
    r.outputReferenceVoltage = w[35] / 10.0;
    r.chargeMode = w[34];
    r.dischargeTestRunning = g[14] != 0;
    for (int k = 0; k < 5; ++k) {
        r.alarmWords[k] = static_cast<std::uint16_t>(w[12 + k]);
        r.alarmUsed[k] = static_cast<std::uint16_t>(w[17 + k]);
    }
    // Bits 0 to 4 of this word follow the order of kRelayNames. The snapshot path adds no relays.
    for (int k = 0; k < 5; ++k) r.relays.push_back({kRelayNames[k], ((w[26] >> k) & 1) != 0});
    for (int u = 0; u < 2; ++u) {
        RectifierReading x;
        x.unit = u + 1;
        x.inUse = (w[27] >> u) & 1;
        if (x.inUse) {
            // Voltage and current lie in pairs: words 30 and 31 for unit 1, 32 and 33 for unit 2.
            // Word 34 is already the charge mode, so this indexing cannot serve a third unit.
            x.voltage = w[30 + 2 * u] / 10.0;
            x.current = w[31 + 2 * u] / 10.0;
            for (const auto& f : kUdpFlags)
                x.faults.emplace_back(f.name, ((w[28 + u] >> f.bit) & 1) != 0);
        }
        r.rectifiers.push_back(std::move(x));
    }
    r.bqlSinceAcRestoreSeconds = static_cast<double>(w[49]) * 65536.0 + w[50];
    r.bqlNormalOperationSeconds = static_cast<double>(w[51]) * 65536.0 + w[52];
    r.bqlDiagnosisTimeSeconds = g[31] * 3600.0;
    r.tcpResetCount = w[54];
    r.watchdogCount = w[55];

    // Version and date are packed by bytes: 0x1518 in word 22 gives 21, shown as 2.1, and 24 as
    // the first part of the date. Word 23 holds the other two parts.
    addInfo(r, "firmware", tenthsText(w[22] >> 8));
    addInfo(r, "firmware_date",
            twoDigits(w[22] & 0xFF) + "-" + twoDigits(w[23] >> 8) + "-" + twoDigits(w[23] & 0xFF));
    std::string mac;
    // Each of the six words carries one byte of the address in its low half; the colon goes before
    // each one but the first.
    for (int i = 56; i <= 61; ++i)
        mac += (i > 56 ? ":" : "") + device::FormatHexDigits(w[i] & 0xFF, 2);
    addInfo(r, "mac", mac);
    std::string deviceId;
    for (int i = 80; i <= 84; ++i) deviceId += device::FormatHexDigits((*c)[i], 2);
    addInfo(r, "device_id", deviceId);
    return r;
}

}  // namespace mvr::fleet
