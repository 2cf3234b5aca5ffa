#pragma once
// The settings dialogs' effect on polling, as data beside the menu rules:
// what each menu command opens on each link, the PollState it pauses in, and
// how each way of closing returns to polling.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app/menu_rules.h"

namespace mvr::app {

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

// "나가기 " (or "닫기") and every other way of closing follow different rules.
enum class CloseWay { ExitButton, Other };

// Which links the opening command pauses polling on.
enum class PauseOn { Never, SerialLink, EitherLink };

// How a closing dialog returns to polling.
struct Resume {
    bool onlyIfPaused = false;   // do nothing unless polling is still paused
    bool resetPollIndex = true;  // PollIndex 0: the status block is asked next
    bool enableTimer = true;     // enable Timer1 again
};

struct DialogRule {
    DialogId id;
    MenuItem command;  // the menu item that opens it
    PauseOn pause;
    std::uint8_t pausedIn;  // PollState while it is open
    Resume onExitButton;
    Resume onOtherClose;
};

// Every dialog once, in DialogId order.
extern const std::array<DialogRule, 12> kDialogRules;
const DialogRule& dialogRule(DialogId id);

// What a menu command opens on this link: nullopt when it opens none of the
// settings dialogs there (ACL over TCP), or is not a settings command.
std::optional<DialogId> dialogFor(MenuItem command, bool tcpLink);

// PollState the command sets before showing the dialog; nullopt leaves it.
std::optional<std::uint8_t> openingPollState(DialogId id, bool tcpLink);
// How closing returns to polling.
std::optional<Resume> closingRule(DialogId id, CloseWay way);

// Why a command stays disabled over TCP, for its tooltip; empty when it does not.
std::string_view tcpDisabledReason(MenuItem item);

}  // namespace mvr::app
