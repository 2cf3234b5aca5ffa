#pragma once
// What the settings dialogs need from the rest of the program: snapshot reads
// and the engine's write and poll entry points.  The main window's engine is
// reached through EngineDialogHost; tests give a recorder.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/forms/dialog_inputs.h"
#include "core/forms/form_types.h"

namespace mvr::gui {

enum class DialogId {
    PointSetting,    // TfrmPoint_Setting
    AlarmDefine,     // TfrmAlarmDefine
    IpSetting,       // TfrmIPSetting
    AclSetting,      // TfrmACLSetting
    SiteSet,         // TfrmSiteSet
    SetTime,         // TfrmSetTime
    Setting,         // TfrmSetting
    Initial,         // TfrmInitial
    Control,         // TfrmControl
    FactoryInitial,  // TFactory_Initial
    AlarmTest,       // TfrmAlarmTest
    TcpAlarmPoint,   // TfrmTCP_Alarm_Point
};

enum class CloseWay { ExitButton, Other };

class DialogHost {
public:
    virtual ~DialogHost() = default;

    virtual bool tcpLink() const = 0;
    virtual int userLevel() const = 0;  // 0 user, 1 administrator, 2 super user

    virtual std::uint16_t registerValue(std::uint16_t reg) const = 0;
    virtual forms::NetworkTexts networkTexts() const = 0;
    // Range r (0-4): start and end as dotted texts.
    virtual std::array<std::pair<std::string, std::string>, 5> aclRangeTexts() const = 0;
    virtual std::string deviceIdText() const = 0;
    virtual forms::SystemInfoBytes systemInfo() const = 0;
    virtual forms::DryContactState dryContact(int index) const = 0;  // 0-4
    virtual forms::AlarmMap dryContactMap(int index) const = 0;
    virtual forms::AlarmMap dryContactMapEdit(int index) const = 0;
    virtual void setDryContactMapEdit(int index, const forms::AlarmMap& map) = 0;

    // Menu effects of opening and closing (PollState, SendPermit, poll timer).
    virtual void dialogOpened(DialogId id) = 0;
    virtual void dialogClosed(DialogId id, CloseWay way) = 0;
    // Alarm settings dialog: a change of tab pauses polling again.
    virtual void alarmDefineTabChanged() = 0;

    virtual void startBatch(const forms::Batch& batch, bool capacityChanged) = 0;
    virtual void sendBlock(const forms::Frame& frame) = 0;

    // Re-reading the five dry-contact records; progress is (done, total) while it
    // runs and nullopt once it has ended.
    virtual void startDryContactReread() = 0;
    virtual std::optional<std::pair<int, int>> dryContactRereadProgress() const = 0;

    virtual void setAlarmTestRunning(bool running) = 0;
};

}  // namespace mvr::gui
