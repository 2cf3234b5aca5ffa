#include "gui/dialogs/engine_dialog_host.h"

#include "core/link/poll_scheduler.h"

namespace mvr::gui {
namespace {

forms::AlarmMap toForms(const device::DryContactMap* map) {
    forms::AlarmMap out;
    if (!map) return out;
    for (const auto& a : map->alarms) out.push_back({a.group, a.bit});
    return out;
}

constexpr session::ResumeOptions resume(bool onlyIfPaused, bool resetPollIndex, bool enableTimer) {
    session::ResumeOptions o;
    o.onlyIfPaused = onlyIfPaused;
    o.resetPollIndex = resetPollIndex;
    o.enableTimer = enableTimer;
    return o;
}

}  // namespace

std::optional<std::uint8_t> openingPollState(DialogId id, bool tcpLink) {
    switch (id) {
        case DialogId::Initial:
            return std::uint8_t{23};
        case DialogId::FactoryInitial:
            return link::poll::kDialog;
        case DialogId::AlarmTest:
        case DialogId::TcpAlarmPoint:
            return std::nullopt;
        default:
            // The other menu items pause polling on the serial link only.
            if (tcpLink) return std::nullopt;
            return link::poll::kDialog;
    }
}

std::optional<session::ResumeOptions> closingRule(DialogId id, CloseWay way) {
    const bool exit = way == CloseWay::ExitButton;
    switch (id) {
        case DialogId::PointSetting:
            return exit ? resume(false, true, true) : resume(true, true, false);
        case DialogId::AlarmDefine:
        case DialogId::IpSetting:
            return resume(false, true, true);
        case DialogId::AclSetting:
            return resume(false, false, true);
        case DialogId::SiteSet:
            return resume(false, false, true);
        case DialogId::SetTime:
            return exit ? resume(false, true, true) : resume(true, true, true);
        case DialogId::Setting:
        case DialogId::TcpAlarmPoint:
            return exit ? resume(false, false, true) : resume(true, false, false);
        case DialogId::Initial:
            return resume(false, true, false);
        case DialogId::Control:
            return exit ? resume(false, true, false) : resume(true, true, false);
        case DialogId::FactoryInitial:
            return resume(true, true, false);
        case DialogId::AlarmTest:
            return resume(false, true, false);
    }
    return std::nullopt;
}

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
    return toForms(engine_.snapshot().dryContactMap(index + 1));
}

forms::AlarmMap EngineDialogHost::dryContactMapEdit(int index) const {
    if (index < 0 || index >= static_cast<int>(mapEdit_.size())) return {};
    return mapEdit_[index];
}

void EngineDialogHost::setDryContactMapEdit(int index, const forms::AlarmMap& map) {
    if (index < 0 || index >= static_cast<int>(mapEdit_.size())) return;
    mapEdit_[index] = map;
}

void EngineDialogHost::dialogOpened(DialogId id) {
    if (auto state = openingPollState(id, tcpLink())) engine_.openDialog(*state);
}

void EngineDialogHost::dialogClosed(DialogId id, CloseWay way) {
    if (id == DialogId::AlarmTest) engine_.setAlarmTestRunning(false);
    if (auto rule = closingRule(id, way)) engine_.closeDialog(*rule);
}

void EngineDialogHost::pausePolling() { engine_.openDialog(link::poll::kDialog); }

void EngineDialogHost::resumePolling() { engine_.closeDialog(resume(false, false, false)); }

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
