#include "core/instruments/config_backup.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>

#include "core/device/device_snapshot.h"
#include "core/forms/alarm_settings.h"
#include "core/forms/network_settings.h"
#include "core/forms/operation_settings.h"

namespace mvr::instruments {
namespace {

using forms::OpItem;

struct OpName {
    OpItem item;
    const char* key;
    const char* label;
};

// The operation and alarm points a backup keeps.  The manual discharge test and
// the BQL alarm release are commands, not settings, and are left out.
const std::array<OpName, 34> kOpNames = {{
    {OpItem::ChargeMode, "ChargeMode", "Charge mode"},
    {OpItem::FloatVoltage, "FloatVoltage", "Float voltage"},
    {OpItem::EqualiseVoltage, "EqualiseVoltage", "Equalise voltage"},
    {OpItem::EqChargeCurrent, "EqChargeCurrent", "Equalise charge current"},
    {OpItem::EqEndCurrent, "EqEndCurrent", "Equalise end current"},
    {OpItem::EqEndTime, "EqEndTime", "Equalise end time"},
    {OpItem::EqChargePeriod, "EqChargePeriod", "Equalise charge period"},
    {OpItem::BatteryCapacity, "BatteryCapacity", "Battery capacity"},
    {OpItem::ChargeCurrentLimit, "ChargeCurrentLimit", "Charge current limit"},
    {OpItem::CompensationUse, "CompensationUse", "Temperature compensation"},
    {OpItem::CompensationSlope, "CompensationSlope", "Compensation slope"},
    {OpItem::CompensationCells, "CompensationCells", "Compensation cells"},
    {OpItem::CompensationLowTemp, "CompensationLowTemp", "Compensation low temperature"},
    {OpItem::CompensationHighTemp, "CompensationHighTemp", "Compensation high temperature"},
    {OpItem::AlarmSound, "AlarmSound", "Alarm sound"},
    {OpItem::DataLogPeriod, "DataLogPeriod", "Data log period"},
    {OpItem::BlvdOff, "BlvdOff", "BLVD off voltage"},
    {OpItem::DischargeTestVoltage, "DischargeTestVoltage", "Discharge test voltage"},
    {OpItem::DischargeTestTime, "DischargeTestTime", "Discharge test time"},
    {OpItem::PeriodicDischarge, "PeriodicDischarge", "Periodic discharge"},
    {OpItem::PeriodicDischargeStart, "PeriodicDischargeStart", "Periodic discharge start"},
    {OpItem::BqlBatteryCut, "BqlBatteryCut", "BQL battery cut-off"},
    {OpItem::AcVoltHigh, "AcVoltHigh", "AC voltage high"},
    {OpItem::AcVoltLow, "AcVoltLow", "AC voltage low"},
    {OpItem::DcVoltHigh, "DcVoltHigh", "DC voltage high"},
    {OpItem::DcVoltLow, "DcVoltLow", "DC voltage low"},
    {OpItem::BatteryVoltLow, "BatteryVoltLow", "Battery voltage low"},
    {OpItem::BatteryHighTemp1, "BatteryHighTemp1", "Battery 1 high temperature"},
    {OpItem::BatteryHighTemp2, "BatteryHighTemp2", "Battery 2 high temperature"},
    {OpItem::ControllerHighTemp, "ControllerHighTemp", "Controller high temperature"},
    {OpItem::DcOverProtect, "DcOverProtect", "DC over-voltage protection"},
    {OpItem::DcOverCurrent, "DcOverCurrent", "DC over-current"},
    {OpItem::DcLowCurrent, "DcLowCurrent", "DC low current"},
    {OpItem::BqlDiagnosisTime, "BqlDiagnosisTime", "BQL diagnosis time"},
}};

const std::array<const char*, 5> kGroupKeys = {"AC", "DC", "BATT", "ENV", "RECT"};
const std::array<const char*, 3> kStateTexts = {"not used", "normally closed", "normally open"};

const OpName* opName(const std::string& key) {
    for (const OpName& n : kOpNames)
        if (key == std::string("op.") + n.key) return &n;
    return nullptr;
}

std::vector<long> numbers(const std::string& text) {
    std::vector<long> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t used = 0;
        try {
            out.push_back(std::stol(text.substr(i), &used, 10));
        } catch (...) {
            return {};
        }
        i += used;
        if (i < text.size() && text[i] != ',') return {};
        ++i;
    }
    return out;
}

// The field as the operation dialog fills it on opening, from register values.
forms::OpField fieldFrom(OpItem item, const std::vector<long>& regs) {
    forms::OpField f;
    f.ticked = true;
    if (regs.empty()) return f;
    if (item == OpItem::PeriodicDischargeStart) {
        if (regs.size() < 3) return f;
        f.text = std::to_string(regs[0]);
        f.text2 = std::to_string(regs[1]);
        f.text3 = std::to_string(regs[2]);
        return f;
    }
    const forms::OpDisplay d = forms::displayOpRegister(item, static_cast<std::uint16_t>(regs[0]));
    f.index = d.index;
    f.text = d.whole ? std::to_string(*d.whole) : d.text;
    return f;
}

std::string joinWrites(const forms::Batch& writes) {
    // The batch lists the registers in the dialog's order; a value reads by register.
    std::map<std::uint16_t, std::uint16_t> byReg;
    for (const auto& w : writes) byReg[w.reg] = w.value;
    std::string out;
    for (const auto& [reg, value] : byReg) {
        if (!out.empty()) out += ',';
        out += std::to_string(value);
    }
    return out;
}

std::string hexOf(std::span<const std::uint8_t> bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out += d[b >> 4];
        out += d[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> bytesOfHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int h = nibble(hex[i]), l = nibble(hex[i + 1]);
        if (h < 0 || l < 0) return {};
        out.push_back(static_cast<std::uint8_t>(h << 4 | l));
    }
    return out;
}

std::string hex4(unsigned v) {
    char b[12];
    std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFFu);
    return b;
}

std::string alarmsText(const device::DryContactMap& map) {
    std::string out;
    for (const auto& a : map.alarms) {
        if (!out.empty()) out += ' ';
        out += std::to_string(a.group) + ":" + std::to_string(a.bit);
    }
    return out;
}

device::DryContactMap alarmsOf(const std::string& text) {
    device::DryContactMap map;
    std::size_t i = 0;
    while (i < text.size() && map.alarms.size() < device::DryContactMap::kCapacity) {
        const std::size_t end = text.find(' ', i);
        const std::string pair = text.substr(i, end == std::string::npos ? end : end - i);
        const std::size_t colon = pair.find(':');
        if (colon != std::string::npos) {
            const auto g = numbers(pair.substr(0, colon));
            const auto b = numbers(pair.substr(colon + 1));
            if (g.size() == 1 && b.size() == 1)
                map.alarms.push_back(
                    {static_cast<std::uint8_t>(g[0]), static_cast<std::uint8_t>(b[0])});
        }
        if (end == std::string::npos) break;
        i = end + 1;
    }
    return map;
}

// --- JSON -------------------------------------------------------------------------

void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04X", c);
                    out += b;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Reads the subset of JSON the backup is written in: objects of strings,
// numbers and nested objects.  Everything is kept flat as "a.b" -> text.
class JsonReader {
public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    bool parse(std::map<std::string, std::string>& out) {
        skipBlank();
        if (!object("", out, 0)) return false;
        skipBlank();
        return pos_ == s_.size();
    }
    std::string error() const { return "invalid JSON at byte " + std::to_string(pos_); }

private:
    static constexpr int kMaxDepth = 8;

    bool object(const std::string& prefix, std::map<std::string, std::string>& out, int depth) {
        if (depth > kMaxDepth || !take('{')) return false;
        skipBlank();
        if (take('}')) return true;
        for (;;) {
            skipBlank();
            std::string name;
            if (!string(name)) return false;
            skipBlank();
            if (!take(':')) return false;
            skipBlank();
            const std::string key = prefix.empty() ? name : prefix + "." + name;
            if (peek() == '{') {
                if (!object(key, out, depth + 1)) return false;
            } else {
                std::string value;
                if (!scalar(value)) return false;
                out[key] = value;
            }
            skipBlank();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    bool scalar(std::string& value) {
        if (peek() == '"') return string(value);
        const std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                    s_[pos_] == '-' || s_[pos_] == '+' || s_[pos_] == '.'))
            ++pos_;
        if (pos_ == start) return false;
        value = std::string(s_.substr(start, pos_ - start));
        return true;
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return false;
            const char e = s_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    if (s_.size() - pos_ < 4) return false;
                    const auto code = bytesOfHex(std::string(s_.substr(pos_, 4)));
                    if (code.size() != 2) return false;
                    pos_ += 4;
                    const unsigned cp = code[0] << 8 | code[1];
                    if (cp < 0x80) {
                        out += static_cast<char>(cp);
                    } else if (cp < 0x800) {
                        out += static_cast<char>(0xC0 | cp >> 6);
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | cp >> 12);
                        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                        out += static_cast<char>(0x80 | (cp & 0x3F));
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    void skipBlank() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

constexpr const char* kFormat = "mvr2700-configuration";

device::NetworkIdentity identityOf(const ConfigBackup& b, const device::NetworkIdentity& fallback) {
    device::NetworkIdentity id = fallback;
    auto get = [&b](const std::string& key, std::string& into) {
        if (const ConfigItem* i = b.find(key)) into = i->value;
    };
    get("net.mac", id.MacText);
    get("net.ip", id.IpText);
    get("net.mask", id.SubnetMaskText);
    get("net.gateway", id.GatewayText);
    for (int i = 0; i < 5; ++i) {
        if (const ConfigItem* item = b.find("net.snmp" + std::to_string(i + 1))) {
            const std::size_t bar = item->value.find('|');
            id.SnmpManager[i].IpText = item->value.substr(0, bar);
            id.SnmpManager[i].AccessText =
                bar == std::string::npos ? "" : item->value.substr(bar + 1);
        }
    }
    return id;
}

}  // namespace

const ConfigItem* ConfigBackup::find(const std::string& key) const {
    for (const ConfigItem& i : items)
        if (i.key == key) return &i;
    return nullptr;
}

ConfigBackup captureConfig(const device::DeviceSnapshot& snapshot, std::string savedAt) {
    ConfigBackup b;
    b.savedAt = std::move(savedAt);
    const auto& si = snapshot.systemInfo;
    namespace s = device::sysinfo;
    const unsigned serial =
        si[s::kSerialNumber] << 16 | si[s::kSerialNumber + 1] << 8 | si[s::kSerialNumber + 2];
    b.serial = std::to_string(si[s::kSerialPrefix]) + "-" + std::to_string(serial);
    char fw[48];
    std::snprintf(fw, sizeof fw, "V%d.%d (%02d-%02d-%02d)", si[s::kFirmwareVersion] / 10,
                  si[s::kFirmwareVersion] % 10, si[s::kFirmwareYear], si[s::kFirmwareMonth],
                  si[s::kFirmwareDay]);
    b.firmware = fw;
    b.mac = snapshot.networkIdentity.MacText;

    for (const OpName& n : kOpNames) {
        const forms::OpItemSpec& spec = forms::opItemSpec(n.item);
        std::vector<long> regs{snapshot.reg(spec.reg)};
        if (n.item == OpItem::PeriodicDischargeStart) {
            regs.push_back(snapshot.reg(spec.reg + 1));
            regs.push_back(snapshot.reg(spec.reg + 2));
        }
        forms::OperationForm form;
        form[n.item] = fieldFrom(n.item, regs);
        const OpItem only[] = {n.item};
        const auto batch = forms::buildOperationBatch(form, only, 0);
        // A register the dialog could not show (no list entry) is kept as it is.
        std::string value;
        if (batch && !batch.value().writes.empty()) {
            value = joinWrites(batch.value().writes);
        } else {
            for (long r : regs) value += (value.empty() ? "" : ",") + std::to_string(r);
        }
        b.items.push_back({std::string("op.") + n.key, value});
    }
    for (int g = 0; g < 5; ++g)
        b.items.push_back({std::string("inuse.") + kGroupKeys[g],
                           hex4(snapshot.reg(forms::kAlarmsInUseBase + g))});
    for (int k = 1; k <= device::DeviceSnapshot::kDryContactCount; ++k) {
        const std::string p = "dry." + std::to_string(k) + ".";
        b.items.push_back(
            {p + "state", std::to_string(static_cast<int>(forms::contactStateOf(snapshot, k)))});
        b.items.push_back({p + "name", hexOf(snapshot.dryContact(k)->nameBytes())});
        b.items.push_back({p + "alarms", alarmsText(*snapshot.dryContactMap(k))});
    }
    const auto& id = snapshot.networkIdentity;
    b.items.push_back({"net.mac", id.MacText});
    b.items.push_back({"net.ip", id.IpText});
    b.items.push_back({"net.mask", id.SubnetMaskText});
    b.items.push_back({"net.gateway", id.GatewayText});
    for (int i = 0; i < 5; ++i)
        b.items.push_back({"net.snmp" + std::to_string(i + 1),
                           id.SnmpManager[i].IpText + "|" + id.SnmpManager[i].AccessText});
    return b;
}

std::string configItemLabel(const std::string& key) {
    if (const OpName* n = opName(key)) return n->label;
    if (key.rfind("inuse.", 0) == 0) return "Alarms in use, " + key.substr(6);
    if (key.rfind("dry.", 0) == 0 && key.size() > 6) {
        const std::string part = key.substr(6);
        const std::string what = part == "state" ? "state" : part == "name" ? "name" : "alarms";
        return "Dry contact #" + key.substr(4, 1) + " " + what;
    }
    static const std::map<std::string, std::string> net = {{"net.mac", "MAC address"},
                                                           {"net.ip", "IP address"},
                                                           {"net.mask", "Subnet mask"},
                                                           {"net.gateway", "Gateway"}};
    if (auto i = net.find(key); i != net.end()) return i->second;
    if (key.rfind("net.snmp", 0) == 0) return "SNMP manager " + key.substr(8);
    return key;
}

std::string configItemText(const std::string& key, const std::string& value) {
    if (const OpName* n = opName(key)) {
        const auto regs = numbers(value);
        if (regs.empty()) return value;
        if (n->item == OpItem::PeriodicDischargeStart && regs.size() == 3)
            return std::to_string(regs[0]) + "/" + std::to_string(regs[1]) + " " +
                   std::to_string(regs[2]) + "h";
        const forms::OpDisplay d =
            forms::displayOpRegister(n->item, static_cast<std::uint16_t>(regs[0]));
        if (!d.text.empty()) return d.text;
        return value;
    }
    if (key.size() > 6 && key.rfind("dry.", 0) == 0) {
        const std::string part = key.substr(6);
        if (part == "state") {
            const auto v = numbers(value);
            return v.size() == 1 && v[0] >= 0 && v[0] <= 2 ? kStateTexts[v[0]] : value;
        }
        if (part == "name") {
            const auto bytes = bytesOfHex(value);
            return std::string(bytes.begin(), bytes.end());
        }
        return value.empty() ? "(none)" : value;
    }
    if (key.rfind("net.snmp", 0) == 0) {
        const std::size_t bar = value.find('|');
        if (bar != std::string::npos) return value.substr(0, bar) + " " + value.substr(bar + 1);
    }
    return value;
}

std::string toJson(const ConfigBackup& b) {
    std::string out = "{\n  \"format\": ";
    appendJsonString(out, kFormat);
    out += ",\n  \"version\": 1,\n  \"saved\": ";
    appendJsonString(out, b.savedAt);
    out += ",\n  \"controller\": {\n    \"serial\": ";
    appendJsonString(out, b.serial);
    out += ",\n    \"firmware\": ";
    appendJsonString(out, b.firmware);
    out += ",\n    \"mac\": ";
    appendJsonString(out, b.mac);
    out += "\n  },\n  \"items\": {";
    for (std::size_t i = 0; i < b.items.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        appendJsonString(out, b.items[i].key);
        out += ": ";
        appendJsonString(out, b.items[i].value);
    }
    out += "\n  }\n}\n";
    return out;
}

std::optional<ConfigBackup> fromJson(std::string_view json, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<ConfigBackup> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::map<std::string, std::string> flat;
    JsonReader reader(json);
    if (!reader.parse(flat)) return fail(reader.error());
    if (flat["format"] != kFormat) return fail("not an MVR-2700 configuration file");
    ConfigBackup b;
    b.savedAt = flat["saved"];
    b.serial = flat["controller.serial"];
    b.firmware = flat["controller.firmware"];
    b.mac = flat["controller.mac"];
    // Item order is that of a fresh capture, so files from any writer compare alike.
    const ConfigBackup reference = captureConfig(device::DeviceSnapshot{}, "");
    for (const ConfigItem& r : reference.items) {
        if (auto i = flat.find("items." + r.key); i != flat.end())
            b.items.push_back({r.key, i->second});
    }
    if (b.items.empty()) return fail("the file holds no configuration items");
    return b;
}

std::vector<CompareRow> compareConfig(const ConfigBackup& file, const ConfigBackup& current) {
    std::vector<CompareRow> rows;
    for (const ConfigItem& f : file.items) {
        CompareRow row{f.key, configItemLabel(f.key), configItemText(f.key, f.value), "\u2014",
                       true};
        if (const ConfigItem* c = current.find(f.key)) {
            row.currentText = configItemText(c->key, c->value);
            row.differs = c->value != f.value;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

forms::FormResult<std::vector<RestoreStep>> planRestore(const ConfigBackup& file,
                                                        const device::DeviceSnapshot& snapshot,
                                                        const std::set<std::string>& keys,
                                                        std::uint16_t testStartCode) {
    std::vector<RestoreStep> steps;
    auto selected = [&](const std::string& key) -> const ConfigItem* {
        return keys.count(key) ? file.find(key) : nullptr;
    };

    // Operation and alarm points: one batch, in the dialog's order.
    {
        forms::OperationForm form;
        RestoreStep step;
        for (const OpName& n : kOpNames) {
            const std::string key = std::string("op.") + n.key;
            const ConfigItem* item = selected(key);
            if (!item) continue;
            form[n.item] = fieldFrom(n.item, numbers(item->value));
            step.keys.push_back(key);
        }
        if (!step.keys.empty()) {
            auto batch = forms::buildOperationBatch(form, forms::kPointSettingItems, testStartCode);
            if (!batch) return batch.error();
            step.batch = batch.value().writes;
            step.capacityChanged = batch.value().capacityChanged;
            step.description = "operation settings (" + std::to_string(step.keys.size()) +
                               (step.keys.size() == 1 ? " item)" : " items)");
            steps.push_back(std::move(step));
        }
    }

    // Alarms in use: the five masks always go together.
    {
        std::array<std::uint16_t, 5> masks{};
        RestoreStep step;
        for (int g = 0; g < 5; ++g) {
            masks[g] = static_cast<std::uint16_t>(snapshot.reg(forms::kAlarmsInUseBase + g));
            const std::string key = std::string("inuse.") + kGroupKeys[g];
            if (const ConfigItem* item = selected(key)) {
                const auto bytes = bytesOfHex(item->value.substr(item->value.rfind('x') + 1));
                if (bytes.size() != 2)
                    return forms::ConversionError{key, item->value, "is not a 16-bit mask"};
                masks[g] = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
                step.keys.push_back(key);
            }
        }
        if (!step.keys.empty()) {
            step.batch = forms::buildAlarmsInUseBatch(masks);
            step.description = "alarms in use";
            steps.push_back(std::move(step));
        }
    }

    // Each dry contact: one record, file values where selected.
    for (int k = 1; k <= device::DeviceSnapshot::kDryContactCount; ++k) {
        const std::string p = "dry." + std::to_string(k) + ".";
        int state = static_cast<int>(forms::contactStateOf(snapshot, k));
        std::vector<std::uint8_t> name = snapshot.dryContact(k)->nameBytes();
        device::DryContactMap map = *snapshot.dryContactMap(k);
        RestoreStep step;
        if (const ConfigItem* i = selected(p + "state")) {
            const auto v = numbers(i->value);
            state = v.size() == 1 ? static_cast<int>(v[0]) : -1;
            step.keys.push_back(i->key);
        }
        if (const ConfigItem* i = selected(p + "name")) {
            name = bytesOfHex(i->value);
            step.keys.push_back(i->key);
        }
        if (const ConfigItem* i = selected(p + "alarms")) {
            map = alarmsOf(i->value);
            step.keys.push_back(i->key);
        }
        if (step.keys.empty()) continue;
        auto frame =
            forms::buildDryContactFrame(k, state, std::string(name.begin(), name.end()), map);
        if (!frame) return frame.error();
        step.frame = frame.value();
        step.description = "dry contact #" + std::to_string(k);
        steps.push_back(std::move(step));
    }

    // The network record: one frame, stored values for what is not selected.
    {
        const forms::NetworkFields stored = forms::splitNetworkIdentity(snapshot.networkIdentity);
        forms::NetworkForm form;
        form.fields = forms::splitNetworkIdentity(identityOf(file, snapshot.networkIdentity));
        RestoreStep step;
        auto tick = [&](const char* key, bool& flag) {
            if (selected(key)) {
                flag = true;
                step.keys.push_back(key);
            }
        };
        tick("net.mac", form.tickMac);
        tick("net.ip", form.tickIp);
        tick("net.mask", form.tickMask);
        tick("net.gateway", form.tickGateway);
        for (int i = 0; i < 5; ++i) {
            const std::string key = "net.snmp" + std::to_string(i + 1);
            form.fields.snmp[i].ticked = selected(key) != nullptr;
            if (form.fields.snmp[i].ticked) step.keys.push_back(key);
        }
        if (!step.keys.empty()) {
            auto frame = forms::buildNetworkFrame(form, stored);
            if (!frame) return frame.error();
            step.frame = frame.value();
            step.description = "network settings";
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

}  // namespace mvr::instruments
