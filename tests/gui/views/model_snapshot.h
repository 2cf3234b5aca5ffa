#pragma once
// A DeviceSnapshot filled the way the tool fills it: the simulator's model
// answers the status block, the network block, the five dry-contact records and
// the rectifier request, and the reply decoders store the answers.
#include <QDir>
#include <QString>
#include <QWidget>

#include "core/device/device_snapshot.h"
#include "sim/model/controller_model.h"

namespace mvr::test {

// The plant held still, so that a test decides every value.
sim::ControllerModel StillModel();

// Reads everything the views show from `model` into `snapshot`.
void ReadAll(sim::ControllerModel& model, device::DeviceSnapshot& snapshot);
// The status block only, as one poll does.
void ReadStatus(sim::ControllerModel& model, device::DeviceSnapshot& snapshot);

// Writes MVR_BINARY_DIR/screenshots/<name>.png.
void SaveScreenshot(QWidget* widget, const QString& name);

}  // namespace mvr::test
