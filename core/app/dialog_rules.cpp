/*
 * Answers, from one constant table, what a menu command does to polling through the dialog it
 * opens. dialogFor() turns a command and the link type into a DialogId; that id selects the row
 * from which openingPollState() takes the state to pause in and closingRule() takes the way back
 * to polling. Rows are found by position, so table order and enumerator order must agree, which is
 * checked at compile time. The functions keep no state between calls; tcpDisabledReason() stands
 * apart and uses its own switch instead of the table.
 */
#include "core/app/dialog_rules.h"

#include "core/link/poll_scheduler.h"

namespace mvr::app {

namespace {
using D = DialogId;
using M = MenuItem;
using link::poll::kDialog;
using link::poll::kLogInitDialog;

// The ways back to polling the dialogs use.
constexpr Resume kRestart{.onlyIfPaused = false, .resetPollIndex = true, .enableTimer = true};
// Goes on from the poll index as it stands, where kRestart goes back to index 0.
constexpr Resume kRestartKeepIndex{
    .onlyIfPaused = false, .resetPollIndex = false, .enableTimer = true};
constexpr Resume kResume{.onlyIfPaused = false, .resetPollIndex = true, .enableTimer = false};
constexpr Resume kResumeIfPaused{
    .onlyIfPaused = true, .resetPollIndex = true, .enableTimer = false};
constexpr Resume kRestartIfPaused{
    .onlyIfPaused = true, .resetPollIndex = true, .enableTimer = true};
constexpr Resume kResumeIfPausedKeepIndex{
    .onlyIfPaused = true, .resetPollIndex = false, .enableTimer = false};

constexpr std::string_view kTcpSetting = "Over TCP the controller does not accept this setting";
constexpr std::string_view kTcpLog = "Over TCP the controller's logs are not read";
}  // namespace

// clang-format off
constexpr std::array<DialogRule, 12> kRules = {{
    // id                 command              pause               paused in       "나가기 "           other close
    {D::PointSetting,   M::mSystemOperation, PauseOn::SerialLink, kDialog,        kRestart,          kResumeIfPaused},
    {D::AlarmDefine,    M::mAlarmManager,    PauseOn::SerialLink, kDialog,        kRestart,          kRestart},
    {D::IpSetting,      M::mIPSet,           PauseOn::SerialLink, kDialog,        kRestart,          kRestart},
    {D::AclSetting,     M::mACLSet,          PauseOn::SerialLink, kDialog,        kRestartKeepIndex, kRestartKeepIndex},
    {D::SiteSet,        M::mSiteManager,     PauseOn::SerialLink, kDialog,        kRestartKeepIndex, kRestartKeepIndex},
    {D::SetTime,        M::mDataTimeSet,     PauseOn::SerialLink, kDialog,        kRestart,          kRestartIfPaused},
    {D::Setting,        M::mMeasurementSet,  PauseOn::SerialLink, kDialog,        kRestartKeepIndex, kResumeIfPausedKeepIndex},
    {D::Initial,        M::mInitialLog,      PauseOn::EitherLink, kLogInitDialog, kResume,           kResume},
    {D::Control,        M::mControllerReset, PauseOn::SerialLink, kDialog,        kResume,           kResumeIfPaused},
    {D::FactoryInitial, M::mFactoryInitial,  PauseOn::EitherLink, kDialog,        kResumeIfPaused,   kResumeIfPaused},
    {D::AlarmTest,      M::mAlarmTest,       PauseOn::Never,      kDialog,        kResume,           kResume},
    // Opened by "운용/알람 설정 " over TCP; the poll keeps running while it is open.
    {D::TcpAlarmPoint,  M::mSystemOperation, PauseOn::Never,      kDialog,        kRestartKeepIndex, kResumeIfPausedKeepIndex},
}};
// clang-format on

constexpr bool inDialogIdOrder() {
    for (std::size_t i = 0; i < kRules.size(); ++i) {
        // A missing row fails too: with eleven rows the last element is value-initialized, so its
        // id is 0, and 0 != 11.
        if (static_cast<std::size_t>(kRules[i].id) != i) return false;
    }
    return true;
}
static_assert(inDialogIdOrder(), "one rule per DialogId, in DialogId order");

// The header declares this array extern; kRules is the constexpr table that static_assert can
// read. A new DialogId needs its own row, and the size 12 raised in both arrays and in the header.
const std::array<DialogRule, 12> kDialogRules = kRules;

// The index is not checked, so the id must be one of the DialogId enumerators.
const DialogRule& dialogRule(DialogId id) { return kDialogRules[static_cast<std::size_t>(id)]; }

std::optional<DialogId> dialogFor(MenuItem command, bool tcpLink) {
    // Two rows carry mSystemOperation, so the link decides here; the search below would stop at
    // PointSetting, the earlier row, on TCP as well.
    if (command == M::mSystemOperation) return tcpLink ? D::TcpAlarmPoint : D::PointSetting;
    // Over TCP the controller takes no access list.
    if (command == M::mACLSet && tcpLink) return std::nullopt;
    for (const DialogRule& r : kDialogRules) {
        if (r.command == command) return r.id;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> openingPollState(DialogId id, bool tcpLink) {
    const DialogRule& r = dialogRule(id);
    switch (r.pause) {
        case PauseOn::Never:
            return std::nullopt;
        case PauseOn::SerialLink:
            // A SerialLink dialog leaves PollState alone over TCP: Setting gives kDialog on the
            // serial link and nullopt here.
            if (tcpLink) return std::nullopt;
            return r.pausedIn;
        case PauseOn::EitherLink:
            return r.pausedIn;
    }
    return std::nullopt;
}

std::optional<Resume> closingRule(DialogId id, CloseWay way) {
    const DialogRule& r = dialogRule(id);
    return way == CloseWay::ExitButton ? r.onExitButton : r.onOtherClose;
}

// Apart from Image1, the items listed here are those that applyStatusBlockDecoded() and
// applyNetworkBlockDecoded() enable on the serial link only, so a change to those rules needs one
// here too.
std::string_view tcpDisabledReason(MenuItem item) {
    switch (item) {
        case M::mMeasurementSet:
        case M::mDataTimeSet:
        case M::mIPSet:
        case M::mACLSet:
        case M::mControllerReset:
        case M::mFactoryInitial:
        case M::mAlarmTest:
        case M::mInitialLog:
            return kTcpSetting;
        case M::mAlarmLog:
        case M::mDataLog:
        case M::mEventLog:
            return kTcpLog;
        default:
            return {};
    }
}

}  // namespace mvr::app
