#pragma once
// DialogHost over the main window's Engine: the dialog rules of core/app
// applied to it.
#include <array>
#include <cstdint>
#include <optional>

#include "core/session/engine.h"
#include "gui/dialogs/dialog_host.h"

namespace mvr::gui {

class EngineDialogHost final : public DialogHost {
public:
    explicit EngineDialogHost(session::Engine& engine);
    EngineDialogHost(const EngineDialogHost&) = delete;
    EngineDialogHost& operator=(const EngineDialogHost&) = delete;

    bool tcpLink() const override;
    int userLevel() const override;
    const device::DeviceSnapshot& snapshot() const override;
    forms::AlarmMap dryContactMap(int index) const override;
    forms::AlarmMap dryContactMapEdit(int index) const override;
    void setDryContactMapEdit(int index, const forms::AlarmMap& map) override;
    void dialogOpened(DialogId id) override;
    void dialogClosed(DialogId id, CloseWay way) override;
    void pausePolling() override;
    void resumePolling() override;
    bool startBatch(const forms::Batch& batch, bool capacityChanged) override;
    void sendBlock(const forms::Frame& frame) override;
    void startDryContactReread() override;
    void setAlarmTestRunning(bool running) override;
    void setListener(session::DialogListener* listener) override;

private:
    session::Engine& engine_;
    // The engine's snapshot is read-only from here; the working copy lives with the host.
    std::array<forms::AlarmMap, device::DeviceSnapshot::kDryContactSlots> mapEdit_{};
};

}  // namespace mvr::gui
