/*
 * Adapts the engine to the DialogHost interface, mostly by forwarding. It converts between the map
 * and resume types of the two sides, and asks the app rules how opening or closing a dialog
 * affects polling. The mapping edits are the one state it keeps itself: they live in mapEdit_,
 * apart from the engine's snapshot.
 */
#include "gui/dialogs/engine_dialog_host.h"

#include "core/link/poll_scheduler.h"

namespace mvr::gui {
namespace {

// A null pointer, for a contact without a map, becomes an empty list.
forms::AlarmMap toForms(const device::DryContactMap* map) {
    forms::AlarmMap out;
    if (!map) return out;
    for (const auto& a : map->alarms) out.push_back({a.group, a.bit});
    return out;
}

session::ResumeOptions toEngine(const app::Resume& r) {
    session::ResumeOptions o;
    o.onlyIfPaused = r.onlyIfPaused;
    o.resetPollIndex = r.resetPollIndex;
    o.enableTimer = r.enableTimer;
    return o;
}

// A tab change or a block write resumes without touching PollIndex or Timer1.
constexpr app::Resume kPlainResume{
    .onlyIfPaused = false, .resetPollIndex = false, .enableTimer = false};

}  // namespace

// Takes copies, so later calls to setDryContactMapEdit change this object and leave the snapshot
// as it was.
EngineDialogHost::EngineDialogHost(session::Engine& engine) : engine_(engine) {
    const auto& snap = engine_.snapshot();
    for (int i = 0; i < device::DeviceSnapshot::kDryContactSlots; ++i) {
        mapEdit_[i] = toForms(&snap.dryContactMapEdit[i]);
    }
}

bool EngineDialogHost::tcpLink() const { return engine_.linkMode() == link::LinkMode::Tcp; }
int EngineDialogHost::userLevel() const { return engine_.userLevel(); }
const device::DeviceSnapshot& EngineDialogHost::snapshot() const { return engine_.snapshot(); }

forms::AlarmMap EngineDialogHost::dryContactMap(int index) const {
    // The interface counts contacts from 0 and the snapshot from 1, so index 0 asks for contact 1.
    return toForms(engine_.snapshot().dryContactMap(index + 1));
}

forms::AlarmMap EngineDialogHost::dryContactMapEdit(int index) const {
    // An index out of range reads as an empty map, and the setter below ignores it.
    if (index < 0 || index >= static_cast<int>(mapEdit_.size())) return {};
    return mapEdit_[index];
}

void EngineDialogHost::setDryContactMapEdit(int index, const forms::AlarmMap& map) {
    if (index < 0 || index >= static_cast<int>(mapEdit_.size())) return;
    mapEdit_[index] = map;
}

void EngineDialogHost::dialogOpened(DialogId id) {
    // When the rules give no state for this dialog and link, polling is left as it is.
    if (auto state = app::openingPollState(id, tcpLink())) engine_.openDialog(*state);
}

void EngineDialogHost::dialogClosed(DialogId id, CloseWay way) {
    // Ends the test mark whichever way the dialog was closed, before the closing rule may resume
    // polling.
    if (id == DialogId::AlarmTest) engine_.setAlarmTestRunning(false);
    if (auto rule = app::closingRule(id, way)) engine_.closeDialog(toEngine(*rule));
}

// Uses the engine's dialog state without a dialog being opened; resumePolling is the counterpart.
void EngineDialogHost::pausePolling() { engine_.openDialog(link::poll::kDialog); }

void EngineDialogHost::resumePolling() { engine_.closeDialog(toEngine(kPlainResume)); }

bool EngineDialogHost::startBatch(const forms::Batch& batch, bool capacityChanged) {
    return engine_.startBatch(batch, capacityChanged);
}

void EngineDialogHost::sendBlock(const forms::Frame& frame) { engine_.sendBlockWrite(frame); }

void EngineDialogHost::startDryContactReread() { engine_.startDryContactReread(); }

void EngineDialogHost::setAlarmTestRunning(bool running) { engine_.setAlarmTestRunning(running); }

void EngineDialogHost::setListener(session::DialogListener* listener) {
    engine_.setDialogListener(listener);
}

}  // namespace mvr::gui
