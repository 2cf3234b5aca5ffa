#pragma once
// A fleet of simulated controllers in one process: member k serves on the
// base TCP port + k (and the base UDP port + k), with its own seed, its own
// plant and, for some members, a fault held for the whole run.  The plan is a
// pure function of the base options, so a test can build the same controllers
// in-process and compare.
#include <string>
#include <vector>

#include "sim/model/controller_model.h"
#include "sim/transport/sim_server.h"

namespace mvr::sim {

enum class FleetFault { None, AcFailed, BatteryHot, RectifierFault, SensorOpen };

struct FleetMember {
    int index = 0;
    ServerOptions server;
    FleetFault fault = FleetFault::None;
    std::string description;  // "healthy", "AC failed" ...
};

// count members; member 0 is always healthy.
std::vector<FleetMember> PlanFleet(const ServerOptions& base, int count);

// What a member's fault needs after the model is built (AC switched off).
void PrepareFleetModel(ControllerModel& model, const FleetMember& member);

}  // namespace mvr::sim
