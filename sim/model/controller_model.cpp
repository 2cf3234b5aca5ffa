/*
 * Plays a power controller at the level of request and reply frames. handleFrame passes each frame
 * for unit 1 to a handler chosen by its function byte and returns the reply bytes. Register reads
 * go through reg(); single writes pass isWritable and then applyRegisterWrite, which changes the
 * state, records an event and has the alarms evaluated again. The private functions carry a 16-bit
 * length and work on the contacts, network data, rectifiers and logs. Two options make writes fail
 * in different ways: refuseWrites gives an exception reply, failBlockWrites an ordinary reply with
 * result 2.
 */
#include "sim/model/controller_model.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <stdexcept>

#include "core/util/byte_reader.h"
#include "sim/model/sim_registers.h"

namespace mvr::sim {
namespace {

using util::ByteReader;

constexpr std::uint8_t kUnit = 0x01;

// High byte first, as the 16-bit fields of the frames are read: 0x1234 goes out as 12 34.
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// An exception is told from a normal reply by the top bit of the function byte: a refused 0x04 is
// answered with 84 and the code.
Bytes exceptionReply(std::uint8_t function, std::uint8_t code) {
    return {kUnit, static_cast<std::uint8_t>(function | 0x80), code};
}

// 01 fn L(2) data: the private reply layout.
Bytes privateReply(std::uint8_t function, std::span<const std::uint8_t> head,
                   std::span<const std::uint8_t> body = {}) {
    Bytes out;
    out.reserve(4 + head.size() + body.size());
    out.push_back(kUnit);
    out.push_back(function);
    // The length counts the data only, head and body together, not the four bytes in front of it.
    put16(out, static_cast<std::uint16_t>(head.size() + body.size()));
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes privateReply(std::uint8_t function, std::initializer_list<std::uint8_t> data) {
    return privateReply(function, std::span(data.begin(), data.size()));
}

// The whole range has to lie in one window: first 0x7F with count 1 ends at 0x80 and fits, with
// count 2 it does not. The sum is taken in 32 bits, so a start near 0xFFFF cannot wrap round to a
// low address.
bool inWindow(std::uint32_t first, std::uint32_t count) {
    auto fits = [&](std::uint32_t base) { return first >= base && first + count <= base + 0x80; };
    return fits(0x0000) || fits(0x1000);
}

// Decides which registers function 0x06 may write. Only handleWriteSingle asks it; setReg goes
// round it. A register added here also needs a look at applyRegisterWrite, whose last branch
// simply stores the value, and at eventForWrite, without which the write leaves no log entry.
bool isWritable(std::uint16_t a) {
    return (a >= 0x01 && a <= 0x06) || (a >= regs::kUsedMasks && a <= regs::kUsedMasks + 4) ||
           (a >= 0x30 && a <= 0x5F) || a == regs::kCommand || (a >= 0x66 && a <= 0x6F) ||
           (a >= regs::kCalibrationFirst && a <= regs::kCalibrationLast) ||
           (a >= regs::kEthernetSpeed && a <= regs::kAclRangesLast);
}

struct EventKey {
    std::uint8_t type, item, sub;
};

// The event-log entry a register write leaves, as the controller files it.
std::optional<EventKey> eventForWrite(std::uint16_t a, std::uint16_t value) {
    // Registers with an entry of their own come first, the runs of registers after the switch. A
    // writable register found in neither, such as 0x3B, gives nullopt: its write takes effect but
    // is not logged.
    switch (a) {
        case 0x30:
            return EventKey{31, 1, 1};
        case 0x31:
            return EventKey{31, 2, 1};
        case 0x32:
            return EventKey{31, 4, 1};
        case 0x33:
            return EventKey{31, 4, 2};
        case 0x34:
            return EventKey{31, 4, 3};
        case 0x35:
            return EventKey{31, 4, 4};
        case 0x36:
            return EventKey{31, 4, 5};
        case 0x37:
            return EventKey{31, 5, 1};
        case 0x38:
            return EventKey{31, 8, 5};
        case 0x39:
            return EventKey{31, 8, 1};
        case 0x3A:
            return EventKey{31, 8, 2};
        case 0x3E:
        case 0x3F:
            return EventKey{31, 8, 3};
        case 0x40:
        case 0x41:
            return EventKey{31, 8, 4};
        case 0x43:
            return EventKey{31, 12, 1};
        case 0x44:
            return EventKey{31, 13, 1};
        case 0x45:
            return EventKey{31, 14, 1};
        case 0x47:
            return EventKey{31, 9, 2};
        case 0x48:
            // Here the sub-item depends on the value written as well as on the register: 2 files
            // under 11, any other value under 9.
            return EventKey{31, 6, static_cast<std::uint8_t>(value == 2 ? 11 : 9)};
        case 0x49:
            return EventKey{31, 6, 1};
        case 0x4A:
            return EventKey{31, 6, 2};
        case 0x4B:
            return EventKey{31, 6, 3};
        case 0x4C:
            return EventKey{31, 6, 5};
        case 0x4D:
            return EventKey{31, 6, 6};
        case 0x4E:
            return EventKey{31, 6, 7};
        case 0x4F:
            return EventKey{31, 29, 6};
        case 0x50:
            return EventKey{1, 0, 4};
        case 0x51:
            return EventKey{1, 1, 4};
        case 0x52:
            return EventKey{2, 0, 4};
        case 0x53:
            return EventKey{2, 1, 4};
        case 0x54:
            return EventKey{3, 0, 4};
        case 0x55:
            return EventKey{4, 0, 4};
        case 0x56:
            return EventKey{4, 1, 4};
        case 0x57:
            return EventKey{31, 22, 1};
        case 0x58:
            return EventKey{2, 3, 4};
        case 0x59:
        case 0x5A:
            return EventKey{2, 2, 4};
        case 0x5B:
            return EventKey{31, 28, 1};
        case 0x5C:
            return EventKey{31, 29, 4};
        case 0x5F:
            return EventKey{31, 29, 5};
        case 0x66:
            return EventKey{31, 30, static_cast<std::uint8_t>(value != 0 ? 1 : 2)};
        case 0x6C:
        case 0x6D:
            return EventKey{31, 29, 3};
        case 0x6E:
        case 0x6F:
            return EventKey{31, 29, 2};
        case regs::kEthernetSpeed:
            return EventKey{31, 31, 40};
        case regs::kAclEnabled:
            return EventKey{31, 31, 1};
        default:
            break;
    }
    if (a >= 0x01 && a <= 0x06) return EventKey{32, 1, 0};
    if (a >= regs::kCalibrationFirst && a <= regs::kCalibrationLast) {
        // One sub-item per calibration register, with 8 left out: the eighth register files under
        // 9 and the ninth under 10. The table has to cover the whole range from kCalibrationFirst
        // to kCalibrationLast, because the offset indexes it directly.
        static constexpr std::uint8_t kSub[9] = {1, 2, 3, 4, 5, 6, 7, 9, 10};
        return EventKey{33, 1, kSub[a - regs::kCalibrationFirst]};
    }
    // The three device ID registers file under sub-items 31, 32 and 33.
    if (a >= regs::kDeviceId && a <= regs::kDeviceId + 2)
        return EventKey{31, 31, static_cast<std::uint8_t>(31 + a - regs::kDeviceId)};
    // Sub-items count on from 2, one for each register, as 1 belongs to kAclEnabled: the fifth
    // range register files under 6.
    if (a >= regs::kAclRanges && a <= regs::kAclRangesLast)
        return EventKey{31, 31, static_cast<std::uint8_t>(2 + a - regs::kAclRanges)};
    return std::nullopt;
}

// Each alarm is a pair of group (from 1) and bit within that group (from 0), the same numbering as
// the used masks.
DryContact makeContact(const char* name, std::initializer_list<std::pair<int, int>> alarms) {
    DryContact c;
    c.use = 1;
    c.type = 1;
    c.name = name;
    for (auto [g, b] : alarms) c.alarms.emplace_back(std::uint8_t(g), std::uint8_t(b));
    return c;
}

void setRange(std::array<std::uint16_t, 128>& block, std::uint16_t firstReg,
              std::array<std::uint8_t, 4> start, std::array<std::uint8_t, 4> end) {
    auto w = [](std::uint8_t hi, std::uint8_t lo) { return std::uint16_t(hi << 8 | lo); };
    block[firstReg - 0x1000] = w(start[0], start[1]);
    block[firstReg - 0x1000 + 1] = w(start[2], start[3]);
    block[firstReg - 0x1000 + 2] = w(end[0], end[1]);
    block[firstReg - 0x1000 + 3] = w(end[2], end[3]);
}

}  // namespace

// Brings the model to its starting state. Settings, contacts, counters and sample logs are filled
// in first; the plant run and the alarm evaluation come last because they work on a model that is
// already set up.
ControllerModel::ControllerModel(ModelOptions options)
    : options_(options), clock_(options.start), rng_(options.seed) {
    acVolts_ = options_.startAcVolts;
    loadAmps_ = options_.startLoadAmps;
    temp1_ = options_.startTemp1;
    temp2_ = options_.startTemp2;
    restoreEnvironmentDefaults();
    restoreConfigurationDefaults();

    // Firmware V2.4 of 25-8-7, hardware 3, installed 25-3-14, S/N 25000123.
    systemInfo_ = {24, 25, 8, 7, 3, 0, 0, 0, 25, 3, 14, 25, 0x00, 0x00, 0x7B};
    panelPassword_ = {'0', '0', '0', '0', '0', '0'};

    network_.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    network_.ip = {192, 168, 50, 92};
    network_.mask = {255, 255, 255, 0};
    network_.gateway = {192, 168, 50, 1};
    network_.snmp[0] = {{192, 168, 50, 88}, 7};
    network_.snmp[1] = {{192, 168, 50, 89}, 1};
    network_.snmp[2] = {{192, 168, 50, 90}, 5};
    network_.snmp[3] = {{192, 168, 50, 91}, 0};
    network_.snmp[4] = {{192, 168, 50, 92}, 3};

    rectifiers_[0].id = 1;
    rectifiers_[1].id = 2;
    rectifiers_[1].firmware = {1, 2, 6};

    auto& nb = networkBlock_;
    nb[regs::kEthernetSpeed - 0x1000] = 0;
    // Device ID 9081726354.
    nb[regs::kDeviceId - 0x1000] = 0x0090;
    // One decimal digit to each hex digit: 0x0090, 0x8172 and 0x6354 read together as 90 8172
    // 6354.
    nb[regs::kDeviceId - 0x1000 + 1] = 0x8172;
    nb[regs::kDeviceId - 0x1000 + 2] = 0x6354;
    nb[regs::kAclEnabled - 0x1000] = 1;
    setRange(nb, regs::kAclRanges, {10, 0, 0, 1}, {10, 0, 0, 254});
    setRange(nb, regs::kAclRanges + 4, {192, 168, 50, 1}, {192, 168, 50, 254});
    setRange(nb, regs::kDefaultRanges, {172, 16, 0, 0}, {172, 31, 255, 255});
    setRange(nb, regs::kDefaultRanges + 4, {10, 10, 0, 0}, {10, 10, 255, 255});
    setRange(nb, regs::kDefaultRanges + 8, {192, 168, 0, 0}, {192, 168, 255, 255});
    setRange(nb, regs::kDefaultRanges + 12, {203, 0, 113, 0}, {203, 0, 113, 255});
    setRange(nb, regs::kDefaultRange5, {198, 51, 100, 0}, {198, 51, 100, 255});
    nb[regs::kTcpFlag - 0x1000] = 0;
    nb[regs::kTcpResetCount - 0x1000] = 3;
    nb[regs::kWatchdogCount - 0x1000] = 1;

    status_[regs::kEthernetStatus] = 0x3A;  // link up, full duplex, 100M, TCP counters valid
    status_[0x60] = 1;
    status_[0x62] = 1;
    status_[0x64] = 1;
    // Both counters hold seconds: 14525 here, which is 4 h 2 min 5 s, and 173577 below.
    acRestoreCounter_ = 4 * 3600 + 125;
    normalCounter_ = 2 * 86400 + 777;

    logs_.fillSamples(options_.alarmRecords, options_.dataRecords, options_.eventRecords,
                      clock_.fields(), options_.seed);

    runPlant(0.0);
    evaluateAlarms(false);
}

// --- registers ---

std::uint16_t& ControllerModel::cell(std::uint16_t addr) {
    // Direct access to the stored word, without the clock: for the date and time registers use
    // reg() and setReg(). An address outside the two windows throws, so callers check it first.
    if (addr < 0x80) return status_[addr];
    if (addr >= 0x1000 && addr < 0x1080) return networkBlock_[addr - 0x1000];
    throw std::out_of_range("register outside the controller's windows");
}

// The value a read request gets. The clock is asked before the stored blocks, so date and time are
// taken from clock_ at the moment of the read and not from a stored copy. Outside the windows the
// answer is 0, where cell() would throw.
std::uint16_t ControllerModel::reg(std::uint16_t addr) const {
    if (addr >= regs::kYear && addr <= regs::kSecond)
        return static_cast<std::uint16_t>(clock_.field(addr - regs::kYear));
    if (addr < 0x80) return status_[addr];
    if (addr >= 0x1000 && addr < 0x1080) return networkBlock_[addr - 0x1000];
    return 0;
}

// Sets a register without the rules of a write from the wire: no check of the value, no event and
// no new alarm evaluation. An address outside the windows is ignored.
void ControllerModel::setReg(std::uint16_t addr, std::uint16_t value) {
    if (addr >= regs::kYear && addr <= regs::kSecond) {
        clock_.setField(addr - regs::kYear, value);
        return;
    }
    if (addr < 0x80 || (addr >= 0x1000 && addr < 0x1080)) cell(addr) = value;
}

// Contacts are numbered from 1. Number 0 turns into a huge index after the subtraction, so at()
// throws for it just as for a number past the end.
const DryContact& ControllerModel::dryContact(int number) const {
    return contacts_.at(static_cast<std::size_t>(number - 1));
}

const RectifierState& ControllerModel::rectifier(int unit) const {
    return rectifiers_.at(static_cast<std::size_t>(unit - 1));
}

// Each call with false adds one to the reset count, whether or not a connection was up before, so
// it belongs at the loss of a connection and not in a regular poll.
void ControllerModel::setTcpConnected(bool connected) {
    cell(regs::kTcpFlag) = connected ? 1 : 0;
    if (!connected) ++cell(regs::kTcpResetCount);
}

// The swap leaves notices_ empty, so a notice is handed out once.
std::vector<std::string> ControllerModel::takeNotices() {
    std::vector<std::string> out;
    out.swap(notices_);
    return out;
}

void ControllerModel::restoreEnvironmentDefaults() {
    // Operating settings and alarm points as the controller leaves the factory.
    struct Default {
        std::uint16_t reg, value;
    };
    static constexpr Default kDefaults[] = {
        {0x30, 1},    {0x31, 540},  {0x32, 540}, {0x33, 15},  {0x34, 7},   {0x35, 12},
        {0x36, 90},   {0x37, 10},   {0x38, 0},   {0x39, 30},  {0x3A, 24},  {0x3B, 5450},
        {0x3C, 5400}, {0x3D, 5350}, {0x3E, 0},   {0x3F, 0},   {0x40, 50},  {0x41, 50},
        {0x43, 1},    {0x44, 3},    {0x45, 1},   {0x47, 430}, {0x48, 0},   {0x49, 460},
        {0x4A, 3},    {0x4B, 0},    {0x4C, 5},   {0x4D, 1},   {0x4E, 3},   {0x4F, 0},
        {0x50, 270},  {0x51, 170},  {0x52, 570}, {0x53, 465}, {0x54, 440}, {0x55, 60},
        {0x56, 60},   {0x57, 70},   {0x58, 570}, {0x59, 105}, {0x5A, 0},   {0x5B, 20},
        {0x5C, 0},    {0x5F, 7},
    };
    // The block is cleared before the table is applied, so registers the table does not list
    // (0x42, 0x46, 0x5D and 0x5E) end at 0 and keep no earlier setting.
    for (std::uint16_t r = 0x30; r <= 0x5F; ++r) status_[r] = 0;
    for (const Default& d : kDefaults) status_[d.reg] = d.value;
    // The time left of a discharge test is kept outside the registers, so clearing them does not
    // end the countdown.
    dischargeTestSecondsLeft_ = 0;
}

void ControllerModel::restoreConfigurationDefaults() {
    static constexpr std::uint16_t kUsed[5] = {0x07, 0x3F, 0x0F, 0x0F, 0x03};
    // One mask per alarm group, one bit per alarm: 0x07 puts bits 0 to 2 of group 1 in use, the
    // three alarms the first contact below lists.
    for (int g = 0; g < 5; ++g) status_[regs::kUsedMasks + g] = kUsed[g];
    // Runs from kAlarmTest through the five words of test bits, so restoring the configuration
    // also ends an alarm test.
    for (std::uint16_t r = regs::kAlarmTest; r <= regs::kAlarmTestBits + 4; ++r) status_[r] = 0;
    contacts_[0] = makeContact("AC FAIL", {{1, 0}, {1, 1}, {1, 2}});
    contacts_[1] = makeContact("DC FAIL", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}});
    contacts_[2] = makeContact("BATT FAIL", {{3, 0}, {3, 1}, {3, 2}, {3, 3}});
    contacts_[3] = makeContact("MODULE FAIL", {{5, 0}, {5, 1}});
    DryContact all = makeContact("MA ALARM", {});
    // The fifth contact takes in each alarm of the five groups, with the bits per group asked from
    // LogStore so that the two agree. Group 4 is on none of the other four contacts by default.
    for (int g = 1; g <= 5; ++g)
        for (int b = 0; b <= LogStore::highestBit(g); ++b)
            all.alarms.emplace_back(std::uint8_t(g), std::uint8_t(b));
    contacts_[4] = all;
}

// Settings, used masks, contacts and logs outlive a reset; only the clock, the two tests and the
// watchdog count change.
void ControllerModel::resetBoard() {
    // A board reset restarts the controller's clock and ends an alarm test.
    clock_.set(options_.start);
    status_[regs::kAlarmTest] = 0;
    status_[regs::kDischargeTest] = 0;
    dischargeTestSecondsLeft_ = 0;
    ++cell(regs::kWatchdogCount);
}

// Does nothing when the logs are set not to grow. The entry is stamped with the controller's own
// clock, so a call made after a clock change or a board reset carries the new time.
void ControllerModel::recordEvent(Channel channel, std::uint8_t type, std::uint8_t item,
                                  std::uint8_t subItem, std::uint16_t value) {
    if (!options_.logsGrow) return;
    LogStore::EventEntry e;
    e.time = clock_.fields();
    e.source = static_cast<std::uint8_t>(channel);
    e.type = type;
    e.item = item;
    e.subItem = subItem;
    e.value = value;
    logs_.addEvent(e);
}

// Takes the readings from the same registers a read request gets. Currents and temperatures that
// can go below zero are stored as two's complement and need the cast: 0xFFFB is -5, and would be
// 65531 without it.
LogStore::Measurements ControllerModel::measurements() const {
    LogStore::Measurements m;
    m.acVolts = status_[regs::kAcVoltage];
    m.dcTenths = status_[regs::kDcVoltage];
    m.loadAmps = status_[regs::kLoadCurrent];
    m.batteryAmps = static_cast<std::int16_t>(status_[regs::kBatteryCurrent]);
    m.batteryTemp1 = static_cast<std::int16_t>(status_[regs::kBatteryTemp1]);
    m.batteryTemp2 = static_cast<std::int16_t>(status_[regs::kBatteryTemp2]);
    m.controllerTemp = static_cast<std::int16_t>(status_[regs::kControllerTemp]);
    return m;
}

// --- the wire ---

Bytes ControllerModel::handleFrame(std::span<const std::uint8_t> frame, Channel channel) {
    // Counted before any check, so a frame that is too short or meant for another unit counts as a
    // request too.
    ++requestCount_;
    lastRequestSecond_ = plantSeconds_;
    // An empty result means that no reply is to be sent; even an exception would be wrong for a
    // frame addressed to another unit.
    if (frame.size() < 2 || frame[0] != kUnit) return {};
    if (channel == Channel::Tcp) ++tcpRx_;
    Bytes reply;
    const std::uint8_t function = frame[1];
    switch (function) {
        case 0x04:
            reply = handleRead(frame);
            break;
        case 0x06:
            reply = handleWriteSingle(frame, channel);
            break;
        case 0x64:
            reply = handlePrivate64(frame, channel);
            break;
        case 0x47:
            reply = handleNetwork47(frame, channel);
            break;
        case 0x44:
            reply = handleRectifier44(frame);
            break;
        case 0x41:
            reply = handleLog41(frame, channel);
            break;
        default:
            reply = exceptionReply(function, kExIllegalFunction);
            break;
    }
    if (channel == Channel::Tcp && !reply.empty()) ++tcpTx_;
    // Frames received in the high byte, replies sent in the low byte: 5 and 4 give 0x0504. It is
    // stored after the reply is built, so a request that reads this register gets the counters as
    // the frame before it left them.
    status_[regs::kTcpCounters] = static_cast<std::uint16_t>(tcpRx_ << 8 | tcpTx_);
    return reply;
}

Bytes ControllerModel::handleRead(std::span<const std::uint8_t> frame) {
    ByteReader r(frame);
    r.skip(2);
    // A frame that ends early gives an empty optional here, which is answered as an illegal value.
    const auto start = r.u16be();
    const auto count = r.u16be();
    if (!start || !count) return exceptionReply(0x04, kExIllegalValue);
    // 127 registers is the status block; a standard stack's 125 limit does not apply.
    if (*count == 0 || *count > 127) return exceptionReply(0x04, kExIllegalValue);
    if (!inWindow(*start, *count)) return exceptionReply(0x04, kExIllegalAddress);
    // The byte count has a single byte: 127 registers make 254, while 128 would make 256 and wrap
    // to 0.
    Bytes out{kUnit, 0x04, static_cast<std::uint8_t>(*count * 2)};
    for (std::uint32_t i = 0; i < *count; ++i)
        put16(out, reg(static_cast<std::uint16_t>(*start + i)));
    return out;
}

// The order of the checks decides which exception a request gets: a frame cut short first, then
// the option that refuses writes, then the address, and the value last.
Bytes ControllerModel::handleWriteSingle(std::span<const std::uint8_t> frame, Channel channel) {
    ByteReader r(frame);
    r.skip(2);
    const auto addr = r.u16be();
    const auto value = r.u16be();
    if (!addr || !value) return exceptionReply(0x06, kExIllegalValue);
    if (options_.refuseWrites) return exceptionReply(0x06, kExDeviceFailure);
    if (!isWritable(*addr)) return exceptionReply(0x06, kExIllegalAddress);
    if (!applyRegisterWrite(*addr, *value, channel)) return exceptionReply(0x06, kExIllegalValue);
    // A write is confirmed by echoing unit, function, address and value. Both reads above
    // succeeded, so the frame has at least these six bytes; anything after them is not echoed.
    return Bytes(frame.begin(), frame.begin() + 6);
}

// Carries out a write whose address has passed isWritable. A refused value returns false before
// anything is changed or logged. Otherwise the branch changes the state first; then the event is
// recorded and the alarms are evaluated, so both see the new state.
bool ControllerModel::applyRegisterWrite(std::uint16_t a, std::uint16_t v, Channel channel) {
    auto event = eventForWrite(a, v);
    if (a >= regs::kYear && a <= regs::kSecond) {
        static constexpr int kMin[6] = {1970, 1, 1, 0, 0, 0};
        static constexpr int kMax[6] = {2999, 12, 31, 23, 59, 59};
        const int i = a - regs::kYear;
        // The date and time fields arrive one write at a time, so each is checked against its own
        // limits only: month 13 is refused.
        if (v < kMin[i] || v > kMax[i]) return false;
        clock_.setField(i, v);
    } else if (a >= regs::kUsedMasks && a <= regs::kUsedMasks + 4) {
        const int group = a - regs::kUsedMasks + 1;
        // The old mask is kept for the comparison: going from 0x07 to 0x05 changes bit 1 only and
        // records one event, with value 0 for no longer in use.
        const std::uint16_t old = status_[a];
        status_[a] = v;
        // One "Enable" event per alarm whose use changed.
        for (int bit = 0; bit <= LogStore::highestBit(group); ++bit)
            if (((old ^ v) >> bit) & 1)
                recordEvent(channel, std::uint8_t(group), std::uint8_t(bit), 1, (v >> bit) & 1);
        // The events per alarm take the place of a single one for the register, so writing the
        // same mask again logs nothing.
        event.reset();
    } else if (a == regs::kCommand) {
        // The command word is acted on and not stored; values other than 1, 4 and 8 are refused.
        switch (v) {
            case 1:
                resetBoard();
                break;
            case 4:
                restoreConfigurationDefaults();
                break;
            case 8:
                restoreEnvironmentDefaults();
                break;
            default:
                return false;
        }
        // The command has already run, so the entry for a board reset carries the restarted
        // clock's time.
        if (v == 1)
            event = EventKey{60, 1, 0};
        else
            event = EventKey{31, 11, static_cast<std::uint8_t>(v == 4 ? 3 : 4)};
    } else if (a == regs::kDischargeTest) {
        // The code that starts a test is an option and is compared first: if it is set to 2 or 0,
        // that value starts a test and no longer stops one.
        if (v == options_.testStartCode) {
            status_[a] = v;
            // A duration of 0 minutes still runs for 60 seconds; 10 minutes give 600.
            dischargeTestSecondsLeft_ = std::max(1, int(status_[regs::kDischargeTestMinutes])) * 60;
        } else if (v == 2 || v == 0) {
            // Both 2 and 0 stop the test, and the register then reads 0 in either case.
            status_[a] = 0;
            dischargeTestSecondsLeft_ = 0;
        } else {
            return false;
        }
    } else if (a == regs::kBqlRelease) {
        // A command, not a setting: 1 releases the BQL alarm, the register stays 0.
        if (v == 1) bqlAlarm_ = false;
        status_[a] = 0;
    } else if (a == regs::kAcRestoreHigh || a == regs::kAcRestoreLow) {
        // A 32-bit counter is written one half at a time, and the other half is kept: with 14525
        // (0x000038BD), writing 1 to the high register gives 0x000138BD, or 80061.
        acRestoreCounter_ = a == regs::kAcRestoreHigh
                                ? (acRestoreCounter_ & 0xFFFF) | (std::uint32_t(v) << 16)
                                : (acRestoreCounter_ & 0xFFFF0000u) | v;
        status_[regs::kAcRestoreHigh] = std::uint16_t(acRestoreCounter_ >> 16);
        status_[regs::kAcRestoreLow] = std::uint16_t(acRestoreCounter_ & 0xFFFF);
    } else if (a == regs::kNormalHigh || a == regs::kNormalLow) {
        // The same split as above: with 173577 (0x0002A609), writing 0 to the low register leaves
        // 131072.
        normalCounter_ = a == regs::kNormalHigh
                             ? (normalCounter_ & 0xFFFF) | (std::uint32_t(v) << 16)
                             : (normalCounter_ & 0xFFFF0000u) | v;
        status_[regs::kNormalHigh] = std::uint16_t(normalCounter_ >> 16);
        status_[regs::kNormalLow] = std::uint16_t(normalCounter_ & 0xFFFF);
    } else if (a >= regs::kCalibrationFirst && a <= regs::kCalibrationLast) {
        // The engineer's reference reading: the measurement is corrected to it.
        const int k = a - regs::kCalibrationFirst;
        status_[a] = v;
        // Adds the gap between the reference and the present reading to the correction already
        // held. The voltage and load current references have one decimal more than the reading,
        // hence the division by ten: with 220 V shown, 2250 means 225 and adds 5.
        auto correct = [&](std::uint16_t measured, int target) {
            calibration_[k] += target - static_cast<std::int16_t>(status_[measured]);
        };
        switch (a) {
            case 0x70:
                correct(regs::kAcVoltage, v / 10);
                break;
            case 0x73:
                correct(regs::kDcVoltage, v / 10);
                break;
            case 0x75:
                correct(regs::kLoadCurrent, v / 10);
                break;
            case 0x76: {
                // The reference for the battery current has no sign, so it takes the sign of the
                // present reading: at -20 A, a written 250 means -25 and adds -5.
                const int measured = static_cast<std::int16_t>(status_[regs::kBatteryCurrent]);
                const int magnitude = v / 10;
                calibration_[k] += (measured < 0 ? -magnitude : magnitude) - measured;
                break;
            }
            case 0x77:
                correct(regs::kBatteryTemp1, v);
                break;
            case 0x78:
                correct(regs::kBatteryTemp2, v);
                break;
            // The remaining calibration registers keep the value written but correct no
            // measurement.
            default:
                break;
        }
        // Run before the alarms are evaluated below, so that they are judged after the correction.
        runPlant(0.0);
    } else {
        cell(a) = v;
        // Ending the alarm test also clears its five words of test bits, so none is left over from
        // the ended test.
        if (a == regs::kAlarmTest && v == 0)
            for (int g = 0; g < 5; ++g) status_[regs::kAlarmTestBits + g] = 0;
    }
    if (event) recordEvent(channel, event->type, event->item, event->sub, v);
    evaluateAlarms(true);
    return true;
}

Bytes ControllerModel::handlePrivate64(std::span<const std::uint8_t> frame, Channel channel) {
    ByteReader r(frame);
    r.skip(2);
    const auto length = r.u16be();
    // The stated length must be covered by the frame; bytes beyond it are ignored. Two data bytes
    // are the minimum because the request type is the second one.
    if (!length || r.remaining() < *length || *length < 2)
        return exceptionReply(0x64, kExIllegalValue);
    const auto data = *r.bytes(*length);
    const std::uint8_t type = data[1];
    switch (type) {
        case 1: {
            Bytes out{0x01, 0x01};
            out.insert(out.end(), systemInfo_.begin(), systemInfo_.end());
            return privateReply(0x64, out);
        }
        case 6: {
            if (data.size() < 3 || data[2] < 1 || data[2] > 5)
                return exceptionReply(0x64, kExIllegalAddress);
            const DryContact& c = contacts_[data[2] - 1];
            // Number, use, type, then the name and the alarms, each with its count in front.
            // Request type 7 takes the fields in this same order.
            Bytes out{0x01, 0x06, data[2], c.use, c.type, static_cast<std::uint8_t>(c.name.size())};
            out.insert(out.end(), c.name.begin(), c.name.end());
            out.push_back(static_cast<std::uint8_t>(c.alarms.size()));
            // The groups of the alarms go out first and then their bits, not pair by pair: (1,0),
            // (1,1), (1,2) become 01 01 01 00 01 02.
            for (auto& [g, b] : c.alarms) out.push_back(g);
            for (auto& [g, b] : c.alarms) out.push_back(b);
            return privateReply(0x64, out);
        }
        case 2: {
            if (options_.refuseWrites) return exceptionReply(0x64, kExDeviceFailure);
            // hw, 3 reserved, yy mm dd, S/N 1 + 3 bytes, then the panel password.
            std::uint8_t result = 1;
            // A block that is too short is answered with result 2 in an ordinary reply, and
            // nothing is changed.
            if (options_.failBlockWrites || data.size() < 2 + 11) {
                result = 2;
            } else {
                // The 11 bytes cover hardware to serial number. They land behind the first four
                // bytes, the firmware version and its date, which a write therefore leaves alone.
                std::copy(data.begin() + 2, data.begin() + 13, systemInfo_.begin() + 4);
                // The password may be shorter than the stored one or missing: only the characters
                // that arrived are replaced.
                for (std::size_t i = 0; i < panelPassword_.size() && 13 + i < data.size(); ++i)
                    panelPassword_[i] = data[13 + i];
                recordEvent(channel, 27, 1, 3, static_cast<std::uint16_t>(systemInfo_[11]));
            }
            return privateReply(0x64, {0x01, 0x02, result});
        }
        case 7: {
            if (options_.refuseWrites) return exceptionReply(0x64, kExDeviceFailure);
            ByteReader rec(data.subspan(2));
            const auto number = rec.u8();
            const auto use = rec.u8();
            const auto kind = rec.u8();
            const auto nameLength = rec.u8();
            std::optional<std::span<const std::uint8_t>> name;
            std::optional<std::uint8_t> count;
            std::optional<std::span<const std::uint8_t>> groups, bits;
            // Each part is read only if the one before it was there and within its limit. A bad
            // length therefore leaves groups and bits empty, and the check below refuses the
            // record.
            if (nameLength && *nameLength <= 27) name = rec.bytes(*nameLength);
            if (name) count = rec.u8();
            if (count && *count <= 19) {
                groups = rec.bytes(*count);
                bits = rec.bytes(*count);
            }
            // Having groups implies that name and count were read too, which is why name can be
            // used below without a test of its own.
            bool ok = number && *number >= 1 && *number <= 5 && use && (*use == 1 || *use == 2) &&
                      kind && (*kind == 1 || *kind == 2) && groups && bits;
            // Each alarm must exist in the log's numbering. The group is checked before highestBit
            // is asked, so that is called with 1 to 5 only.
            for (std::size_t i = 0; ok && i < groups->size(); ++i)
                ok = (*groups)[i] >= 1 && (*groups)[i] <= 5 &&
                     (*bits)[i] <= LogStore::highestBit((*groups)[i]);
            // The reply names the contact even when the write fails; 0 stands for a request
            // without a number.
            const std::uint8_t echo = number.value_or(0);
            if (options_.failBlockWrites || !ok) return privateReply(0x64, {0x01, 0x07, echo, 2});
            // The contact is built in full and then replaces the old one, so a refused record
            // leaves the old one untouched.
            DryContact c;
            c.use = *use;
            c.type = *kind;
            c.name.assign(name->begin(), name->end());
            for (std::size_t i = 0; i < groups->size(); ++i)
                c.alarms.emplace_back((*groups)[i], (*bits)[i]);
            contacts_[*number - 1] = c;
            recordEvent(channel, 26, *number, 4, static_cast<std::uint16_t>(c.alarms.size()));
            evaluateAlarms(false);
            return privateReply(0x64, {0x01, 0x07, echo, 1});
        }
        default:
            return exceptionReply(0x64, kExIllegalValue);
    }
}

Bytes ControllerModel::handleNetwork47(std::span<const std::uint8_t> frame, Channel channel) {
    ByteReader r(frame);
    r.skip(2);
    const auto length = r.u16be();
    if (!length || r.remaining() < *length || *length < 1)
        return exceptionReply(0x47, kExIllegalValue);
    const auto data = *r.bytes(*length);
    // For this function the first data byte is the request type, where function 0x64 has it in the
    // second.
    if (data[0] == 1) {
        Bytes out{0x01};
        out.insert(out.end(), network_.mac.begin(), network_.mac.end());
        out.insert(out.end(), network_.ip.begin(), network_.ip.end());
        out.insert(out.end(), network_.mask.begin(), network_.mask.end());
        out.insert(out.end(), network_.gateway.begin(), network_.gateway.end());
        for (const SnmpManager& m : network_.snmp) {
            out.insert(out.end(), m.ip.begin(), m.ip.end());
            out.push_back(m.access);
        }
        return privateReply(0x47, out);
    }
    if (data[0] == 2) {
        if (options_.refuseWrites) return exceptionReply(0x47, kExDeviceFailure);
        // 44 is the type byte, 6 for the MAC, three times 4 for address, mask and gateway, and
        // five managers of 5 bytes each: 1 + 6 + 12 + 25.
        if (options_.failBlockWrites || data.size() < 44) return privateReply(0x47, {0x02, 2});
        ByteReader rec(data.subspan(1));
        // Fills a field from the next bytes of the record. It uses the bytes without testing for
        // them, relying on the length check above; a field added here must raise that 44.
        auto take = [&rec](auto& dst) {
            auto b = rec.bytes(dst.size());
            std::copy(b->begin(), b->end(), dst.begin());
        };
        take(network_.mac);
        take(network_.ip);
        take(network_.mask);
        take(network_.gateway);
        for (SnmpManager& m : network_.snmp) {
            take(m.ip);
            m.access = *rec.u8();
        }
        recordEvent(channel, 22, 1, 1, 0);
        return privateReply(0x47, {0x02, 1});
    }
    return exceptionReply(0x47, kExIllegalValue);
}

// At least one data byte is required, but its value is not looked at: the reply holds each
// rectifier in order, with its temperature sent as two's complement.
Bytes ControllerModel::handleRectifier44(std::span<const std::uint8_t> frame) {
    ByteReader r(frame);
    r.skip(2);
    const auto length = r.u16be();
    if (!length || r.remaining() < *length || *length < 1)
        return exceptionReply(0x44, kExIllegalValue);
    Bytes out{0x01};
    for (const RectifierState& u : rectifiers_) {
        out.push_back(u.id);
        put16(out, u.dcVoltage);
        put16(out, u.dcCurrent);
        put16(out, static_cast<std::uint16_t>(u.temperature));
        put16(out, u.flags);
        out.insert(out.end(), u.firmware.begin(), u.firmware.end());
    }
    return privateReply(0x44, out);
}

// The first data byte picks one of three logs, the second what to do with it: 1 counts, 2 reads a
// record, 3 erases.
Bytes ControllerModel::handleLog41(std::span<const std::uint8_t> frame, Channel channel) {
    ByteReader r(frame);
    r.skip(2);
    const auto length = r.u16be();
    if (!length || r.remaining() < *length || *length < 2)
        return exceptionReply(0x41, kExIllegalValue);
    const auto data = *r.bytes(*length);
    const std::uint8_t kindByte = data[0];
    if (kindByte < 1 || kindByte > 3) return exceptionReply(0x41, kExIllegalAddress);
    const auto kind = static_cast<LogKind>(kindByte);
    switch (data[1]) {
        case 1: {
            Bytes out{kindByte, 0x01};
            // The count has two bytes in the reply, so a larger log reports 65535 and does not
            // wrap to a small number.
            put16(out, static_cast<std::uint16_t>(std::min(logs_.count(kind), 0xFFFF)));
            return privateReply(0x41, out);
        }
        case 2: {
            if (data.size() < 4) return exceptionReply(0x41, kExIllegalValue);
            // High byte first: 01 2C asks for record 300. An index with no record gets the illegal
            // address exception below.
            const auto index = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
            const auto record = logs_.record(kind, index);
            if (!record) return exceptionReply(0x41, kExIllegalAddress);
            // The reply of every record a download asks for: built in one piece.
            const std::uint8_t head[] = {kindByte, 0x02};
            return privateReply(0x41, head, *record);
        }
        case 3: {
            if (options_.refuseWrites) return exceptionReply(0x41, kExDeviceFailure);
            if (options_.failBlockWrites) return privateReply(0x41, {kindByte, 0x03, 2});
            logs_.erase(kind);
            // Recorded after the erase, so that the entry survives when the log erased is the
            // event log itself.
            recordEvent(channel, 23, 1, kindByte, 0);
            return privateReply(0x41, {kindByte, 0x03, 1});
        }
        default:
            return exceptionReply(0x41, kExIllegalValue);
    }
}

}  // namespace mvr::sim
