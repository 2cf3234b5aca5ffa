// The plant behind the controller: AC input, two rectifiers, the DC bus and
// its load, and a battery that charges and discharges.  Simulated time moves
// in whole seconds; the battery is scaled so that a half-minute AC failure
// shows on its voltage, as a long one would on a real string.
#include <algorithm>
#include <cmath>

#include "sim/model/controller_model.h"
#include "sim/model/sim_registers.h"

namespace mvr::sim {
namespace {

// Ampere-hours, picked by the capacity register (0 to 4); runPlant uses 100 Ah for an index past
// the end.
constexpr double kCapacityAh[5] = {40, 65, 100, 150, 200};
// Seconds of simulated discharge that stand for one hour of a real string.
constexpr double kBatteryTimeScale = 60.0;
// At 20 A of charge the terminals sit 1.0 V above the open-circuit voltage.
constexpr double kChargeResistance = 0.05;  // ohms, terminal rise per ampere while charging
constexpr double kSagResistance = 0.01;     // ohms, terminal drop per ampere while discharging

// Rounds, then pins to the register's range, so a small negative reading becomes 0 instead of
// wrapping to a huge value.
std::uint16_t u16(double v) {
    const long r = std::lround(v);
    return static_cast<std::uint16_t>(std::clamp<long>(r, 0, 0xFFFF));
}
// Keeps the sign as two's complement: -12.4 is stored as 0xFFF4, and a reader has to cast back to
// a signed type.
std::uint16_t s16(double v) {
    const long r = std::clamp<long>(std::lround(v), -32768, 32767);
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(r));
}

// Linear from 46 V empty to 54 V full, so half charge gives 50 V.
double openCircuitVolts(double soc) { return 46.0 + 8.0 * std::clamp(soc, 0.0, 1.0); }

}  // namespace

// Carries the unused part of a second over to the next call: two calls of 600 ms run one step and
// leave 200 ms. Zero or negative time is ignored.
void ControllerModel::advance(std::int64_t ms) {
    if (ms <= 0) return;
    pendingMs_ += ms;
    while (pendingMs_ >= 1000) {
        pendingMs_ -= 1000;
        stepSecond();
    }
}

// Takes AC out of the timed failure cycle, which stepSecond skips once acForced_ is set. A dt of 0
// refreshes the registers without moving the noise or the charge, and evaluateAlarms has to follow
// because it reads those registers.
void ControllerModel::setAcPresent(bool present) {
    acForced_ = true;
    acPresent_ = present;
    runPlant(0.0);
    evaluateAlarms(true);
}

// The clock ticks first, so entries logged in this step carry the new time.
void ControllerModel::stepSecond() {
    clock_.tick(1);
    ++plantSeconds_;
    // The controller leaves alarm-test mode when no tool has spoken to it for three minutes.
    if (status_[regs::kAlarmTest] != 0 && plantSeconds_ - lastRequestSecond_ > 180) {
        status_[regs::kAlarmTest] = 0;
        for (int g = 0; g < 5; ++g) status_[regs::kAlarmTestBits + g] = 0;
    }
    // With the plant frozen, the measurements, run counters and data log stand still, while the
    // clock and the alarms go on.
    if (!options_.livePlant) {
        evaluateAlarms(true);
        return;
    }
    const bool wasPresent = acPresent_;
    if (!acForced_ && options_.acFailSeconds > 0) {
        // With 20 s good and 30 s failed the cycle is 50 s: AC is up while plantSeconds_ % 50 is 0
        // to 19 and down from 20 to 49.
        const std::int64_t cycle = std::int64_t(options_.acOkSeconds) + options_.acFailSeconds;
        acPresent_ = plantSeconds_ % cycle < options_.acOkSeconds;
    }
    if (acPresent_ && !wasPresent) acRestoreCounter_ = 0;
    if (acPresent_) ++acRestoreCounter_;
    ++normalCounter_;
    runPlant(1.0);
    evaluateAlarms(true);

    static constexpr int kPeriods[4] = {60, 600, 1800, 3600};
    const std::uint16_t period = status_[regs::kDataLogPeriod];
    // Codes 2 to 5 pick 60, 600, 1800 or 3600 s and other codes log nothing; the range test must
    // stay ahead of the table lookup.
    if (options_.logsGrow && period >= 2 && period <= 5 &&
        plantSeconds_ % kPeriods[period - 2] == 0)
        logs_.addData({clock_.fields(), measurements()});
}

// Computes one step of dt seconds: reference voltage, then current and bus voltage, then discharge
// test and charge mode, and last the registers. With dt 0 it recomputes the readings from the
// present state.
void ControllerModel::runPlant(double dt) {
    auto& s = status_;
    std::normal_distribution<double> noise(0.0, 1.0);
    auto walk = [&](double& v, double step, double lo, double hi) {
        if (dt > 0) v = std::clamp(v + step * noise(rng_), lo, hi);
    };
    walk(acVolts_, 0.6, 216.0, 226.0);
    walk(loadAmps_, 0.4, 30.0, 46.0);
    // A plant set up hot stays hot.
    walk(temp1_, 0.05, std::min(18.0, options_.startTemp1 - 7),
         std::max(32.0, options_.startTemp1 + 6));
    walk(temp2_, 0.05, std::min(18.0, options_.startTemp2 - 7),
         std::max(32.0, options_.startTemp2 + 6));
    walk(controllerTemp_, 0.08, 28.0, 42.0);

    const std::uint16_t capIndex = s[regs::kCapacity];
    const double capacityAh = capIndex < 5 ? kCapacityAh[capIndex] : 100.0;
    // A 100 Ah battery behaves like 1.67 Ah: a 36 A load takes 0.6 % of charge per second, so 30 s
    // cost 18 %, or 1.44 V.
    const double scaledAh = capacityAh / kBatteryTimeScale;
    const double ocv = openCircuitVolts(batterySoc_);
    const bool testRunning = dischargeTestSecondsLeft_ > 0;
    // A discharge test takes the rectifiers off the bus even with AC present, so the battery
    // carries the load.
    const bool rectifiersUp = acPresent_ && !testRunning;

    double load = blvdOpen_ ? 0.0 : loadAmps_;
    double batteryAmps = 0.0;
    double busVolts = 0.0;
    double reference = (s[regs::kChargeMode] == 2 || s[regs::kChargeMode] == 4)
                           ? s[regs::kEqualiseVoltage] / 10.0
                           : s[regs::kFloatVoltage] / 10.0;
    // A slope of 30 with 24 cells at 35 C lowers the reference by 0.003 * 24 * 10 = 0.72 V; below
    // 25 C it rises instead.
    if (s[regs::kTempCompUsed] != 0) {
        // Slope in tenths of a millivolt per cell and degree, around 25 C.
        reference -= s[regs::kTempCompSlope] / 10000.0 * s[regs::kTempCompCells] * (temp1_ - 25.0);
    }
    bool limiting = false;
    if (rectifiersUp) {
        if (blvdOpen_) blvdOpen_ = false;  // the contactor closes again once AC is back
        // The load was taken as 0 above if the contactor was open, so it is set again for this
        // step.
        load = loadAmps_;
        // The current that would lift the terminals to the reference: 54.0 V against 52.0 V
        // open-circuit asks for 40 A. A battery already above the reference gets 0, not a negative
        // charge.
        double want = std::max(0.0, (reference - ocv) / kChargeResistance);
        const double limitAmps = capacityAh * s[regs::kChargeLimit] / 100.0;
        // The limit is a percentage of the unscaled capacity, and 0 means no limit. At 10 % of 100
        // Ah the 40 A become 10 A, and the bus then settles at 52.5 V.
        if (s[regs::kChargeLimit] != 0 && want > limitAmps) {
            want = limitAmps;
            limiting = true;
        }
        batteryAmps = std::min(want, 100.0);
        busVolts = std::min(reference, ocv + batteryAmps * kChargeResistance);
        // Nine tenths of the charge put in is stored.
        batterySoc_ = std::min(1.0, batterySoc_ + batteryAmps * dt * 0.9 / 3600.0 / scaledAh);
    } else {
        batteryAmps = -load;
        batterySoc_ = std::max(0.0, batterySoc_ - load * dt / 3600.0 / scaledAh);
        busVolts = openCircuitVolts(batterySoc_) - load * kSagResistance;
        // Once open, the flag holds until the rectifiers are up again, although the voltage
        // recovers by the sag when the load drops to 0. Without this latch the contactor would
        // chatter around the threshold.
        if (!blvdOpen_ && busVolts * 10.0 < s[regs::kBlvdVoltage]) blvdOpen_ = true;
    }

    // testRunning was read before the countdown, so the last second still runs on the battery. A
    // voltage below the limit ends the test early; both endings clear the request register and add
    // to the count.
    if (testRunning && dt > 0) {
        --dischargeTestSecondsLeft_;
        const bool failed = busVolts * 10.0 < s[regs::kDischargeTestVoltage];
        if (failed) bqlAlarm_ = true;
        if (failed || dischargeTestSecondsLeft_ == 0) {
            dischargeTestSecondsLeft_ = 0;
            s[regs::kDischargeTest] = 0;
            ++s[regs::kDischargeCount];
        }
    }
    // Automatic charging moves between float and equalise by the charge current.
    if (s[regs::kChargeMode] == 1 && batteryAmps > s[regs::kEqualiseCurrent] && rectifiersUp)
        s[regs::kChargeMode] = 2;
    else if (s[regs::kChargeMode] == 2 && batteryAmps < s[regs::kEqualiseEndCurrent])
        s[regs::kChargeMode] = 1;

    // Offsets are in the units of their register, so cal[3] is tenths of a volt. They reach the
    // alarms, which compare registers, but not the contactor or discharge test above, which use
    // busVolts itself.
    const auto& cal = calibration_;
    s[regs::kAcVoltage] = acPresent_ ? u16(acVolts_ + cal[0]) : 0;
    s[regs::kDcVoltage] = u16(busVolts * 10.0 + cal[3]);
    s[regs::kBatteryVoltage] = u16(busVolts * 10.0 + cal[3] - (batteryAmps < 0 ? 1 : 0));
    s[regs::kLoadCurrent] = u16(load + cal[5]);
    s[regs::kBatteryCurrent] = s16(batteryAmps + cal[6]);
    s[regs::kBatteryTemp1] = s16(temp1_ + cal[7]);
    s[regs::kBatteryTemp2] = s16(temp2_ + cal[8]);
    s[regs::kControllerTemp] = s16(controllerTemp_);
    // Must come after the normal temperature writes, which it overrides; evaluateAlarms takes
    // exactly 125 as a sensor fault.
    for (int i = 0; i < 2; ++i)
        if (options_.sensorOpen[i]) s[regs::kBatteryTemp1 + i] = 125;
    s[regs::kCurrentLimiting] = limiting ? 1 : 0;
    s[regs::kReferenceVoltage] = u16(reference * 10.0);
    s[regs::kDaValue] = u16(reference * 10.0 * 4.1);
    // High word first: a count of 70000 is held as 1 and 4464.
    s[regs::kAcRestoreHigh] = std::uint16_t(acRestoreCounter_ >> 16);
    s[regs::kAcRestoreLow] = std::uint16_t(acRestoreCounter_ & 0xFFFF);
    s[regs::kNormalHigh] = std::uint16_t(normalCounter_ >> 16);
    s[regs::kNormalLow] = std::uint16_t(normalCounter_ & 0xFFFF);

    // The units in use share load and charge equally: 36 A plus 10 A over two units is 230 tenths
    // each.
    const double deliveredAmps = rectifiersUp ? load + batteryAmps : 0.0;
    const std::uint16_t used = s[regs::kUsedMasks + 4];
    const int unitsUp = ((used & 1) ? 1 : 0) + ((used & 2) ? 1 : 0);
    for (int u = 0; u < 2; ++u) {
        RectifierState& r = rectifiers_[u];
        const bool inUse = (used >> u) & 1;
        std::uint16_t status = 0;
        if (inUse && !acPresent_) status |= 0x04;  // AF: no AC input
        if (inUse) status |= options_.rectifierFaults[u];
        s[regs::kRect1Status + u] = status;
        r.flags = status;
        r.dcVoltage = rectifiersUp && inUse ? u16(busVolts * 10.0) : 0;
        r.dcCurrent =
            rectifiersUp && inUse && unitsUp > 0 ? u16(deliveredAmps * 10.0 / unitsUp) : 0;
        r.temperature = static_cast<std::int16_t>(
            std::lround(controllerTemp_ + 4.0 + u + (r.dcCurrent / 100.0)));
    }
}

// Compares the registers with their limits, logs the changes, then publishes alarm words and
// relays. Limits are strict, so a reading equal to its limit raises nothing.
void ControllerModel::evaluateAlarms(bool log) {
    auto& s = status_;
    const int ac = s[regs::kAcVoltage];
    const int dc = s[regs::kDcVoltage];
    const int battery = s[regs::kBatteryVoltage];
    const int load = s[regs::kLoadCurrent];
    // Without the cast -5 C would read as 65531 and raise the high-temperature alarm.
    const int t1 = static_cast<std::int16_t>(s[regs::kBatteryTemp1]);
    const int t2 = static_cast<std::int16_t>(s[regs::kBatteryTemp2]);
    std::array<std::uint16_t, 5> raw{};
    if (ac > s[regs::kAcHigh]) raw[0] |= 1;
    if (ac < s[regs::kAcLow]) raw[0] |= 2;
    if (dc > s[regs::kDcHigh]) raw[1] |= 1;
    if (dc < s[regs::kDcLow]) raw[1] |= 2;
    if (load > s[regs::kDcOverCurrent]) raw[1] |= 4;
    if (dc > s[regs::kDcOverVoltage]) raw[1] |= 8;
    if (battery < s[regs::kBatteryLow]) raw[2] |= 1;
    if (blvdOpen_) raw[2] |= 2;
    if (bqlAlarm_) raw[2] |= 8;
    if (t1 == 125)
        raw[3] |= 4;
    else if (t1 > s[regs::kBatteryHighTemp1])
        raw[3] |= 1;
    if (t2 == 125)
        raw[3] |= 8;
    else if (t2 > s[regs::kBatteryHighTemp2])
        raw[3] |= 2;
    if ((s[regs::kRect1Status] & 0xFF) != 0) raw[4] |= 1;
    if ((s[regs::kRect2Status] & 0xFF) != 0) raw[4] |= 2;

    const bool testing = s[regs::kAlarmTest] != 0;
    std::array<std::uint16_t, 5> shown{};
    for (int g = 0; g < 5; ++g) {
        const std::uint16_t used = s[regs::kUsedMasks + g];
        const std::uint16_t real = raw[g] & used;
        // The first evaluation only sets the baseline, so alarms already present at the start are
        // not logged as changes.
        if (log && evaluatedOnce_ && options_.logsGrow) {
            // From 0011 to 0110 the XOR is 0101: bit 0 is logged as cleared and bit 2 as raised.
            const std::uint16_t changed = real ^ realAlarms_[g];
            for (int bit = 0; bit <= LogStore::highestBit(g + 1); ++bit) {
                if (!((changed >> bit) & 1)) continue;
                LogStore::AlarmEntry e;
                e.time = clock_.fields();
                e.values = measurements();
                e.group = static_cast<std::uint8_t>(g + 1);
                e.bit = static_cast<std::uint8_t>(bit);
                e.state = (real >> bit) & 1;
                if (g == 4) {
                    const std::uint16_t st = s[regs::kRect1Status + bit] & 0xFF;
                    // The list is a priority order: a status of 0x14 is logged as cause 2, not 4.
                    for (int c : {2, 7, 6, 5, 4, 1, 0})
                        if ((st >> c) & 1) {
                            e.cause = static_cast<std::uint8_t>(c);
                            break;
                        }
                    if (st == 0) e.cause = 2;
                }
                logs_.addAlarm(e);
            }
        }
        // Kept without the test bits, so an alarm test shows in the alarm words and relays but
        // writes no log entries.
        realAlarms_[g] = real;
        shown[g] =
            static_cast<std::uint16_t>((real | (testing ? s[regs::kAlarmTestBits + g] : 0)) & used);
        s[regs::kAlarmWords + g] = shown[g];
    }
    evaluatedOnce_ = true;

    // Dry-contact relays follow the alarms mapped to them (the alarm test drives them too).
    std::uint16_t relays = 0;
    // Bit 8 + k says that contact k is in use and bit k that it is energised: contact 2 with a
    // shown alarm gives 0x0404.
    for (int k = 0; k < 5; ++k) {
        const DryContact& c = contacts_[k];
        if (c.use != 1) continue;
        relays |= static_cast<std::uint16_t>(1 << (8 + k));
        // Groups count from 1 here, and the range check keeps an unused or odd entry from indexing
        // outside shown.
        for (auto [g, b] : c.alarms)
            if (g >= 1 && g <= 5 && ((shown[g - 1] >> b) & 1))
                relays |= static_cast<std::uint16_t>(1 << k);
    }
    s[regs::kDryContacts] = relays;
}

}  // namespace mvr::sim
