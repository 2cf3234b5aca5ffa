#pragma once
// The MVR-2700 controller as seen from the wire: its register image, records,
// logs and network record, a plant that moves, and the reply to every request
// the two tools send.  Pure C++: no clock, no sockets, no threads.  Simulated
// time only moves through advance(), so tests drive it tick by tick.
//
// Serial/TCP side: handleFrame() takes one request frame without envelope
// (unit id, function code, ... - no CRC, no TCP header) and returns the reply
// frame without envelope, or an empty vector when there is nothing to answer.
// UDP side: handleDatagram() takes one datagram and returns the reply datagram
// (or nothing).
//
//   mvr::sim::ControllerModel model;            // default plant and logs
//   auto reply = model.handleFrame(mvr::test::Hex("01 04 00 01 00 7F"));
//   model.advance(1000);                        // one simulated second
//   model.reg(0x06);                            // the clock's seconds
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/model/log_store.h"
#include "sim/model/sim_clock.h"

namespace mvr::sim {

using Bytes = std::vector<std::uint8_t>;

// Where a request came from; it picks the event-log source and the TCP
// counters of register 0x29.
enum class Channel : std::uint8_t { Serial = 1, Tcp = 2, Udp = 4 };

// Modbus exception codes used in exception replies (function | 0x80, code).
inline constexpr std::uint8_t kExIllegalFunction = 0x01;
inline constexpr std::uint8_t kExIllegalAddress = 0x02;
inline constexpr std::uint8_t kExIllegalValue = 0x03;
inline constexpr std::uint8_t kExDeviceFailure = 0x04;

struct ModelOptions {
    // Records in each log at start (alarm, data, event); mvr2700-sim's --records sets all three.
    int alarmRecords = 50;
    int dataRecords = 50;
    int eventRecords = 50;
    // Logs grow with live alarms, writes and the data-log period.  Off keeps
    // the counts exactly as configured (until a log is erased).
    bool logsGrow = true;
    // The plant moves on advance(); off freezes measurements and alarms (the
    // clock still runs).
    bool livePlant = true;
    // AC input cycle of the live plant, seconds: present for acOkSeconds, then
    // failing for acFailSeconds.  acFailSeconds 0: AC never fails.
    int acOkSeconds = 90;
    int acFailSeconds = 30;
    std::uint32_t seed = 1;
    // Value of register 0x48 that starts a manual discharge test (2 stops it).
    std::uint16_t testStartCode = 0x0001;
    // Every write (0x06, block writes, log erase, UDP settings) is answered
    // with an exception reply (UDP: not acknowledged) and changes nothing.
    bool refuseWrites = false;
    // Block writes (0x64 types 2/7, 0x47 sub-code 2, 0x41 sub-code 3) answer
    // with result 2 (failure) and change nothing.
    bool failBlockWrites = false;
    // The first firmware start frame finds the controller already in update
    // mode (result 1); later ones are accepted.
    bool updateBusyOnce = false;
    // The answer to the first end frame that completes an image is lost, and a
    // repeated end frame is then refused (result 2), as field controllers do.
    bool updateEndAnswerLostOnce = false;
    SimClock::Fields start{2025, 8, 7, 9, 30, 0};
    // Where the plant starts; a fleet gives each of its controllers its own.
    double startAcVolts = 221.0;
    double startLoadAmps = 38.0;
    double startTemp1 = 25.0;
    double startTemp2 = 26.0;
    // Faults held for the whole run: status bits a rectifier always reports
    // (0x2A/0x2B and the 0x44 flags), temperature sensors that read open.
    std::array<std::uint16_t, 2> rectifierFaults{};
    std::array<bool, 2> sensorOpen{};
};

// One dry-contact relay as the controller keeps it.
struct DryContact {
    std::uint8_t use = 1;   // 1 used, 2 not used
    std::uint8_t type = 1;  // 1 normally closed, 2 normally open
    std::string name;       // bytes as sent, at most 27
    // Mapped alarms: (AlarmGroup code 1-5, bit number).
    std::vector<std::pair<std::uint8_t, std::uint8_t>> alarms;
};

struct SnmpManager {
    std::array<std::uint8_t, 4> ip{};
    std::uint8_t access = 0;  // bit 0 Get, bit 1 Set, bit 2 Trap
};

// The function-0x47 identity record.
struct NetworkRecord {
    std::array<std::uint8_t, 6> mac{};
    std::array<std::uint8_t, 4> ip{}, mask{}, gateway{};
    std::array<SnmpManager, 5> snmp{};
};

struct RectifierState {
    std::uint8_t id = 1;
    std::uint16_t dcVoltage = 0;  // tenths of a volt
    std::uint16_t dcCurrent = 0;  // tenths of an ampere
    std::int16_t temperature = 0;
    std::uint16_t flags = 0;  // 0x44 record flags (bit 2 AF ...); bit 8 comm failure
    std::array<std::uint8_t, 3> firmware{1, 2, 5};
};

// Firmware received over UDP (the update exchange).
struct FirmwareImage {
    bool complete = false;
    std::size_t length = 0;
    std::uint16_t byteSum = 0;  // sum of the image's bytes modulo 65536
    Bytes bytes;
    std::uint16_t mode = 0;  // finishing action of the end frame (2, 4, 8)
};

class ControllerModel {
public:
    explicit ControllerModel(ModelOptions options = {});

    // --- the wire ---
    Bytes handleFrame(std::span<const std::uint8_t> frame, Channel channel = Channel::Serial);
    Bytes handleDatagram(std::span<const std::uint8_t> datagram);
    // The StatusReply datagram (319 bytes) built from the present state.
    Bytes statusReply() const;

    // Moves the clock and the plant by ms of simulated time.
    void advance(std::int64_t ms);

    // --- registers (0x0000-0x007F and 0x1000-0x107F; others read 0) ---
    // setReg() writes the image directly, with no side effects and no event;
    // a live plant rewrites measurements and alarm words every simulated second.
    std::uint16_t reg(std::uint16_t addr) const;
    void setReg(std::uint16_t addr, std::uint16_t value);

    // --- records ---
    const std::array<std::uint8_t, 15>& systemInfo() const { return systemInfo_; }
    const std::array<std::uint8_t, 6>& panelPassword() const { return panelPassword_; }
    const DryContact& dryContact(int number) const;  // 1-5
    const NetworkRecord& network() const { return network_; }
    const RectifierState& rectifier(int unit) const;  // 1-2
    LogStore& logs() { return logs_; }
    const LogStore& logs() const { return logs_; }
    const FirmwareImage& firmware() const { return firmware_; }

    // --- plant control for tests and the demo ---
    bool acPresent() const { return acPresent_; }
    void setAcPresent(bool present);
    // Alarm words as last evaluated (before the alarm test is overlaid).
    std::uint16_t realAlarmWord(int group) const { return realAlarms_.at(group - 1); }
    void setTcpConnected(bool connected);
    const ModelOptions& options() const { return options_; }
    void setRefuseWrites(bool refuse) { options_.refuseWrites = refuse; }
    void setFailBlockWrites(bool fail) { options_.failBlockWrites = fail; }
    // Requests handled since start, all channels.
    std::uint64_t requestCount() const { return requestCount_; }

    // Events the transports report (firmware complete ...); cleared by take.
    std::vector<std::string> takeNotices();

private:
    Bytes handleRead(std::span<const std::uint8_t> frame);
    Bytes handleWriteSingle(std::span<const std::uint8_t> frame, Channel channel);
    Bytes handlePrivate64(std::span<const std::uint8_t> frame, Channel channel);
    Bytes handleNetwork47(std::span<const std::uint8_t> frame, Channel channel);
    Bytes handleRectifier44(std::span<const std::uint8_t> frame);
    Bytes handleLog41(std::span<const std::uint8_t> frame, Channel channel);
    Bytes handleUpdate(std::span<const std::uint8_t> datagram);

    bool applyRegisterWrite(std::uint16_t addr, std::uint16_t value, Channel channel);
    void restoreEnvironmentDefaults();
    void restoreConfigurationDefaults();
    void resetBoard();

    void stepSecond();
    void runPlant(double dt);
    void evaluateAlarms(bool log);
    void recordEvent(Channel channel, std::uint8_t type, std::uint8_t item, std::uint8_t subItem,
                     std::uint16_t value);
    LogStore::Measurements measurements() const;

    std::uint16_t& cell(std::uint16_t addr);

    ModelOptions options_;
    std::array<std::uint16_t, 128> status_{};
    std::array<std::uint16_t, 128> networkBlock_{};
    std::array<std::uint8_t, 15> systemInfo_{};
    std::array<std::uint8_t, 6> panelPassword_{};
    std::array<DryContact, 5> contacts_{};
    NetworkRecord network_{};
    std::array<RectifierState, 2> rectifiers_{};
    LogStore logs_;
    SimClock clock_;
    FirmwareImage firmware_;

    // Firmware exchange in progress.
    struct UpdateSession {
        bool active = false;
        std::uint16_t fullPackets = 0;
        std::uint16_t nextPacket = 1;
        Bytes data;
    } update_;
    bool refuseRepeatedEnd_ = false;

    // Plant.
    std::mt19937 rng_;
    std::int64_t pendingMs_ = 0;
    std::int64_t plantSeconds_ = 0;
    bool acPresent_ = true;
    bool acForced_ = false;
    double batterySoc_ = 0.95;  // 0..1
    double loadAmps_ = 38.0;
    double temp1_ = 25.0, temp2_ = 26.0, controllerTemp_ = 34.0;
    double acVolts_ = 221.0;
    int dischargeTestSecondsLeft_ = 0;
    bool bqlAlarm_ = false;
    std::array<std::uint16_t, 5> realAlarms_{};
    std::array<std::int32_t, 9> calibration_{};  // offsets from calibration writes
    std::uint32_t acRestoreCounter_ = 0, normalCounter_ = 0;
    std::uint8_t tcpRx_ = 0, tcpTx_ = 0;
    std::uint64_t requestCount_ = 0;
    std::int64_t lastRequestSecond_ = 0;
    bool blvdOpen_ = false;
    bool evaluatedOnce_ = false;
    std::vector<std::string> notices_;
};

}  // namespace mvr::sim
