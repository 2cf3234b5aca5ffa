#pragma once
// The controller's three logs (alarm, data, event) and the wire form of their
// records.  Index 0 is the oldest record; new records are appended, so the
// index of a record does not change while a tool reads the log.
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/model/sim_clock.h"

namespace mvr::sim {

enum class LogKind : std::uint8_t { Alarm = 1, Data = 2, Event = 3 };

class LogStore {
public:
    struct Measurements {
        std::uint16_t acVolts = 0;
        std::uint16_t dcTenths = 0;
        std::uint16_t loadAmps = 0;
        std::int16_t batteryAmps = 0;
        std::int16_t batteryTemp1 = 0;
        std::int16_t batteryTemp2 = 0;
        std::int16_t controllerTemp = 0;
    };
    struct AlarmEntry {
        SimClock::Fields time;
        Measurements values;
        std::uint8_t group = 0;  // AlarmGroup code 1-5
        std::uint8_t bit = 0;
        std::uint8_t state = 0;  // 0 cleared, 1 occurred
        std::uint8_t cause = 0;  // rectifier group: status bit number 0-7
    };
    struct DataEntry {
        SimClock::Fields time;
        Measurements values;
    };
    struct EventEntry {
        SimClock::Fields time;
        std::uint8_t source = 1;  // 1 RS232, 2 TCP/IP, 3 LCD, 4 UDP, 5 SNMP, 6 USB
        std::uint8_t type = 0;
        std::uint8_t item = 0;
        std::uint8_t subItem = 0;
        std::uint16_t value = 0;
    };
    // (type, item, sub-item, value) of an event-log record.
    struct EventCode {
        std::uint8_t type, item, subItem;
        std::uint16_t value;
    };

    // Oldest records are dropped beyond this many per log.
    static constexpr std::size_t kCapacity = 5000;

    int count(LogKind kind) const;
    // The record as it follows log kind and sub-code in a function-0x41 reply:
    // index echo (2), yy mm dd hh nn ss, then the kind's fields (data 22 bytes,
    // alarm 26, event 14).  nullopt for an index past the end.
    std::optional<std::vector<std::uint8_t>> record(LogKind kind, std::uint16_t index) const;
    void erase(LogKind kind);

    void addAlarm(const AlarmEntry& e);
    void addData(const DataEntry& e);
    void addEvent(const EventEntry& e);

    const std::vector<AlarmEntry>& alarms() const { return alarms_; }
    const std::vector<DataEntry>& data() const { return data_; }
    const std::vector<EventEntry>& events() const { return events_; }

    // Fills each log with sample records ending before `now`: the alarm log
    // walks every alarm of every group (raised, then cleared; rectifier faults
    // through every cause bit), the event log every source, event type, item
    // and sub-item table, so enough records cover the whole vocabulary.
    void fillSamples(int alarmCount, int dataCount, int eventCount, const SimClock::Fields& now,
                     std::uint32_t seed);

    // Every event code the sample records cycle through, widest spread first.
    static const std::vector<EventCode>& eventVocabulary();
    // Every (group, bit, cause) the sample alarm records cycle through.
    struct AlarmCode {
        std::uint8_t group, bit, cause;
    };
    static const std::vector<AlarmCode>& alarmVocabulary();
    // Highest bit number of each AlarmGroup (AC 2, DC 5, Battery 3, Environment 3, Rectifier 1).
    static int highestBit(int group);

private:
    template <typename T>
    static void push(std::vector<T>& v, const T& e);

    std::vector<AlarmEntry> alarms_;
    std::vector<DataEntry> data_;
    std::vector<EventEntry> events_;
};

}  // namespace mvr::sim
