#pragma once
// What the settings dialogs (and the mapping dialog TfrmDefine) need from the
// rest of the program: the snapshot, the link and level, and the engine's
// write and poll entry points.  EngineDialogHost serves the main window's
// engine; tests give a recorder.
#include <cstdint>

#include "core/app/dialog_rules.h"
#include "core/device/device_snapshot.h"
#include "core/forms/dialog_inputs.h"
#include "core/forms/form_types.h"

namespace mvr::session {
class DialogListener;
}

namespace mvr::gui {

using DialogId = app::DialogId;
using CloseWay = app::CloseWay;

class DialogHost {
public:
    virtual ~DialogHost() = default;

    virtual bool tcpLink() const = 0;
    virtual int userLevel() const = 0;  // 0 user, 1 administrator, 2 super user
    virtual const device::DeviceSnapshot& snapshot() const = 0;

    // Contact index 0-4.  The working copy the mapping dialog edits and the
    // alarm settings dialog sends.
    virtual forms::AlarmMap dryContactMap(int index) const = 0;
    virtual forms::AlarmMap dryContactMapEdit(int index) const = 0;
    virtual void setDryContactMapEdit(int index, const forms::AlarmMap& map) = 0;

    // The menu command's effect on polling, and the dialog's close rules.
    virtual void dialogOpened(DialogId id) = 0;
    virtual void dialogClosed(DialogId id, CloseWay way) = 0;
    // PollState 20 without opening anything (tab change, alarm test, TCP block write).
    virtual void pausePolling() = 0;
    // PollState 0 and SendPermit; PollIndex and Timer1 untouched.
    virtual void resumePolling() = 0;

    // False when nothing was sent.
    virtual bool startBatch(const forms::Batch& batch, bool capacityChanged) = 0;
    virtual void sendBlock(const forms::Frame& frame) = 0;
    virtual void startDryContactReread() = 0;
    virtual void setAlarmTestRunning(bool running) = 0;
    // The open dialog that hears write results and re-read progress; nullptr on close.
    virtual void setListener(session::DialogListener* listener) = 0;
};

}  // namespace mvr::gui
