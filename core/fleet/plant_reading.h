#pragma once
// One controller's reading in base units, whatever link it came over: the
// serial/TCP status read (the DeviceSnapshot) and the UDP status reply both
// fill it, and the metrics are built from it alone.  A value that the link
// does not carry, or that the controller marks as not there (an open
// temperature sensor, a rectifier without valid measurements), is empty.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/device/device_snapshot.h"

namespace mvr::fleet {

struct RectifierReading {
    int unit = 1;
    bool inUse = false;
    std::optional<double> voltage;      // volts
    std::optional<double> current;      // amperes
    std::optional<double> temperature;  // degrees C
    // Fault flags the link reports, by their short names ("AF", "OV" ...), set or clear.
    std::vector<std::pair<std::string, bool>> faults;
    std::string id;        // TCP/serial only
    std::string firmware;  // "01/02/05", TCP/serial only
};

struct DryContactReading {
    int number = 1;
    std::string name;
    bool inUse = false;
    bool active = false;  // the relay is in its alarm state
};

struct RelayReading {
    std::string name;  // "ac_fail" ...
    bool active = false;
};

struct PlantReading {
    std::optional<double> acInputVoltage;
    std::optional<double> dcOutputVoltage;
    std::optional<double> batteryVoltage;
    std::optional<double> loadCurrent;
    std::optional<double> batteryCurrent;  // positive charging
    std::array<std::optional<double>, 2> batteryTemperature;
    std::optional<double> controllerTemperature;
    std::optional<double> outputReferenceVoltage;

    std::optional<int> chargeMode;  // the controller's code (1-6)
    std::optional<bool> chargeCurrentLimiting;
    std::optional<bool> dischargeTestRunning;

    // Alarm words and used masks, AlarmCatalogue group order.
    std::array<std::uint16_t, 5> alarmWords{};
    std::array<std::uint16_t, 5> alarmUsed{};

    std::vector<DryContactReading> dryContacts;
    std::vector<RelayReading> relays;
    std::vector<RectifierReading> rectifiers;

    std::optional<double> bqlSinceAcRestoreSeconds;
    std::optional<double> bqlNormalOperationSeconds;
    std::optional<double> bqlDiagnosisTimeSeconds;
    std::optional<double> dischargeTestCounter;

    std::optional<double> tcpResetCount;
    std::optional<double> watchdogCount;

    // controller_info labels, in order; empty values are left out.
    std::vector<std::pair<std::string, std::string>> info;
};

// From a completed serial/TCP status read.  dryContactRecords / systemInfo /
// identity: whether those records were read (a controller may refuse them).
struct SnapshotParts {
    bool systemInfo = true;
    bool dryContactRecords = true;
    bool identity = true;
    bool rectifiers = true;
};
PlantReading ReadingFromSnapshot(const device::DeviceSnapshot& snapshot, SnapshotParts parts = {});

// From a UDP status reply datagram (319 bytes); nullopt for anything else.
std::optional<PlantReading> ReadingFromUdpStatus(std::span<const std::uint8_t> datagram);

}  // namespace mvr::fleet
