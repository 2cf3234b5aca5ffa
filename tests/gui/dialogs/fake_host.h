/*
 * Stands in for the engine so that dialogs can run without a device. A test fills the public
 * fields that the getters hand back, lets the dialog act, and then reads what the setters and
 * commands stored. Nothing is sent and no reply is produced, so a test that needs a reply must
 * deliver it itself.
 */
#pragma once
// A DialogHost that records what the dialogs ask of the engine.
#include <string>
#include <vector>

#include "gui/dialogs/dialog_host.h"

namespace mvr::test {

struct FakeHost final : gui::DialogHost {
    device::DeviceSnapshot snap;
    bool tcp = false;
    int level = 2;
    std::vector<forms::Batch> batches;
    std::vector<bool> capacityFlags;
    std::vector<forms::Frame> blocks;
    std::vector<std::string> events;  // "open", "close-exit", "close-other", "pause", "resume", ...
    std::array<forms::AlarmMap, 16> mapEdit{};
    session::DialogListener* listener = nullptr;
    bool alarmTestRunning = false;

    bool tcpLink() const override { return tcp; }
    int userLevel() const override { return level; }
    const device::DeviceSnapshot& snapshot() const override { return snap; }
    // Rebuilt from the snapshot on each call, so maps stored by setDryContactMapEdit do not show
    // up here. The index is not checked.
    forms::AlarmMap dryContactMap(int i) const override {
        forms::AlarmMap m;
        for (const auto& a : snap.dryContactMaps[i].alarms) m.push_back({a.group, a.bit});
        return m;
    }
    forms::AlarmMap dryContactMapEdit(int i) const override { return mapEdit[i]; }
    void setDryContactMapEdit(int i, const forms::AlarmMap& m) override { mapEdit[i] = m; }
    void dialogOpened(gui::DialogId) override { events.push_back("open"); }
    void dialogClosed(gui::DialogId, gui::CloseWay way) override {
        events.push_back(way == gui::CloseWay::ExitButton ? "close-exit" : "close-other");
    }
    void pausePolling() override { events.push_back("pause"); }
    void resumePolling() override { events.push_back("resume"); }
    // Records even an empty batch, then returns false for it. batches and capacityFlags grow
    // together, so equal indexes belong to one call.
    bool startBatch(const forms::Batch& b, bool capacityChanged) override {
        batches.push_back(b);
        capacityFlags.push_back(capacityChanged);
        return !b.empty();
    }
    void sendBlock(const forms::Frame& f) override { blocks.push_back(f); }
    void startDryContactReread() override { events.push_back("reread"); }
    void setAlarmTestRunning(bool running) override { alarmTestRunning = running; }
    void setListener(session::DialogListener* l) override { listener = l; }
};

}  // namespace mvr::test
