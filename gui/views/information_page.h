#pragma once
// The "Information" tab: GroupBox1 with the alarm tree TreeViewM, the plant
// diagram MainPanel, the alarm list TreeViewM1 and the dry-contact group
// FlatGroupBoxDry, with the timers that drive them (Timer3 alarm list, 2 s;
// Timer4 power flow, 100 ms).  It reads the snapshot it was given for every
// tick and shows what core/device/display decided.
#include <QWidget>

#include "core/device/device_snapshot.h"
#include "core/device/display/alarm_views.h"
#include "core/device/display/flow_animation.h"
#include "core/device/display/status_display.h"
#include "gui/views/view_hooks.h"

class QTimer;
class QLabel;

namespace mvr::gui {

class PlantDiagram;
class AlarmTreeView;
class DryContactGroup;

class InformationPage final : public QWidget {
    Q_OBJECT
public:
    // The page's natural size inside the tab.
    static constexpr int kWidth = 830;
    static constexpr int kHeight = 500;

    // `snapshot` must outlive the page.
    InformationPage(const device::DeviceSnapshot& snapshot, ViewHooks hooks,
                    QWidget* parent = nullptr);
    InformationPage(const InformationPage&) = delete;
    InformationPage& operator=(const InformationPage&) = delete;

    // StatusBlockDisplay: after every status-block decode.  Shows the page and
    // its parts, rebuilds the tree when due, enables Timer3 and Timer4.  Returns
    // what was shown; the main window takes the status-bar texts from it.
    device::StatusDisplay showStatus();
    // Values older than the stale time-out: grey them, until the next showStatus.
    void setStale(bool stale);
    bool stale() const { return stale_; }

    // Image1 clicked (enabled only for the levels allowed to see the counters).
    void toggleCountGroup();

    // Timer ticks, also callable directly (tests).
    void alarmListTick();  // Timer3
    void flowTick();       // Timer4

    PlantDiagram* diagram() const { return diagram_; }
    const device::AlarmViews& alarmViews() const { return alarmViews_; }
    QTimer* timer3() const { return timer3_; }
    QTimer* timer4() const { return timer4_; }

    // The windows behind the page's clickable parts (modal, non-blocking).
    void openDryContactStatus(int contact);  // TForm1 for contact 0-4
    void openAcCount();                      // TfrmAC_Count
    void openBattCount();                    // TfrmBatt_Count
    void openCellForm();                     // TCell_Form

private:
    const device::DeviceSnapshot& snapshot_;
    ViewHooks hooks_;
    device::AlarmViews alarmViews_;
    device::FlowAnimation flow_;
    PlantDiagram* diagram_ = nullptr;
    AlarmTreeView* tree_ = nullptr;
    AlarmTreeView* list_ = nullptr;
    DryContactGroup* dry_ = nullptr;
    QWidget* cellPanel_ = nullptr;
    QTimer* timer3_ = nullptr;
    QTimer* timer4_ = nullptr;
    bool stale_ = false;
};

}  // namespace mvr::gui
