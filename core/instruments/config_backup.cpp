/*
 * Saves a controller's settings as a list of items, each with a key, a raw value and a readable
 * text, and plans how to put chosen ones back. captureConfig reads a snapshot, toJson adds a
 * digest over the contents, and fromJson rebuilds the list in capture order and checks that
 * digest. compareConfig and defaultRestoreKeys show what differs and preselect keys; planRestore
 * turns the selected keys into register batches and frames but sends nothing itself. Raw values
 * decide comparisons and nearly all writes, the texts are mainly for reading, and the key spelling
 * ties all these stages together.
 */
#include "core/instruments/config_backup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>

#include "core/device/alarm_catalogue.h"
#include "core/device/device_snapshot.h"
#include "core/device/formatters.h"
#include "core/device/register_map.h"
#include "core/forms/alarm_settings.h"
#include "core/forms/network_settings.h"
#include "core/forms/operation_items.h"
#include "core/forms/operation_settings.h"
#include "core/forms/site_settings.h"
#include "core/util/json_text.h"
#include "core/util/sha256.h"

namespace mvr::instruments {
namespace {

using forms::OpItem;

// The operation and alarm points a backup keeps: the rows of the items table
// with a backup key (the commands have none).
const std::vector<const forms::OpItemInfo*>& opNames() {
    // Built once on first use, with pointers into kOpItems instead of copies. Its order is the
    // order of the operation items in a capture, and therefore also enters the digest.
    static const std::vector<const forms::OpItemInfo*> names = [] {
        std::vector<const forms::OpItemInfo*> out;
        for (const forms::OpItemInfo& spec : forms::kOpItems)
            if (spec.backupKey) out.push_back(&spec);
        return out;
    }();
    return names;
}

// The position here is also the register offset from kAlarmsInUseBase, and the texts are part of
// the stored keys: reordering them would attach masks to the wrong group, renaming them would
// leave existing files without a match.
const std::array<const char*, 5> kGroupKeys = {"AC", "DC", "BATT", "ENV", "RECT"};
const std::array<const char*, 3> kStateTexts = {"not used", "normally closed", "normally open"};
const std::array<const char*, 4> kSpeedTexts = {"Auto", "10M", "100M", "1G"};
const std::array<const char*, 2> kAclUseTexts = {"미사용", "사용"};

// Null for a key that is not an operation item; textOf and configItemLabel rely on that to go on
// to the other kinds of key.
const forms::OpItemInfo* opName(const std::string& key) {
    for (const forms::OpItemInfo* n : opNames())
        if (key == std::string("op.") + n->backupKey) return n;
    return nullptr;
}

// The start of the periodic discharge occupies three consecutive registers: month, day and hour.
int opRegisterCount(OpItem item) { return item == OpItem::PeriodicDischargeStart ? 3 : 1; }

// Reads a comma-separated list, all or nothing: "5,1,8" gives {5, 1, 8}, while "5;1", a non-number
// or an overflow gives an empty list. Callers recognise bad input by the count, so they must
// compare it with the number they expect.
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
        // stol counts from the start of the substring, so its count is added to the position
        // instead of replacing it.
        i += used;
        if (i < text.size() && text[i] != ',') return {};
        ++i;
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

// One bad digit empties the whole result, and a single digit left over at the end is not
// converted: "0A1" gives just 0x0A. Callers that need an exact length check the size of the
// result.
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

// Writes "group:bit" pairs separated by blanks, such as "1:0 3:2"; alarmsOf reads the same form
// back.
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
    // Stops at the map's capacity, and passes over a pair that lacks its colon or has something
    // other than one number on either side.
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

// Reads the subset of JSON the backup is written in: objects of strings,
// numbers and nested objects.  Everything is kept flat as "a.b" -> text.
class JsonReader {
public:
    // Keeps a view, not a copy, so the text must outlive the reader.
    explicit JsonReader(std::string_view s) : s_(s) {}

    bool parse(std::map<std::string, std::string>& out) {
        skipBlank();
        // On failure the position stays where reading stopped, and error() reports it.
        if (!object("", out, 0)) return false;
        skipBlank();
        // Anything but blanks after the closing brace makes the whole text invalid.
        return pos_ == s_.size();
    }
    std::string error() const { return "invalid JSON at byte " + std::to_string(pos_); }

private:
    // Bounds the recursion of object(), whatever the input holds. The backup needs little of it:
    // the root is depth 0, "items" 1 and a single item 2.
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
            // Names are joined as they are, even when they contain dots themselves: "items",
            // "net.ip" and "value" become "items.net.ip.value", the form fromJson looks up.
            const std::string key = prefix.empty() ? name : prefix + "." + name;
            if (peek() == '{') {
                if (!object(key, out, depth + 1)) return false;
            } else {
                std::string value;
                if (!scalar(value)) return false;
                // When a name occurs twice, the later value replaces the earlier one.
                out[key] = value;
            }
            skipBlank();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    bool scalar(std::string& value) {
        if (peek() == '"') return string(value);
        // Unquoted words and numbers are kept as text without checking their form, so 2 is stored
        // as "2". An array fails here, because its bracket is not an accepted character and
        // nothing gets consumed.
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
            // A backslash as the last character has nothing to escape and makes the string
            // invalid.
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
                    // The position never passes the end, so this subtraction cannot wrap around.
                    if (s_.size() - pos_ < 4) return false;
                    const auto code = bytesOfHex(std::string(s_.substr(pos_, 4)));
                    // Two bytes prove that all four digits were valid, since bytesOfHex returns
                    // nothing after a bad one.
                    if (code.size() != 2) return false;
                    pos_ += 4;
                    const unsigned cp = code[0] << 8 | code[1];
                    // Encodes the code as UTF-8 in one, two or three bytes: 00E9 takes the middle
                    // branch and becomes C3 A9.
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

    // The end of the text reads as a zero character, which matches none of the characters the
    // parser asks for, so callers need no bounds check of their own.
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

// Lays the file's addresses over the fallback; an item the file lacks keeps the fallback's value,
// which matters for older files that may be incomplete.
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
            // The item holds address and access text with a bar between them. Without a bar the
            // whole value is taken as the address and the access text becomes empty.
            const std::size_t bar = item->value.find('|');
            id.SnmpManager[i].IpText = item->value.substr(0, bar);
            id.SnmpManager[i].AccessText =
                bar == std::string::npos ? "" : item->value.substr(bar + 1);
        }
    }
    return id;
}

// Also the opening text of every digest, so a change here would make fromJson refuse the files
// already written, by format name as well as by digest.
constexpr const char* kFormat = "mvr2700-configuration";
constexpr int kVersion = 2;

// Counterpart of numbers(): {5, 1, 8} becomes "5,1,8", and an empty list an empty text.
std::string joined(const std::vector<long>& v) {
    std::string out;
    for (long x : v) out += (out.empty() ? "" : ",") + std::to_string(x);
    return out;
}

std::string listText(std::span<const char* const> entries, int index, long raw) {
    if (index >= 0 && index < static_cast<int>(entries.size())) return entries[index];
    // The dialog would show no selection: say so rather than guess.
    return std::to_string(raw) + " (not in the dialog's list)";
}

// What the dialog would write back for a register it shows: a list shows some
// values as another entry (charge mode 2 as "Auto", written as 1).
std::optional<std::uint16_t> dialogWouldWrite(OpItem item, const forms::OpDisplay& d) {
    // Fills a form with what the display shows, ticks that single item and lets the dialog's own
    // encoder run, so the answer follows the encoder's rules without repeating them here. A text
    // that does not convert, or anything but exactly one write, gives nullopt.
    forms::OperationForm form;
    forms::OpField& f = form[item];
    f.ticked = true;
    f.index = d.index;
    f.text = d.whole ? std::to_string(*d.whole) : d.text;
    const OpItem only[] = {item};
    const auto batch = forms::buildOperationBatch(form, only, 0);
    if (!batch || batch.value().writes.size() != 1) return std::nullopt;
    return batch.value().writes[0].value;
}

// Adds the decimals a whole number lacks: "54" with one decimal becomes "54.0". A text that
// already has a point is left alone.
std::string withDecimals(std::string text, int decimals) {
    if (decimals <= 0 || text.find('.') != std::string::npos) return text;
    return text + "." + std::string(static_cast<std::size_t>(decimals), '0');
}

std::string opText(const forms::OpItemInfo& n, const std::vector<long>& regs) {
    if (regs.empty()) return {};
    if (n.item == OpItem::PeriodicDischargeStart) {
        // Too few values to name month, day and hour, so the raw list is shown.
        if (regs.size() < 3) return joined(regs);
        return "month " + std::to_string(regs[0]) + ", day " + std::to_string(regs[1]) + ", " +
               std::to_string(regs[2]) + " h";
    }
    const auto raw = static_cast<std::uint16_t>(regs[0]);
    const forms::OpDisplay d = forms::displayOpRegister(n.item, raw);
    if (!n.entries.empty()) {
        std::string text = listText(n.entries, d.index, regs[0]);
        // Without a selection there is nothing to write back, and listText has already put the raw
        // number into the text.
        const auto written = d.index >= 0 ? dialogWouldWrite(n.item, d) : std::nullopt;
        // Makes a silent change visible: a charge mode of 2, shown as "Auto" but written back as
        // 1, reads "Auto (register holds 2)".
        if (written && *written != raw) text += " (register holds " + std::to_string(raw) + ")";
        return text;
    }
    if (d.whole) return std::to_string(*d.whole) + n.unit;
    if (!d.text.empty()) return withDecimals(d.text, n.decimals) + n.unit;
    // Last resort when the display offers neither a list, a whole number nor a text.
    return std::to_string(regs[0]);
}

std::string alarmNames(int group, std::uint16_t mask) {
    std::string out;
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask >> bit & 1)) continue;
        // Groups count from 0 here and from 1 in the catalogue. For group 0, mask 0x0005 lists the
        // names of group 1, bits 0 and 2; a bit without a name appears by its number.
        const std::string_view name = device::AlarmCatalogue::name(group + 1, bit);
        out += out.empty() ? "" : ", ";
        out += name.empty() ? "bit " + std::to_string(bit) : std::string(name);
    }
    return out.empty() ? "(none)" : out;
}

std::string pairNames(const std::string& raw) {
    const device::DryContactMap map = alarmsOf(raw);
    std::string out;
    for (const auto& a : map.alarms) {
        // Unlike in alarmNames, the group is passed on unchanged, because the pairs of a contact
        // map already use the catalogue's numbering.
        const std::string_view name = device::AlarmCatalogue::name(a.group, a.bit);
        out += out.empty() ? "" : ", ";
        out += name.empty() ? std::to_string(a.group) + ":" + std::to_string(a.bit)
                            : std::string(name);
    }
    return out.empty() ? "(none)" : out;
}

// Each register carries two parts of the address, the high byte first: 0x0102 supplies "1.2".
std::string quadOf(long high, long low) {
    return std::to_string(high >> 8 & 0xFF) + "." + std::to_string(high & 0xFF) + "." +
           std::to_string(low >> 8 & 0xFF) + "." + std::to_string(low & 0xFF);
}

std::string serialText(long prefix, long number) {
    // The remainders hold the result to eight digits, the length buildSiteFrame demands: 25 and
    // 123 give "25000123".
    return device::FormatZeroPadded(static_cast<int>(prefix % 100), 2) +
           device::FormatZeroPadded(static_cast<int>(number % 1000000), 6);
}

// The text the dialogs show for a raw value; every item kind in one place.
std::string textOf(const std::string& key, const std::string& value) {
    // Parsed for every key, although some values are not numbers; the list is then empty, and the
    // branches that need numbers check its size and otherwise fall back to the raw value.
    const auto v = numbers(value);
    if (const forms::OpItemInfo* n = opName(key)) return v.empty() ? value : opText(*n, v);
    if (key.rfind("inuse.", 0) == 0) {
        for (int g = 0; g < 5; ++g)
            if (key == std::string("inuse.") + kGroupKeys[g]) {
                // Takes the digits after the "x" of "0x0005". If there is no "x", rfind returns
                // npos, adding 1 wraps to 0, and the whole value is read.
                const auto bytes = bytesOfHex(value.substr(value.rfind('x') + 1));
                if (bytes.size() != 2) return value;
                return alarmNames(g, static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
            }
        return value;
    }
    if (key.size() > 6 && key.rfind("dry.", 0) == 0) {
        // Skips "dry.", one digit and a dot, six characters in all, so this works for contact
        // numbers of a single digit.
        const std::string part = key.substr(6);
        if (part == "state")
            return v.size() == 1 && v[0] >= 0 && v[0] <= 2 ? kStateTexts[v[0]] : value;
        if (part == "name") {
            const auto bytes = bytesOfHex(value);
            return std::string(bytes.begin(), bytes.end());
        }
        return pairNames(value);
    }
    if (key.rfind("net.snmp", 0) == 0) {
        const std::size_t bar = value.find('|');
        if (bar != std::string::npos) return value.substr(0, bar) + " " + value.substr(bar + 1);
        return value;
    }
    if (key == "acl.speed")
        return v.size() == 1 ? listText(kSpeedTexts, static_cast<int>(v[0]), v[0]) : value;
    // Any register value other than zero counts as in use.
    if (key == "acl.use") return v.size() == 1 ? kAclUseTexts[v[0] ? 1 : 0] : value;
    if (key == "acl.deviceId" && v.size() == 3)
        return device::FormatHexDigits(static_cast<int>(v[0] & 0xFF), 2) +
               device::FormatHexDigits(static_cast<int>(v[1]), 4) +
               device::FormatHexDigits(static_cast<int>(v[2]), 4);
    if (key.rfind("acl.range", 0) == 0 && v.size() == 4) {
        // Four zero registers stand for an empty entry, not for a range of addresses.
        if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return "(none)";
        return quadOf(v[0], v[1]) + " ~ " + quadOf(v[2], v[3]);
    }
    if (key == "site.installed" && v.size() == 3) {
        if (v[0] == 0 && v[1] == 0 && v[2] == 0) return "(none)";
        return "20" + device::FormatZeroPadded(static_cast<int>(v[0]), 2) + "-" +
               device::FormatZeroPadded(static_cast<int>(v[1]), 2) + "-" +
               device::FormatZeroPadded(static_cast<int>(v[2]), 2);
    }
    if (key == "site.serial" && v.size() == 2) return serialText(v[0], v[1]);
    return value;
}

void add(ConfigBackup& b, std::string key, std::string value) {
    // Must come before the push below, which moves key and value away.
    std::string text = textOf(key, value);
    b.items.push_back({std::move(key), std::move(value), std::move(text)});
}

// One field of the digest: its length first, so no value can pass for another.
void digestField(std::string& out, const std::string& s) {
    // The values "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; plain joining
    // would make both "abc".
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

// Covers the fields and not the JSON text, so blanks or line breaks in the file do not matter, but
// the order of the items does. The readable texts are included: a changed wording in the file is
// noticed just like a changed value.
std::string digestOf(const ConfigBackup& b) {
    std::string text = kFormat;
    for (const std::string* s :
         {&b.savedAt, &b.identity.serial, &b.identity.firmware, &b.identity.mac, &b.identity.ip})
        digestField(text, *s);
    for (const ConfigItem& i : b.items) {
        digestField(text, i.key);
        digestField(text, i.value);
        digestField(text, i.text);
    }
    // The prefix is part of the stored digest, and fromJson compares the complete string.
    return "sha256:" + util::Sha256Hex(text);
}

}  // namespace

// The pointer refers into items and is valid until that list is changed; null when the key is
// absent.
const ConfigItem* ConfigBackup::find(const std::string& key) const {
    for (const ConfigItem& i : items)
        if (i.key == key) return &i;
    return nullptr;
}

const std::vector<NotHeld>& configNotHeld() {
    static const std::vector<NotHeld> list = {
        {"measurement calibration",
         "a calibration is a reference measurement made on site, not a stored setting"},
        {"alarm test", "a test mode the controller leaves by itself, not a setting"},
        {"date and time", "the clock is set from the PC, not restored"},
        {"front-panel password", "a secret: never written to a file"},
        {"operation commands", "the manual discharge test and the BQL alarm release are commands"},
    };
    return list;
}

// fromJson runs this on an empty snapshot to learn which keys a file must have and in what order.
// Each item therefore has to be added whatever the snapshot contains; one added here becomes
// mandatory in version 2 files, and those written without it will be refused as incomplete.
ConfigBackup captureConfig(const device::DeviceSnapshot& snapshot, std::string savedAt) {
    ConfigBackup b;
    b.savedAt = std::move(savedAt);
    const forms::SiteDisplay site = forms::displaySystemInfo(snapshot.systemInfo);
    b.identity.serial = site.serial;
    b.identity.firmware = site.firmware;
    b.identity.mac = snapshot.networkIdentity.MacText;
    b.identity.ip = snapshot.networkIdentity.IpText;

    for (const forms::OpItemInfo* n : opNames()) {
        std::vector<long> regs;
        // Consecutive registers go into one item, so the three values of the periodic discharge
        // start can only be restored together.
        for (int i = 0; i < opRegisterCount(n->item); ++i) regs.push_back(snapshot.reg(n->reg + i));
        add(b, std::string("op.") + n->backupKey, joined(regs));
    }
    for (int g = 0; g < 5; ++g)
        add(b, std::string("inuse.") + kGroupKeys[g],
            hex4(snapshot.reg(forms::kAlarmsInUseBase + g)));
    for (int k = 1; k <= device::DeviceSnapshot::kDryContactCount; ++k) {
        const std::string p = "dry." + std::to_string(k) + ".";
        add(b, p + "state", std::to_string(static_cast<int>(forms::contactStateOf(snapshot, k))));
        // The name is stored as hexadecimal bytes, which brings back exactly the same bytes
        // whatever characters they form. The dereferences here rely on the snapshot having a
        // record for each contact from 1 to kDryContactCount.
        add(b, p + "name", hexOf(snapshot.dryContact(k)->nameBytes()));
        add(b, p + "alarms", alarmsText(*snapshot.dryContactMap(k)));
    }
    const auto& id = snapshot.networkIdentity;
    add(b, "net.mac", id.MacText);
    add(b, "net.ip", id.IpText);
    add(b, "net.mask", id.SubnetMaskText);
    add(b, "net.gateway", id.GatewayText);
    for (int i = 0; i < 5; ++i)
        add(b, "net.snmp" + std::to_string(i + 1),
            id.SnmpManager[i].IpText + "|" + id.SnmpManager[i].AccessText);

    namespace r = device::reg;
    add(b, "acl.speed", std::to_string(snapshot.reg(r::kEthernetSpeed)));
    add(b, "acl.deviceId",
        joined({snapshot.reg(r::kDeviceId), snapshot.reg(r::kDeviceId + 1),
                snapshot.reg(r::kDeviceId + 2)}));
    add(b, "acl.use", std::to_string(snapshot.reg(r::kAclEnabled)));
    for (int n = 1; n <= r::kAclRangeCount; ++n) {
        const int first = r::aclAddedRangeStart(n);
        add(b, "acl.range" + std::to_string(n),
            joined({snapshot.reg(first), snapshot.reg(first + 1), snapshot.reg(first + 2),
                    snapshot.reg(first + 3)}));
    }

    namespace s = device::sysinfo;
    const auto& si = snapshot.systemInfo;
    add(b, "site.hardware", std::to_string(si[s::kHardwareVersion]));
    add(b, "site.installed",
        joined({si[s::kInstallYear], si[s::kInstallMonth], si[s::kInstallDay]}));
    // Kept as prefix and number, "25,123"; the eight-digit form appears only in the item's text,
    // which planRestore uses later.
    add(b, "site.serial",
        joined({si[s::kSerialPrefix], static_cast<long>(si[s::kSerialNumber]) << 16 |
                                          si[s::kSerialNumber + 1] << 8 |
                                          si[s::kSerialNumber + 2]}));
    return b;
}

// Tries operation items first, then the key families, then the fixed names; an unknown key is
// returned as its own label, so the result is never empty for a non-empty key.
std::string configItemLabel(const std::string& key) {
    if (const forms::OpItemInfo* n = opName(key)) return n->backupLabel;
    if (key.rfind("inuse.", 0) == 0) return "Alarms in use, " + key.substr(6);
    if (key.rfind("dry.", 0) == 0 && key.size() > 6) {
        const std::string part = key.substr(6);
        const std::string what = part == "state" ? "state" : part == "name" ? "name" : "alarms";
        // Takes one digit as the contact number, in step with the six-character prefix skipped
        // above.
        return "Dry contact #" + key.substr(4, 1) + " " + what;
    }
    static const std::map<std::string, std::string> named = {
        {"net.mac", "MAC address"},
        {"net.ip", "IP address"},
        {"net.mask", "Subnet mask"},
        {"net.gateway", "Gateway"},
        {"acl.speed", "Ethernet speed"},
        {"acl.deviceId", "Device ID"},
        {"acl.use", "ACL applied"},
        {"site.hardware", "Hardware version"},
        {"site.installed", "Date of manufacture"},
        {"site.serial", "Serial number"}};
    if (auto i = named.find(key); i != named.end()) return i->second;
    // 8 is the length of "net.snmp", and 9 in the next line that of "acl.range"; what remains is
    // the number.
    if (key.rfind("net.snmp", 0) == 0) return "SNMP manager " + key.substr(8);
    if (key.rfind("acl.range", 0) == 0) return "ACL range #" + key.substr(9);
    return key;
}

// Items that identify one particular unit. defaultRestoreKeys leaves them out, so that a backup
// loaded into another controller does not hand over its addresses or serial number unasked;
// planRestore still writes them when their keys are selected.
bool isIdentityItem(const std::string& key) {
    return key == "net.mac" || key == "net.ip" || key == "net.mask" || key == "net.gateway" ||
           key == "acl.deviceId" || key.rfind("site.", 0) == 0;
}

// The names and the nesting written here must match the flattened paths in fromJson, such as
// "controller.serial" or "items.net.ip.value".
std::string toJson(const ConfigBackup& b) {
    std::string out = "{\n  \"format\": ";
    util::AppendJsonString(out, kFormat);
    out += ",\n  \"version\": " + std::to_string(kVersion) + ",\n  \"saved\": ";
    util::AppendJsonString(out, b.savedAt);
    out += ",\n  \"controller\": {\n    \"serial\": ";
    util::AppendJsonString(out, b.identity.serial);
    out += ",\n    \"firmware\": ";
    util::AppendJsonString(out, b.identity.firmware);
    out += ",\n    \"mac\": ";
    util::AppendJsonString(out, b.identity.mac);
    out += ",\n    \"ip\": ";
    util::AppendJsonString(out, b.identity.ip);
    out += "\n  },\n  \"not_held\": {";
    // Information for whoever opens the file; fromJson does not look at it.
    const auto& notHeld = configNotHeld();
    for (std::size_t i = 0; i < notHeld.size(); ++i) {
        // The comma goes before each entry except the first, so none is left over at the end.
        out += i ? ",\n    " : "\n    ";
        util::AppendJsonString(out, notHeld[i].what);
        out += ": ";
        util::AppendJsonString(out, notHeld[i].why);
    }
    out += "\n  },\n  \"items\": {";
    for (std::size_t i = 0; i < b.items.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        util::AppendJsonString(out, b.items[i].key);
        out += ": {\"value\": ";
        util::AppendJsonString(out, b.items[i].value);
        out += ", \"text\": ";
        util::AppendJsonString(out, b.items[i].text);
        out += "}";
    }
    out += "\n  },\n  \"digest\": ";
    util::AppendJsonString(out, digestOf(b));
    out += "\n}\n";
    return out;
}

std::optional<ConfigBackup> fromJson(std::string_view json, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<ConfigBackup> {
        // The caller may pass null when the reason is of no interest.
        if (error) *error = why;
        return std::nullopt;
    };
    std::map<std::string, std::string> flat;
    JsonReader reader(json);
    if (!reader.parse(flat)) return fail(reader.error() + " (the file is damaged or cut short)");
    // Looking up an absent name inserts an empty text, so a file without a format entry fails this
    // comparison too.
    if (flat["format"] != kFormat) return fail("not an MVR-2700 configuration file");
    // The reference stays valid although later lookups may insert entries, because std::map does
    // not move its elements.
    const std::string& version = flat["version"];
    if (version != "1" && version != std::to_string(kVersion))
        return fail("configuration file version " + version + " is not known to this tool");
    ConfigBackup b;
    b.savedAt = flat["saved"];
    b.identity.serial = flat["controller.serial"];
    b.identity.firmware = flat["controller.firmware"];
    b.identity.mac = flat["controller.mac"];
    b.identity.ip = flat["controller.ip"];
    // Item order is that of a fresh capture, so files from any writer compare alike.
    const ConfigBackup reference = captureConfig(device::DeviceSnapshot{}, "");
    std::vector<std::string> missing;
    for (const ConfigItem& r : reference.items) {
        // Version 1 stores each value directly under its key, without a text, so the text is
        // worked out again. Absent items are skipped here, whereas version 2 collects them as an
        // error.
        if (version == "1") {
            if (auto i = flat.find("items." + r.key); i != flat.end())
                b.items.push_back({r.key, i->second, textOf(r.key, i->second)});
            continue;
        }
        const auto value = flat.find("items." + r.key + ".value");
        const auto text = flat.find("items." + r.key + ".text");
        if (value == flat.end() || text == flat.end()) {
            // Gathered instead of failing at once, so that the message can give the total and name
            // the first one.
            missing.push_back(r.key);
            continue;
        }
        b.items.push_back({r.key, value->second, text->second});
    }
    if (b.items.empty()) return fail("the file holds no configuration items");
    if (version == "1") {
        // Written before files carried a digest: shown, never trusted by default.
        b.verified = false;
        // That writer joined prefix and number as "25-123"; shown as the controller does.
        const std::string& serial = b.identity.serial;
        const std::size_t dash = serial.find('-');
        if (dash != std::string::npos) {
            const auto prefix = numbers(serial.substr(0, dash));
            const auto number = numbers(serial.substr(dash + 1));
            if (prefix.size() == 1 && number.size() == 1)
                b.identity.serial = serialText(prefix[0], number[0]);
        }
        return b;
    }
    // Comes before the digest test because missing items would make the digest wrong as well, and
    // this message says more.
    if (!missing.empty())
        return fail("the file is incomplete: " + std::to_string(missing.size()) +
                    " items are missing (" + configItemLabel(missing.front()) +
                    (missing.size() > 1 ? ", ...)" : ")") + "; nothing can be restored from it");
    if (flat["digest"].empty())
        return fail("the file carries no digest; nothing can be restored from it");
    // Recomputed from the parsed fields, so nothing in them may be altered before this point; the
    // serial is rewritten only in the version 1 branch, which has already returned.
    if (flat["digest"] != digestOf(b))
        return fail(
            "the file's digest does not match its contents: it was edited or damaged after it "
            "was saved; nothing can be restored from it");
    return b;
}

// One row for each item of the file, in the file's order; an item that only the current
// configuration has does not appear.
std::vector<CompareRow> compareConfig(const ConfigBackup& file, const ConfigBackup& current) {
    std::vector<CompareRow> rows;
    for (const ConfigItem& f : file.items) {
        // Starts out as different, with a dash for the current text, and stays so if the current
        // configuration lacks the item.
        CompareRow row{f.key, configItemLabel(f.key), f.text, "\u2014",
                       true,  isIdentityItem(f.key)};
        if (const ConfigItem* c = current.find(f.key)) {
            row.currentText = c->text;
            // Compares raw values, so two registers that the dialog shows alike still count as
            // different.
            row.differs = c->value != f.value;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::set<std::string> defaultRestoreKeys(const ConfigBackup& file,
                                         const std::vector<CompareRow>& rows) {
    std::set<std::string> keys;
    // An unverified file preselects nothing: whatever is restored from it has to be picked by
    // hand.
    if (!file.verified) return keys;
    for (const CompareRow& r : rows)
        if (r.differs && !r.identity) keys.insert(r.key);
    return keys;
}

// Builds the whole plan before anything can be sent: the first value that does not convert returns
// an error instead of the steps, so no partial plan comes out. Each block below adds its steps
// only if one of its keys is selected, and their sequence is the order of the result: operation
// settings, alarms in use, dry contacts, network, access list, control-unit record.
forms::FormResult<std::vector<RestoreStep>> planRestore(const ConfigBackup& file,
                                                        const device::DeviceSnapshot& snapshot,
                                                        const std::set<std::string>& keys,
                                                        const std::string& panelPassword) {
    std::vector<RestoreStep> steps;
    auto selected = [&](const std::string& key) -> const ConfigItem* {
        // A key that is not selected and a selected key the file lacks look the same to the blocks
        // below: both are left out.
        return keys.count(key) ? file.find(key) : nullptr;
    };
    auto registers = [](const ConfigItem& item,
                        std::size_t count) -> forms::FormResult<std::vector<long>> {
        // Demands the exact count and a range of 0 to 65535. Text that is not a number comes back
        // from numbers() as an empty list and fails the count; "70000" fails the range instead of
        // being cut to 16 bits.
        const auto v = numbers(item.value);
        bool ok = v.size() == count;
        for (long x : v) ok = ok && x >= 0 && x <= 0xFFFF;
        if (!ok) return forms::ConversionError{item.key, item.value, "is not a register value"};
        return v;
    };
    auto describe = [](RestoreStep& step, const std::string& what) {
        step.description = what + " (" + std::to_string(step.keys.size()) +
                           (step.keys.size() == 1 ? " item)" : " items)");
    };

    // Operation and alarm points: the raw registers, in the dialog's order.
    {
        RestoreStep step;
        // Follows the dialog's order and not that of the file, because the position in the batch
        // is the order of the writes.
        for (const OpItem item : forms::kPointSettingItems) {
            const forms::OpItemInfo& spec = forms::opItemInfo(item);
            if (!spec.backupKey) continue;
            const ConfigItem* i = selected(std::string("op.") + spec.backupKey);
            if (!i) continue;
            const auto regs = registers(*i, static_cast<std::size_t>(opRegisterCount(item)));
            if (!regs) return regs.error();
            const std::uint16_t first = spec.reg;
            // Successive values go to successive registers, so the discharge start fills its
            // register and the two after it.
            for (std::size_t k = 0; k < regs.value().size(); ++k)
                step.batch.push_back({static_cast<std::uint16_t>(first + k),
                                      static_cast<std::uint16_t>(regs.value()[k])});
            // Set as soon as the capacity is among the writes, without comparing it with the
            // present value.
            if (item == OpItem::BatteryCapacity) step.capacityChanged = true;
            step.keys.push_back(i->key);
        }
        if (!step.keys.empty()) {
            describe(step, "operation settings");
            steps.push_back(std::move(step));
        }
    }

    // Alarms in use: the five masks always go together.
    {
        std::array<std::uint16_t, 5> masks{};
        RestoreStep step;
        for (int g = 0; g < 5; ++g) {
            // Starts from the controller's present mask, so a group that is not selected is
            // written back unchanged along with the selected ones.
            masks[g] = static_cast<std::uint16_t>(snapshot.reg(forms::kAlarmsInUseBase + g));
            const std::string key = std::string("inuse.") + kGroupKeys[g];
            if (const ConfigItem* item = selected(key)) {
                const auto bytes = bytesOfHex(item->value.substr(item->value.rfind('x') + 1));
                // Anything but two bytes would not be a full mask, and the plan ends here.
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
        // State, name and alarms travel in one record, so all three begin with the present values
        // and only the selected ones are replaced. Otherwise restoring a name would also overwrite
        // the state and the alarms.
        int state = static_cast<int>(forms::contactStateOf(snapshot, k));
        std::vector<std::uint8_t> name = snapshot.dryContact(k)->nameBytes();
        device::DryContactMap map = *snapshot.dryContactMap(k);
        RestoreStep step;
        if (const ConfigItem* i = selected(p + "state")) {
            const auto v = numbers(i->value);
            // Text that is not a single number becomes -1 rather than silently keeping the present
            // state; whether a state is accepted is decided by buildDryContactFrame.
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
        // A contact with nothing selected gets no step, so its record is not rewritten.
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
        // Takes in every address the file has, selected or not; the ticks set below tell which of
        // them were chosen, and the stored fields are passed along for the others.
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
            // The manager entries carry their tick inside the field, unlike the four addresses
            // with their separate flags.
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

    // Access list and device ID: raw registers in the ACL dialog's order.
    {
        namespace r = device::reg;
        RestoreStep step;
        // Appends one item's registers to the shared batch. nullopt means no error, which includes
        // an item that is not selected; on an error the caller returns at once and the half-filled
        // batch is dropped.
        auto put = [&](const std::string& key, int firstReg,
                       std::size_t count) -> std::optional<forms::ConversionError> {
            const ConfigItem* i = selected(key);
            if (!i) return std::nullopt;
            const auto regs = registers(*i, count);
            if (!regs) return regs.error();
            for (std::size_t k = 0; k < count; ++k)
                step.batch.push_back({static_cast<std::uint16_t>(firstReg + k),
                                      static_cast<std::uint16_t>(regs.value()[k])});
            step.keys.push_back(key);
            return std::nullopt;
        };
        // The sequence of these calls is the order of the writes within the batch.
        if (auto e = put("acl.speed", r::kEthernetSpeed, 1)) return *e;
        if (auto e = put("acl.deviceId", r::kDeviceId, 3)) return *e;
        if (auto e = put("acl.use", r::kAclEnabled, 1)) return *e;
        for (int n = 1; n <= r::kAclRangeCount; ++n)
            if (auto e = put("acl.range" + std::to_string(n), r::aclAddedRangeStart(n), 4))
                return *e;
        if (!step.keys.empty()) {
            describe(step, "ACL settings");
            steps.push_back(std::move(step));
        }
    }

    // The control-unit record: one frame, written whole like the dialog does.
    {
        // The frame replaces the complete record, so the fields start from what the controller
        // holds now and just the selected ones are changed.
        const forms::SiteDisplay now = forms::displaySystemInfo(snapshot.systemInfo);
        namespace s = device::sysinfo;
        const auto& si = snapshot.systemInfo;
        forms::SiteForm form;
        form.hardware = now.hardware;
        form.serial = now.serial;
        int year = si[s::kInstallYear], month = si[s::kInstallMonth], day = si[s::kInstallDay];
        // Supplied by the caller, because the frame always carries the panel password and a backup
        // never contains one. Unless it has six printable characters, buildSiteFrame returns an
        // error and the whole plan fails, but only when a site item is selected.
        form.panelPassword = panelPassword;
        RestoreStep step;
        if (const ConfigItem* i = selected("site.hardware")) {
            form.hardware = i->value;
            step.keys.push_back(i->key);
        }
        if (const ConfigItem* i = selected("site.installed")) {
            const auto v = registers(*i, 3);
            if (!v) return v.error();
            year = static_cast<int>(v.value()[0]);
            month = static_cast<int>(v.value()[1]);
            day = static_cast<int>(v.value()[2]);
            step.keys.push_back(i->key);
        }
        if (const ConfigItem* i = selected("site.serial")) {
            // Uses the text and not the value: the value is "25,123", whereas buildSiteFrame wants
            // the eight digits "25000123".
            form.serial = i->text;
            step.keys.push_back(i->key);
        }
        if (!step.keys.empty()) {
            // Turns the record's numbers into the dialog's form: year 25 becomes "2025" and month
            // 8 becomes index 7. A month of 0 becomes -1, which buildSiteFrame refuses as no
            // selection.
            form.year = std::to_string(2000 + year);
            form.monthIndex = month - 1;
            form.day = day;
            auto frame = forms::buildSiteFrame(form);
            if (!frame) return frame.error();
            step.frame = frame.value();
            step.description = "control-unit record";
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

}  // namespace mvr::instruments
