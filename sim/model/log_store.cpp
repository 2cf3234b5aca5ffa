/*
 * Keeps three vectors of log entries and turns an entry into its wire bytes on request; nothing is
 * stored in encoded form. Live entries come in through the add functions, which share one
 * capacity-limited push, while fillSamples replaces all three logs at once with generated history.
 * The samples take their alarm and event codes from two tables that are built once and ordered so
 * that short logs still vary. A record's index is simply its position in its vector, so count,
 * record and the dropping of old entries all depend on entries being appended in time order.
 */
#include "sim/model/log_store.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>

namespace mvr::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// High byte first. Signed values are cast to unsigned before they get here, so a battery current
// of -41 goes out as FF D7.
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Number, time (8), measurements (14), alarm fields (4).
constexpr std::size_t kLongestRecord = 26;

// Writes the 8 bytes every record kind starts with. The year keeps only its last two digits, 2025
// becoming 25, so a reader has to supply the century.
void putHead(Bytes& out, std::uint16_t index, const SimClock::Fields& t) {
    put16(out, index);
    out.push_back(static_cast<std::uint8_t>(t.year % 100));
    out.push_back(static_cast<std::uint8_t>(t.month));
    out.push_back(static_cast<std::uint8_t>(t.day));
    out.push_back(static_cast<std::uint8_t>(t.hour));
    out.push_back(static_cast<std::uint8_t>(t.minute));
    out.push_back(static_cast<std::uint8_t>(t.second));
}

// Writes 14 bytes in a fixed order. With the 8-byte head this makes the 22 bytes of a data record,
// and the four alarm bytes bring an alarm record to 26.
void putValues(Bytes& out, const LogStore::Measurements& m) {
    put16(out, m.acVolts);
    put16(out, m.dcTenths);
    put16(out, m.loadAmps);
    put16(out, static_cast<std::uint16_t>(m.batteryAmps));
    put16(out, static_cast<std::uint16_t>(m.batteryTemp1));
    put16(out, static_cast<std::uint16_t>(m.batteryTemp2));
    put16(out, static_cast<std::uint16_t>(m.controllerTemp));
}

// Reorders so that the first entry of each key comes first, then the first of
// each finer key, then the rest: a short log still shows the widest spread.
template <typename T, typename K1, typename K2>
std::vector<T> widestFirst(const std::vector<T>& all, K1 coarse, K2 fine) {
    // Each entry lands in exactly one of the three lists, and each list keeps the input order, so
    // the result is a stable reordering with nothing lost or duplicated.
    std::vector<T> first, second, rest;
    std::set<long> seenCoarse, seenFine;
    for (const T& e : all) {
        if (seenCoarse.insert(coarse(e)).second) {
            // The fine key must be marked here too. Otherwise the next entry with the same fine
            // key would count as new and go into second: for type 1, item 0, sub-item 2 would
            // follow sub-item 1 there instead of waiting in rest.
            seenFine.insert(fine(e));
            first.push_back(e);
        } else if (seenFine.insert(fine(e)).second) {
            second.push_back(e);
        } else {
            rest.push_back(e);
        }
    }
    first.insert(first.end(), second.begin(), second.end());
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

// Lists the codes in catalogue order and lets widestFirst rearrange them at the end. The table
// holds 352 codes of 41 types, so 41 sample events show every type once and 352 show every code.
std::vector<LogStore::EventCode> buildEventVocabulary() {
    std::vector<LogStore::EventCode> v;
    auto add = [&v](int type, int item, int sub, int value) {
        v.push_back({static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(item),
                     static_cast<std::uint8_t>(sub), static_cast<std::uint16_t>(value)});
    };
    // Both sub-item bounds are included, and the value grows with the sub-item: range(31, 4, 1, 5,
    // 10) adds values 11 to 15.
    auto range = [&add](int type, int item, int firstSub, int lastSub, int value) {
        for (int s = firstSub; s <= lastSub; ++s) add(type, item, s, value + s);
    };
    // Alarm parameters per catalogue alarm: enable, hysteresis, delay, limit, level, name.
    static constexpr int kAlarmParamValues[6] = {1, 2, 5, 0xFFF6, 1, 0};
    for (int g = 1; g <= 5; ++g)
        for (int bit = 0; bit <= LogStore::highestBit(g); ++bit)
            for (int s = 1; s <= 6; ++s) add(g, bit, s, kAlarmParamValues[s - 1]);
    for (int t = 6; t <= 7; ++t)
        for (int s = 1; s <= 6; ++s) add(t, 1, s, kAlarmParamValues[s - 1]);
    range(21, 1, 1, 3, 0);
    range(22, 1, 1, 2, 0);
    range(23, 1, 1, 3, 0);
    range(24, 1, 1, 3, 0);
    for (int t : {25, 26, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45}) range(t, 1, 1, 4, 0);
    range(27, 1, 1, 6, 0);
    for (int t : {28, 29, 30}) range(t, 1, 1, 3, 0);
    // Operate items (type 31) with their sub-item tables.
    for (int item = 1; item <= 31; ++item) {
        switch (item) {
            case 4:
                range(31, item, 1, 5, 10);
                break;
            case 6:
                range(31, item, 1, 13, 100);
                break;
            case 7:
                range(31, item, 1, 4, 0);
                break;
            case 8:
                range(31, item, 1, 6, 20);
                break;
            case 9:
                range(31, item, 1, 2, 430);
                break;
            case 11:
                // Sub-item 2 is left out of this table, so range() cannot be used; item 29 below
                // has a similar gap from 7 to 10.
                for (int s : {1, 3, 4, 5, 6, 7}) add(31, item, s, 1);
                break;
            case 17:
            case 18:
                range(31, item, 1, 3, 0);
                break;
            case 19:
                range(31, item, 1, 4, 0);
                break;
            case 21:
                range(31, item, 1, 2, 50);
                break;
            case 29:
                for (int s : {1, 2, 3, 4, 5, 6, 11, 12, 13}) add(31, item, s, 0xFFF6);
                break;
            case 30:
                add(31, item, 1, 1);
                add(31, item, 2, 0);
                break;
            case 31:
                add(31, item, 1, 1);
                for (int s = 2; s <= 21; ++s) add(31, item, s, s % 2 == 0 ? 0xC0A8 : 0x0A01);
                add(31, item, 31, 0x5678);
                add(31, item, 32, 0x00AB);
                add(31, item, 33, 0x9081);
                add(31, item, 40, 2);
                break;
            default:
                // Items without a sub-item table get the single sub-item 1, with the item number
                // as value, except item 2, which gets 540.
                add(31, item, 1, item == 2 ? 540 : item);
                break;
        }
    }
    add(32, 1, 0, 0);
    for (int s = 1; s <= 18; ++s) add(33, 1, s, s == 8 ? 0xFFFB : 2200 + s);
    for (int t : {44, 46, 48}) add(t, 1, 1, 1);
    add(47, 1, 1, 1);
    range(49, 1, 1, 3, 0);
    range(50, 1, 1, 9, 0);
    range(51, 1, 1, 8, 0);
    add(60, 1, 0, 0);
    add(70, 1, 0, 0);
    // A code outside the vocabulary, as a newer firmware might log it.
    add(99, 1, 1, 1);
    // The coarse key is the type and the fine key is type and item together. Multiplying by 256
    // keeps the fine keys distinct because an item fits in one byte.
    return widestFirst(
        v, [](const LogStore::EventCode& e) { return long(e.type); },
        [](const LogStore::EventCode& e) { return long(e.type) * 256 + e.item; });
}

// Groups 1 to 4 give one code per bit with cause 0, 17 in all. Group 5 gives eight causes for each
// of its two bits, which brings the table to 33 codes.
std::vector<LogStore::AlarmCode> buildAlarmVocabulary() {
    std::vector<LogStore::AlarmCode> v;
    for (int g = 1; g <= 5; ++g) {
        for (int bit = 0; bit <= LogStore::highestBit(g); ++bit) {
            if (g != 5) {
                v.push_back({std::uint8_t(g), std::uint8_t(bit), 0});
                continue;
            }
            // AC fail first (the usual cause), then every other status bit.
            for (int cause : {2, 7, 6, 5, 4, 1, 0, 3})
                v.push_back({std::uint8_t(g), std::uint8_t(bit), std::uint8_t(cause)});
        }
    }
    // The coarse key is one alarm (group and bit), and the fine key adds the cause. The first 19
    // codes are therefore the 19 different alarms, with the rectifier ones at cause 2, and the
    // other 14 rectifier causes follow.
    return widestFirst(
        v, [](const LogStore::AlarmCode& e) { return long(e.group) * 256 + e.bit; },
        [](const LogStore::AlarmCode& e) { return long(e.group) * 65536 + e.bit * 256 + e.cause; });
}

}  // namespace

// An unknown group gives -1, so a loop from bit 0 up to this value does not run at all. Both
// vocabularies are built from these limits, so changing one also changes which samples appear.
int LogStore::highestBit(int group) {
    switch (group) {
        case 1:
            return 2;
        case 2:
            return 5;
        case 3:
            return 3;
        case 4:
            return 3;
        case 5:
            return 1;
        default:
            return -1;
    }
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Initialisation of a local static is thread-safe.
const std::vector<LogStore::EventCode>& LogStore::eventVocabulary() {
    static const std::vector<EventCode> v = buildEventVocabulary();
    return v;
}

const std::vector<LogStore::AlarmCode>& LogStore::alarmVocabulary() {
    static const std::vector<AlarmCode> v = buildAlarmVocabulary();
    return v;
}

int LogStore::count(LogKind kind) const {
    switch (kind) {
        case LogKind::Alarm:
            return static_cast<int>(alarms_.size());
        case LogKind::Data:
            return static_cast<int>(data_.size());
        case LogKind::Event:
            return static_cast<int>(events_.size());
    }
    // Reached only when kind holds a number that is no enumerator, which a cast can produce; such
    // a log counts as empty.
    return 0;
}

// Encodes the entry at this position. The index is checked against the current size before any
// access, so an empty log gives nullopt even for index 0. The index written into the record is the
// one asked for, not a number stored with the entry.
std::optional<std::vector<std::uint8_t>> LogStore::record(LogKind kind, std::uint16_t index) const {
    Bytes out;
    out.reserve(kLongestRecord);
    switch (kind) {
        case LogKind::Alarm: {
            if (index >= alarms_.size()) return std::nullopt;
            const AlarmEntry& e = alarms_[index];
            putHead(out, index, e.time);
            putValues(out, e.values);
            out.push_back(e.group);
            out.push_back(e.bit);
            out.push_back(e.state);
            out.push_back(e.cause);
            return out;
        }
        case LogKind::Data: {
            if (index >= data_.size()) return std::nullopt;
            const DataEntry& e = data_[index];
            putHead(out, index, e.time);
            putValues(out, e.values);
            return out;
        }
        case LogKind::Event: {
            if (index >= events_.size()) return std::nullopt;
            const EventEntry& e = events_[index];
            putHead(out, index, e.time);
            // An event carries no measurements: four code bytes and a 16-bit value follow the
            // head, 14 bytes in total.
            out.push_back(e.source);
            out.push_back(e.type);
            out.push_back(e.item);
            out.push_back(e.subItem);
            put16(out, e.value);
            return out;
        }
    }
    return std::nullopt;
}

void LogStore::erase(LogKind kind) {
    switch (kind) {
        case LogKind::Alarm:
            alarms_.clear();
            break;
        case LogKind::Data:
            data_.clear();
            break;
        case LogKind::Event:
            events_.clear();
            break;
    }
}

template <typename T>
void LogStore::push(std::vector<T>& v, const T& e) {
    // Dropping the front entry moves every later one down by one, so once a log is full, each
    // addition makes the former index 1 the new index 0. The size then stays at kCapacity.
    if (v.size() >= kCapacity) v.erase(v.begin());
    v.push_back(e);
}

void LogStore::addAlarm(const AlarmEntry& e) { push(alarms_, e); }
void LogStore::addData(const DataEntry& e) { push(data_, e); }
void LogStore::addEvent(const EventEntry& e) { push(events_, e); }

// Discards what the logs held and refills them. One generator serves the alarm loop and then the
// data loop, so a different alarmCount, or one more draw anywhere, changes all random values after
// it even with the same seed. A count of zero or less leaves that log empty.
void LogStore::fillSamples(int alarmCount, int dataCount, int eventCount,
                           const SimClock::Fields& now, std::uint32_t seed) {
    std::mt19937 rng(seed);
    // Both bounds can be drawn, so uniform(0, 3) has four possible results.
    auto uniform = [&rng](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    auto normalValues = [&]() {
        Measurements m;
        m.acVolts = static_cast<std::uint16_t>(uniform(216, 226));
        m.dcTenths = static_cast<std::uint16_t>(uniform(535, 545));
        m.loadAmps = static_cast<std::uint16_t>(uniform(28, 46));
        m.batteryAmps = static_cast<std::int16_t>(uniform(0, 3));
        m.batteryTemp1 = static_cast<std::int16_t>(uniform(21, 29));
        m.batteryTemp2 = static_cast<std::int16_t>(uniform(21, 29));
        m.controllerTemp = static_cast<std::int16_t>(uniform(30, 38));
        return m;
    };

    alarms_.clear();
    data_.clear();
    events_.clear();
    const auto& alarmCodes = alarmVocabulary();
    for (int i = 0; i < alarmCount; ++i) {
        // Two neighbouring records share a code: i = 0 raises the first and i = 1 clears it. It
        // takes 38 records to show every alarm and 66 to show every cause, after which the modulo
        // starts over. An odd count ends with an alarm that is raised but not cleared.
        const AlarmCode& c = alarmCodes[static_cast<std::size_t>(i / 2) % alarmCodes.size()];
        AlarmEntry e;
        // The offset shrinks by 37 * 60 per record and stops at that step, never at 0: with 50
        // records it runs from 111000 down to 2220. Widening before the multiplication keeps large
        // counts from overflowing int.
        e.time = SimClock::shifted(now, std::int64_t(alarmCount - i) * 37 * 60);
        e.values = normalValues();
        e.group = c.group;
        e.bit = c.bit;
        e.cause = c.cause;
        e.state = i % 2 == 0 ? 1 : 0;
        // Only the raised record is adjusted; the clearing one keeps the ordinary values drawn
        // above.
        if (e.state == 1) {
            // Values that fit the alarm, so a row reads like the fault it names.
            if (c.group == 1 && c.bit == 1) e.values.acVolts = 0;
            if (c.group == 1 && c.bit == 0) e.values.acVolts = 285;
            if (c.group == 2 && c.bit == 1) e.values.dcTenths = 458;
            if (c.group == 3 && c.bit == 0) {
                e.values.dcTenths = 436;
                e.values.batteryAmps = -41;
            }
            if (c.group == 4 && c.bit == 0) e.values.batteryTemp1 = 63;
            if (c.group == 4 && c.bit == 2) e.values.batteryTemp1 = 125;
            if (c.group == 4 && c.bit == 1) e.values.batteryTemp2 = -7;
        }
        alarms_.push_back(e);
    }
    for (int i = 0; i < dataCount; ++i) {
        DataEntry e;
        e.time = SimClock::shifted(now, std::int64_t(dataCount - i) * 10 * 60);
        e.values = normalValues();
        // Applies to rows 3, 10, 17 and so on, giving -40 to -20. The extra draw happens only in
        // those rows. The temperature rule below follows its own cycle from row 5, and both meet
        // first in row 38.
        if (i % 7 == 3) e.values.batteryAmps = static_cast<std::int16_t>(-uniform(20, 40));
        if (i % 11 == 5) e.values.batteryTemp2 = static_cast<std::int16_t>(-uniform(1, 9));
        data_.push_back(e);
    }
    static constexpr std::uint8_t kSources[7] = {1, 2, 3, 4, 5, 6, 9};
    const auto& eventCodes = eventVocabulary();
    for (int i = 0; i < eventCount; ++i) {
        // Codes repeat after 352 records and sources after 7. As 352 is not a multiple of 7, a
        // code comes back with a different source on the next pass.
        const EventCode& c = eventCodes[static_cast<std::size_t>(i) % eventCodes.size()];
        EventEntry e;
        e.time = SimClock::shifted(now, std::int64_t(eventCount - i) * 23 * 60);
        // The 7 must match the length of kSources. Its last entry, 9, lies outside the six sources
        // listed for EventEntry.
        e.source = kSources[i % 7];
        e.type = c.type;
        e.item = c.item;
        e.subItem = c.subItem;
        e.value = c.value;
        events_.push_back(e);
    }
}

}  // namespace mvr::sim
