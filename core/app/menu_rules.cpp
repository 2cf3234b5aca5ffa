/*
 * Holds the menu's texts and layout as tables and changes a MenuEnabling step by step as the
 * session moves on. initialMenus() makes the starting state, and each apply function then sets
 * just the flags its event concerns, so the result depends on the calls before it. Login opens the
 * way to connecting, but the settings and history items wait until a block is decoded.
 * applyLinkClosed() takes those items back, whatever level or link enabled them.
 */
#include "core/app/menu_rules.h"

namespace mvr::app {

namespace {
using M = MenuItem;

// Indexed by MenuItem, so the order must be that of the enumerators. These spellings,
// "mRectMansger" included, are what menuItemByName() compares with.
constexpr std::array<std::string_view, kMenuItemCount> kNames = {
    "mExit",         "mConnect",         "mDisconnect",  "mLogin",           "mLogout",
    "mAlarmManager", "mSystemOperation", "mRectMansger", "mSiteManager",     "mMeasurementSet",
    "mDataTimeSet",  "mIPSet",           "mACLSet",      "mControllerReset", "mFactoryInitial",
    "mAlarmTest",    "mAlarmLog",        "mDataLog",     "mEventLog",        "mInitialLog",
    "Orvento1",      "Image1",
};

// Everything under "조회/설정 " and "이력 ".
constexpr MenuItem kSettingsAndHistory[] = {
    M::mAlarmManager, M::mSystemOperation, M::mRectifierManager, M::mSiteManager,     M::mMeasurementSet,
    M::mDataTimeSet,  M::mIPSet,           M::mACLSet,      M::mControllerReset, M::mFactoryInitial,
    M::mAlarmTest,    M::mAlarmLog,        M::mDataLog,     M::mEventLog,        M::mInitialLog,
};
}  // namespace

const std::array<MenuEntry, 21> kMenuEntries = {{
    {M::mExit, "종료 ", true},
    {M::mConnect, "연결하기 ", false},
    {M::mDisconnect, "연결끊기 ", false},
    {M::mLogin, "로그인 ", true},
    {M::mLogout, "로그아웃 ", false},
    {M::mAlarmManager, "알람 설정 ", false},
    {M::mSystemOperation, "운용/알람 설정 ", false},
    {M::mRectifierManager, "정류유니트 관리 ", false},
    {M::mSiteManager, "제어유니트 관리 ", false},
    {M::mMeasurementSet, "계측값 설정 ", true},
    {M::mDataTimeSet, "날짜/시간 설정 ", false},
    {M::mIPSet, "IP 설정 ", false},
    {M::mACLSet, "ACL 설정", false},
    {M::mControllerReset, "제어보드 리셋 ", true},
    {M::mFactoryInitial, "공장 초기화 ", false},
    {M::mAlarmTest, "경보 시험 ", false},
    {M::mAlarmLog, "알람 이력 ", false},
    {M::mDataLog, "데이터 이력 ", false},
    {M::mEventLog, "이벤트 이력 ", false},
    {M::mInitialLog, "이력 초기화 ", false},
    {M::Orvento1, "Orvento ", false},
}};

// The groups cut kMenuEntries by position, each first being the previous first plus its count: 5 +
// 11 = 16 for mnuHistory, 16 + 4 = 20 for mnuHomePage. An entry added or removed there shifts the
// groups after it.
const std::array<TopMenu, 5> kTopMenus = {{
    {"mnuExit", "나가기 ", 0, 1},
    {"mnuConnect", "접속 ", 1, 4},
    {"mnuSettings", "조회/설정 ", 5, 11},
    {"mnuHistory", "이력 ", 16, 4},
    {"mnuHomePage", "홈페이지 ", 20, 1},
}};

std::string_view menuItemName(MenuItem item) { return kNames[static_cast<std::size_t>(item)]; }

std::optional<MenuItem> menuItemByName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<MenuItem>(i);
    }
    return std::nullopt;
}

std::string_view menuShortcut(MenuItem item) {
    switch (item) {
        case M::mConnect:
            return "Ctrl+K";
        case M::mDisconnect:
            return "Ctrl+Shift+K";
        case M::mLogin:
            return "Ctrl+L";
        case M::mAlarmLog:
            return "Ctrl+1";
        case M::mDataLog:
            return "Ctrl+2";
        case M::mEventLog:
            return "Ctrl+3";
        default:
            return {};
    }
}

MenuEnabling initialMenus() {
    // A new MenuEnabling has every flag false, so only the exceptions are set.
    MenuEnabling m;
    m.set(M::mExit, true);
    m.set(M::mLogin, true);
    m.set(M::Orvento1, true);
    return m;
}

void applyLogin(MenuEnabling& m) {
    m.set(M::mConnect, true);
    m.set(M::mLogout, true);
    m.set(M::mLogin, false);
    m.set(M::mDisconnect, false);
}

void applyConnect(MenuEnabling& m) {
    m.set(M::mConnect, false);
    m.set(M::mDisconnect, true);
}

void applyConnectDialogLeft(MenuEnabling& m) { m.set(M::mConnect, true); }

void applyStatusBlockDecoded(MenuEnabling& m, bool serialLink, UserLevel level) {
    // These four need only a decoded status block, on either link and at any level.
    for (MenuItem i : {M::mSystemOperation, M::mRectifierManager, M::mSiteManager, M::mAlarmManager}) {
        m.set(i, true);
    }
    // The level is not looked at over TCP, so Image1 and the level-bound items keep the flags they
    // had.
    if (!serialLink) return;
    // mEventLog goes on here for every level and off again below for User, so the level switch
    // must come after this loop.
    for (MenuItem i : {M::mDataTimeSet, M::mIPSet, M::mControllerReset, M::mAlarmLog, M::mDataLog,
                       M::mEventLog}) {
        m.set(i, true);
    }
    switch (level) {
        case UserLevel::Super:
            for (MenuItem i : {M::mEventLog, M::mMeasurementSet, M::mFactoryInitial, M::mAlarmTest,
                               M::mInitialLog, M::Image1}) {
                m.set(i, true);
            }
            break;
        case UserLevel::Admin:
            // Admin only adds: mMeasurementSet, mFactoryInitial and mInitialLog are left as they
            // were, and go dark in applyLinkClosed().
            for (MenuItem i : {M::mEventLog, M::mAlarmTest, M::Image1}) m.set(i, true);
            break;
        case UserLevel::User:
            for (MenuItem i :
                 {M::mEventLog, M::mMeasurementSet, M::mFactoryInitial, M::mAlarmTest, M::Image1}) {
                m.set(i, false);
            }
            break;
    }
}

void applyNetworkBlockDecoded(MenuEnabling& m, bool serialLink) {
    // Agrees with dialogFor(), which opens nothing for mACLSet over TCP.
    if (serialLink) m.set(M::mACLSet, true);
}

void applyLinkClosed(MenuEnabling& m, CloseMode mode) {
    if (mode == CloseMode::Disconnect) {
        // Login and logout keep their flags: the user is still logged in and may connect again.
        m.set(M::mConnect, true);
    } else {
        m.set(M::mConnect, false);
        m.set(M::mLogin, true);
        m.set(M::mLogout, false);
        // The counter hot spot is level-gated; it must not outlive the session
        // (over TCP no later decode would take it back from a lower level).
        m.set(M::Image1, false);
    }
    m.set(M::mDisconnect, false);
    for (MenuItem i : kSettingsAndHistory) m.set(i, false);
}

}  // namespace mvr::app
