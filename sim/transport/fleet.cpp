/*
 * Derives a list of controller configurations from one base, each with its own seed, starting
 * plant values and perhaps a fault. A member's random choices come from a generator started with
 * its own seed, so they do not depend on how many members are planned. Faults that the model
 * options can express are set in the plan; a failed AC supply is applied by PrepareFleetModel once
 * the model exists.
 */
#include "sim/transport/fleet.h"

#include <random>

namespace mvr::sim {
namespace {

const char* describe(FleetFault f) {
    switch (f) {
        case FleetFault::None:
            return "healthy";
        case FleetFault::AcFailed:
            return "AC failed";
        case FleetFault::BatteryHot:
            return "battery hot";
        case FleetFault::RectifierFault:
            return "rectifier 1 over-temperature";
        case FleetFault::SensorOpen:
            return "battery sensor 2 open";
    }
    return "healthy";
}

// Port 0 stays 0 for every member, since it asks the system for a free port; 5000 with k = 2 gives
// 5002.
quint16 offsetPort(quint16 base, int k) { return base == 0 ? 0 : static_cast<quint16>(base + k); }

}  // namespace

std::vector<FleetMember> PlanFleet(const ServerOptions& base, int count) {
    std::vector<FleetMember> fleet;
    fleet.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        FleetMember m;
        m.index = k;
        m.server = base;
        // One serialLink path cannot point to several terminals, so members get no serial side.
        m.server.serial = false;
        m.server.serialLink.clear();
        m.server.tcpPort = offsetPort(base.tcpPort, k);
        m.server.udpPort = offsetPort(base.udpPort, k);
        const std::uint32_t seed = base.model.seed + static_cast<std::uint32_t>(k);
        m.server.model.seed = seed;
        m.server.faults.seed = seed;
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(rng);
        };
        ModelOptions& mo = m.server.model;
        // These picks share one generator: adding or reordering one changes the values drawn after
        // it.
        mo.startAcVolts = pick(216, 226);
        mo.startLoadAmps = pick(20, 44);
        mo.startTemp1 = pick(21, 28);
        mo.startTemp2 = mo.startTemp1 + pick(0, 2);
        // About half the sites have something wrong, as a fleet would on a bad day.
        static constexpr FleetFault kFaults[] = {FleetFault::None,       FleetFault::None,
                                                 FleetFault::None,       FleetFault::AcFailed,
                                                 FleetFault::BatteryHot, FleetFault::RectifierFault,
                                                 FleetFault::SensorOpen};
        // Member 0 skips the draw; for the others 4 of the 7 equally likely entries are faults.
        m.fault = k == 0 ? FleetFault::None : kFaults[pick(0, 6)];
        switch (m.fault) {
            case FleetFault::BatteryHot:
                mo.startTemp1 = pick(48, 55);
                // Replaces both temperatures picked above: 50 for the first gives 49 here.
                mo.startTemp2 = mo.startTemp1 - 1;
                break;
            case FleetFault::RectifierFault:
                mo.rectifierFaults[0] = 0x20;
                break;
            case FleetFault::SensorOpen:
                mo.sensorOpen[1] = true;
                break;
            case FleetFault::AcFailed:
            case FleetFault::None:
                break;
        }
        m.description = describe(m.fault);
        fleet.push_back(std::move(m));
    }
    return fleet;
}

void PrepareFleetModel(ControllerModel& model, const FleetMember& member) {
    if (member.fault == FleetFault::AcFailed) model.setAcPresent(false);
}

}  // namespace mvr::sim
